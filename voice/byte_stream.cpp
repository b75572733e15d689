/*
 * Moves the streams' buffered bytes from and to files, or into a vector. Reading refills the
 * buffer once it is used up; writing drains it when space runs short and before an overwrite or a
 * close. A file output remembers a failed write, drops the bytes that follow and raises the error
 * again at close.
 */
#include "voice/byte_stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "common/fatal_error.h"
#include "common/input_file.h"

namespace voice {

namespace {

constexpr const char* kReadFailed = "Unable to read input file";
constexpr const char* kWriteFailed = "Unable to write output file";

}  // namespace

FileInput::~FileInput() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileInput::open(const std::string& path) {
  const std::optional<common::InputDescriptor> input = common::open_input_descriptor(path);
  if (!input) return false;
  fd_ = input->descriptor;
  identity_ = input->identity;
  return true;
}

std::optional<std::uint64_t> FileInput::bytes_left() const {
  struct stat info {};
  if (fd_ < 0 || fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  const off_t position = ::lseek(fd_, 0, SEEK_CUR);
  if (position < 0 || position > info.st_size) return std::nullopt;
  // The descriptor is already past the buffered bytes, so those not yet taken are added back: size
  // 100000, position 65536 and 536 untaken give 35000.
  return static_cast<std::uint64_t>(info.st_size - position) +
         static_cast<std::uint64_t>(end_ - next_);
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

bool FileOutput::open(const std::string& path) {
  open_ = file_.open(path);
  reset_buffer();
  return open_;
}

void FileOutput::drain() {
  const std::size_t count = static_cast<std::size_t>(next_ - buffer_);
  // The buffer is emptied before the write, so it has room again even when the write fails and
  // throws.
  reset_buffer();
  if (failed_) return;
  if (!file_.write(buffer_, count)) {
    failed_ = true;
    common::fatal_error(kWriteFailed);
  }
}

void FileOutput::overwrite(std::size_t offset, std::span<const std::uint8_t> bytes) {
  // The bytes to replace may still be in the buffer, so they are written out first.
  drain();
  if (failed_ || !file_.write_at(offset, bytes.data(), bytes.size())) {
    failed_ = true;
    common::fatal_error(kWriteFailed);
  }
}

void FileOutput::close() {
  if (!open_) return;
  open_ = false;
  bool write_failed = failed_;
  if (!write_failed) {
    // The exception is held back so that finish() below still runs; the error is raised after it.
    try {
      drain();
    } catch (const common::FatalError&) {
      write_failed = true;
    }
  }
  const bool finished = file_.finish();
  if (write_failed || !finished) common::fatal_error(kWriteFailed);
}

void FileOutput::commit() {
  if (!file_.commit()) common::fatal_error(kWriteFailed);
}

void MemoryOutput::overwrite(std::size_t offset, std::span<const std::uint8_t> bytes) {
  drain();
  std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
}

void MemoryOutput::drain() {
  bytes_.insert(bytes_.end(), buffer_, next_);
  reset_buffer();
}

std::vector<std::uint8_t> MemoryOutput::bytes() const {
  std::vector<std::uint8_t> all = bytes_;
  // Both iterators must have one type, and buffer_ is const in this method, hence the cast.
  all.insert(all.end(), buffer_, static_cast<const std::uint8_t*>(next_));
  return all;
}

}  // namespace voice
