#include "compiler/byte_source.h"

#include <algorithm>

namespace zef {

bool ByteSource::copies() const {
  return file_ != nullptr || chunk_ != 0;
}

std::size_t ByteSource::read_into(char* destination, std::size_t room) {
  if (file_ != nullptr) {
    // The end of the input is final: on a terminal a further read would wait
    // for more lines after the user ended the input.
    if (file_ended_) return 0;
    std::size_t count = std::fread(destination, 1, room, file_);
    if (count < room) {
      file_ended_ = true;
      failed_ = std::ferror(file_) != 0;
    }
    return count;
  }
  std::size_t count = std::min({room, chunk_, memory_size_ - memory_taken_});
  std::copy_n(memory_ + memory_taken_, count, destination);
  memory_taken_ += count;
  return count;
}

bool ByteSource::refill() {
  if (!copies()) {
    // Bytes in memory are handed out whole, uncopied.
    if (memory_taken_ == memory_size_) return false;
    next_ = memory_;
    end_ = memory_ + memory_size_;
    memory_taken_ = memory_size_;
    return true;
  }
  std::size_t count = read_into(buffer_.data(), buffer_.size());
  next_ = buffer_.data();
  end_ = buffer_.data() + count;
  return count != 0;
}

std::string_view ByteSource::buffered(std::size_t at_least) {
  if (next_ == end_) refill();
  if (static_cast<std::size_t>(end_ - next_) < at_least && copies()) {
    // Move the bytes left to the front and read more behind them.
    std::size_t left = static_cast<std::size_t>(end_ - next_);
    std::copy(next_, end_, buffer_.data());
    std::size_t count = read_into(buffer_.data() + left, buffer_.size() - left);
    next_ = buffer_.data();
    end_ = buffer_.data() + left + count;
  }
  return std::string_view(next_, static_cast<std::size_t>(end_ - next_));
}

}  // namespace zef
