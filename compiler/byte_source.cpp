#include "compiler/byte_source.h"

#include <algorithm>

namespace zef {

bool ByteSource::refill() {
  if (file_ == nullptr) {
    if (memory_taken_ || memory_size_ == 0) return false;
    memory_taken_ = true;
    next_ = memory_;
    end_ = memory_ + memory_size_;
    return true;
  }
  std::size_t count = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  if (count == 0) {
    failed_ = std::ferror(file_) != 0;
    return false;
  }
  next_ = buffer_.data();
  end_ = buffer_.data() + count;
  return true;
}

std::string_view ByteSource::buffered(std::size_t at_least) {
  if (next_ == end_) refill();
  if (static_cast<std::size_t>(end_ - next_) < at_least && file_ != nullptr) {
    // Move the bytes left to the front and read more behind them.
    std::size_t left = static_cast<std::size_t>(end_ - next_);
    std::copy(next_, end_, buffer_.data());
    std::size_t count = std::fread(buffer_.data() + left, 1, buffer_.size() - left, file_);
    if (count == 0) failed_ = std::ferror(file_) != 0;
    next_ = buffer_.data();
    end_ = buffer_.data() + left + count;
  }
  return std::string_view(next_, static_cast<std::size_t>(end_ - next_));
}

}  // namespace zef
