#include "compiler/byte_source.h"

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

}  // namespace zef
