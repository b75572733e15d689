#include "voice/byte_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/fatal_error.h"

namespace voice {

namespace {

constexpr const char* kReadFailed = "Unable to read input file";
constexpr const char* kWriteFailed = "Unable to write output file";

}  // namespace

FileInput::~FileInput() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileInput::open(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return false;
  // A folder opens for reading on this platform but yields no bytes.
  struct stat info {};
  if (fstat(fd_, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  return true;
}

bool FileInput::refill() {
  if (ended_ || fd_ < 0) return false;
  ssize_t count = 0;
  do {
    count = ::read(fd_, buffer_, sizeof buffer_);
  } while (count < 0 && errno == EINTR);
  if (count < 0) common::fatal_error(kReadFailed);
  if (count == 0) {
    ended_ = true;
    return false;
  }
  next_ = buffer_;
  end_ = buffer_ + count;
  return true;
}

FileOutput::~FileOutput() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileOutput::open(const std::string& path) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) return false;
  reset_buffer();
  return true;
}

void FileOutput::drain() {
  const std::uint8_t* data = buffer_;
  std::size_t left = static_cast<std::size_t>(next_ - buffer_);
  reset_buffer();
  if (failed_) return;
  while (left > 0) {
    ssize_t count = ::write(fd_, data, left);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      failed_ = true;
      common::fatal_error(kWriteFailed);
    }
    data += count;
    left -= static_cast<std::size_t>(count);
  }
}

void FileOutput::close() {
  if (fd_ < 0) return;
  bool write_failed = failed_;
  if (!write_failed) {
    try {
      drain();
    } catch (const common::FatalError&) {
      write_failed = true;
    }
  }
  bool close_failed = ::close(fd_) != 0;
  fd_ = -1;
  if (write_failed || close_failed) common::fatal_error(kWriteFailed);
}

void MemoryOutput::drain() {
  bytes_.insert(bytes_.end(), buffer_, next_);
  reset_buffer();
}

std::vector<std::uint8_t> MemoryOutput::bytes() const {
  std::vector<std::uint8_t> all = bytes_;
  all.insert(all.end(), buffer_, static_cast<const std::uint8_t*>(next_));
  return all;
}

}  // namespace voice
