// Tells whether two paths name the same file on disk.
//
// The tools truncate their output file before reading the input, so an output
// that names the input (directly, through another spelling of the path, or
// through a symbolic or hard link) would destroy the input. They ask this
// before opening the output.
#pragma once

#include <string>

namespace common {

// True when both paths exist and resolve to the same regular file (same device
// and inode). A path that does not exist is never the same file as another,
// and a device is not a file that truncating could destroy: /dev/null may be
// both input and output.
bool same_file(const std::string& first, const std::string& second);

}  // namespace common
