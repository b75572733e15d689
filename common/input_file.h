// Opening a tool's input file, the same way for every tool.
//
// A folder opens for reading on this platform but holds no bytes to read:
// it is refused like a file that cannot be opened, so no tool runs on it as
// on an empty input. The open input's identity is kept for the same-file
// check of the output (see file_identity.h).
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "common/file_identity.h"

namespace common {

// A descriptor open for reading, and which file it reads.
struct InputDescriptor {
  int descriptor = -1;
  FileIdentity identity;
};

// Opens `path` read-only (close-on-exec); nothing if it cannot be opened or
// is a folder. The caller closes the descriptor.
std::optional<InputDescriptor> open_input_descriptor(const std::string& path);

// The handle of a stdio stream: closes it when it goes.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// `path` as a binary stdio stream; null if it cannot be opened or is a
// folder. `identity`, if given, receives the file's identity.
FileHandle open_input_file(const std::string& path, FileIdentity* identity = nullptr);

}  // namespace common
