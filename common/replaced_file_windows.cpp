// Windows: the output is written to a temporary file in its folder and put
// in place by ReplaceFile, which keeps the existing output's attributes,
// security descriptor (its permissions) and creation time, or by MoveFileEx
// when there was no output yet. The temporary file is marked for deletion
// while it is written, so that the system removes it however the program
// ends; only finish() takes the mark off again.
//
// Paths are handed to the system's ANSI calls, like every other path of the
// tools; the programs' manifest makes that code page UTF-8.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cstring>

#include "common/replaced_file.h"

namespace common {

namespace {

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) {
    // "C:name" is relative to drive C's current folder.
    return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : "";
  }
  return path.substr(0, slash + 1);
}

std::string base_of(const std::string& path) {
  return path.substr(folder_of(path).size());
}

bool set_delete_mark(HANDLE handle, bool on) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = on ? TRUE : FALSE;
  return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                    sizeof disposition) != 0;
}

HANDLE handle_of(int fd) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// What the output's name holds now.
enum class Existing { nothing, regular_file, device, folder, unknown };

Existing find_existing(const std::string& path) {
  HANDLE handle =
      CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? Existing::nothing : Existing::unknown;
  }
  Existing found = Existing::device;
  if (GetFileType(handle) == FILE_TYPE_DISK) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) {
      found = Existing::unknown;
    } else {
      found = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Existing::folder
                                                                      : Existing::regular_file;
    }
  }
  CloseHandle(handle);
  return found;
}

// The file a symbolic link names, so that the link stays and its file is
// replaced; the path itself for anything else.
bool follow_links(const std::string& path, std::string& target) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    target = path;
    return true;
  }
  HANDLE handle =
      CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  char final_path[MAX_PATH * 4];
  const DWORD length = GetFinalPathNameByHandleA(handle, final_path, sizeof final_path, 0);
  CloseHandle(handle);
  if (length == 0 || length >= sizeof final_path) return false;
  target.assign(final_path, length);
  return true;
}

// The absolute form of `path`: ReplaceFile (in Wine at least) fails on a bare
// file name with no folder in it.
bool make_absolute(std::string& path) {
  char absolute[MAX_PATH * 4];
  const DWORD length = GetFullPathNameA(path.c_str(), sizeof absolute, absolute, nullptr);
  if (length == 0 || length >= sizeof absolute) return false;
  path.assign(absolute, length);
  return true;
}

std::string temporary_name(const std::string& target, unsigned attempt) {
  const unsigned long stir = GetTickCount() ^ (static_cast<unsigned long>(attempt) << 20);
  return folder_of(target) + "." + base_of(target) + "." + std::to_string(GetCurrentProcessId()) +
         "-" + std::to_string(stir % 1000000) + ".tmp";
}

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const unsigned piece = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
    const int count = ::_write(fd, data, piece);
    if (count <= 0) return false;
    data += count;
    size -= static_cast<std::size_t>(count);
  }
  return true;
}

constexpr int kWriteFlags = _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT;

}  // namespace

bool ReplacedFile::open(const std::string& path) {
  abandon();
  const Existing existing = find_existing(path);
  if (existing == Existing::unknown || existing == Existing::folder) return false;
  if (existing == Existing::device) {
    // NUL, CON and pipes keep no contents that a failure could destroy.
    fd_ = ::_open(path.c_str(), kWriteFlags, _S_IREAD | _S_IWRITE);
    mode_ = Mode::direct;
    return fd_ >= 0;
  }
  if (!follow_links(path, target_) || !make_absolute(target_)) return false;

  DWORD error = ERROR_SUCCESS;
  for (unsigned attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    const std::string name = temporary_name(target_, attempt);
    HANDLE handle = CreateFileA(name.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      error = GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
      continue;
    }
    if (!set_delete_mark(handle, true)) {
      CloseHandle(handle);
      DeleteFileA(name.c_str());
      return false;
    }
    fd_ = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd_ < 0) {
      CloseHandle(handle);  // removes it: it is marked
      return false;
    }
    temporary_ = name;
  }
  if (fd_ >= 0) {
    mode_ = Mode::replacing;
    return true;
  }
  // The folder takes no new file: write in place if the file allows it. The
  // bytes are held in memory and written over the file only at commit(),
  // once the run has succeeded.
  if (error != ERROR_ACCESS_DENIED || existing != Existing::regular_file) return false;
  fd_ = ::_open(target_.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
  mode_ = Mode::in_place;
  return fd_ >= 0;
}

bool ReplacedFile::write(const void* data, std::size_t size) {
  if (fd_ >= 0 && mode_ == Mode::in_place) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    held_.insert(held_.end(), bytes, bytes + size);
    return true;
  }
  return fd_ >= 0 && write_all(fd_, static_cast<const char*>(data), size);
}

bool ReplacedFile::write_at(std::uint64_t offset, const void* data, std::size_t size) {
  if (fd_ >= 0 && mode_ == Mode::in_place) {
    if (offset > held_.size()) return false;
    if (offset + size > held_.size()) held_.resize(offset + size);
    std::memcpy(held_.data() + offset, data, size);
    return true;
  }
  return fd_ >= 0 && _lseeki64(fd_, static_cast<long long>(offset), SEEK_SET) >= 0 &&
         write_all(fd_, static_cast<const char*>(data), size) && _lseeki64(fd_, 0, SEEK_END) >= 0;
}

bool ReplacedFile::finish() {
  if (fd_ < 0) return false;
  if (mode_ == Mode::in_place) return true;  // written at commit()
  bool ok = true;
  if (mode_ != Mode::direct) ok = FlushFileBuffers(handle_of(fd_)) != 0;
  // Kept from here on; abandon() removes it by name.
  if (mode_ == Mode::replacing && !set_delete_mark(handle_of(fd_), false)) ok = false;
  if (::_close(fd_) != 0) ok = false;
  fd_ = -1;
  return ok;
}

bool ReplacedFile::commit() {
  if (mode_ == Mode::in_place) {
    const bool ok = _lseeki64(fd_, 0, SEEK_SET) == 0 &&
                    write_all(fd_, reinterpret_cast<const char*>(held_.data()), held_.size()) &&
                    _chsize_s(fd_, static_cast<long long>(held_.size())) == 0 &&
                    FlushFileBuffers(handle_of(fd_)) != 0;
    abandon();
    return ok;
  }
  if (mode_ != Mode::replacing) {
    mode_ = Mode::closed;
    return true;
  }
  // An existing output is replaced and keeps its attributes and security
  // descriptor; a new one is the temporary file renamed.
  const bool exists = GetFileAttributesA(target_.c_str()) != INVALID_FILE_ATTRIBUTES;
  const bool ok = exists ? ReplaceFileA(target_.c_str(), temporary_.c_str(), nullptr,
                                        REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0
                         : MoveFileExA(temporary_.c_str(), target_.c_str(),
                                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  if (!ok) DeleteFileA(temporary_.c_str());
  temporary_.clear();
  mode_ = Mode::closed;
  return ok;
}

void ReplacedFile::abandon() noexcept {
  // Closing the handle removes a temporary file that is still marked.
  if (fd_ >= 0) ::_close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) {
    DeleteFileA(temporary_.c_str());
    temporary_.clear();
  }
  std::vector<std::uint8_t>().swap(held_);
  mode_ = Mode::closed;
}

bool is_read_only_file(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
         (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

}  // namespace common
