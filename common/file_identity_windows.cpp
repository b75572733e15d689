// Windows: a file is known by the serial number of its volume and its file
// index on that volume, which hard links share and no other file has.
//
// Paths are handed to the system's ANSI calls, like every other path of the
// tools; the programs' manifest makes that code page UTF-8.
#include <io.h>
#include <windows.h>

#include "common/file_identity.h"

namespace common {

namespace {

std::optional<FileIdentity> identify_handle(HANDLE handle) {
  const DWORD type = GetFileType(handle);
  if (type != FILE_TYPE_DISK) {
    // A console, a pipe or the NUL device: no file on a disk.
    if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) return std::nullopt;
    return FileIdentity{};
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
  FileIdentity identity;
  identity.device = info.dwVolumeSerialNumber;
  identity.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  identity.directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  identity.regular = !identity.directory;
  return identity;
}

bool same_regular_file(const FileIdentity& a, const FileIdentity& b) {
  return a.regular && b.regular && a.device == b.device && a.inode == b.inode;
}

}  // namespace

std::optional<FileIdentity> identify_open_file(int descriptor) {
  const intptr_t handle = _get_osfhandle(descriptor);
  if (handle == -1 || handle == -2) return std::nullopt;
  return identify_handle(reinterpret_cast<HANDLE>(handle));
}

OutputClash find_output_clash(const FileIdentity& input, const std::string& output_path) {
  // No access asked for, only the file's identity; folders open too. Links
  // are followed, so a link to the input is the input.
  HANDLE handle =
      CreateFileA(output_path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    const bool absent = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    return absent ? OutputClash::none : OutputClash::unknown;
  }
  const std::optional<FileIdentity> output = identify_handle(handle);
  CloseHandle(handle);
  if (!output) return OutputClash::unknown;
  if (same_regular_file(*output, input)) return OutputClash::input;
  const std::optional<FileIdentity> console = identify_open_file(1);
  if (!console) return OutputClash::unknown;
  if (same_regular_file(*output, *console)) return OutputClash::console;
  return OutputClash::none;
}

}  // namespace common
