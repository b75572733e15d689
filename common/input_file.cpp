#include "common/input_file.h"

#include <fcntl.h>
#include <unistd.h>

namespace common {

namespace {

// Not inherited by programs that the tool might start; on Windows also in
// binary mode, as its C library would otherwise turn CR LF into LF.
#if defined(_WIN32)
constexpr int kInputFlags = O_RDONLY | O_BINARY | O_NOINHERIT;
#else
constexpr int kInputFlags = O_RDONLY | O_CLOEXEC;
#endif

}  // namespace

std::optional<InputDescriptor> open_input_descriptor(const std::string& path) {
  const int descriptor = ::open(path.c_str(), kInputFlags);
  if (descriptor < 0) return std::nullopt;
  const std::optional<FileIdentity> identity = identify_open_file(descriptor);
  if (!identity || identity->directory) {
    ::close(descriptor);
    return std::nullopt;
  }
  return InputDescriptor{descriptor, *identity};
}

FileHandle open_input_file(const std::string& path, FileIdentity* identity) {
  const std::optional<InputDescriptor> input = open_input_descriptor(path);
  if (!input) return nullptr;
  FileHandle file(fdopen(input->descriptor, "rb"));
  if (!file) {
    ::close(input->descriptor);
    return nullptr;
  }
  if (identity != nullptr) *identity = input->identity;
  return file;
}

}  // namespace common
