#include "common/file_identity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace common {

namespace {

FileIdentity identity_of(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
          S_ISREG(info.st_mode), S_ISDIR(info.st_mode)};
}

bool same_regular_file(const FileIdentity& a, const FileIdentity& b) {
  return a.regular && b.regular && a.device == b.device && a.inode == b.inode;
}

}  // namespace

std::optional<FileIdentity> identify_open_file(int descriptor) {
  struct stat info {};
  if (fstat(descriptor, &info) != 0) return std::nullopt;
  return identity_of(info);
}

OutputClash find_output_clash(const FileIdentity& input, const std::string& output_path) {
  struct stat info {};
  if (stat(output_path.c_str(), &info) != 0) {
    return errno == ENOENT ? OutputClash::none : OutputClash::unknown;
  }
  const FileIdentity output = identity_of(info);
  if (same_regular_file(output, input)) return OutputClash::input;
  // Standard output is always open here (the program frame sees to it), so
  // a failing fstat of it is as unknown as a failing stat of the output.
  const std::optional<FileIdentity> console = identify_open_file(STDOUT_FILENO);
  if (!console) return OutputClash::unknown;
  if (same_regular_file(output, *console)) return OutputClash::console;
  return OutputClash::none;
}

}  // namespace common
