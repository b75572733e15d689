// The script as a stream of bytes, read one at a time.
//
// A ByteSource reads either from an open file, through a fixed buffer of its
// own (so a script of any size is read in constant memory), or from bytes
// already in memory (tests and fuzzers). get() gives 0..255, or -1 once the
// input has ended; peek() looks at the next byte without taking it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace zef {

class ByteSource {
 public:
  // Reads from `file`, which stays owned by the caller.
  explicit ByteSource(std::FILE* file) : file_(file) {}
  // Reads `bytes`, which must outlive the source.
  explicit ByteSource(std::string_view bytes) : memory_(bytes.data()), memory_size_(bytes.size()) {}
  // Reads `bytes` as if from a file that delivers at most `chunk` bytes a
  // read (at least 1), so tests and fuzzers reach every buffer edge.
  ByteSource(std::string_view bytes, std::size_t chunk)
      : memory_(bytes.data()),
        memory_size_(bytes.size()),
        chunk_(std::max<std::size_t>(chunk, 1)) {}

  int get() {
    if (next_ == end_ && !refill()) return -1;
    return static_cast<unsigned char>(*next_++);
  }

  // True once a read of the file has failed; the source then reads as ended.
  bool failed() const { return failed_; }

  int peek() {
    if (next_ == end_ && !refill()) return -1;
    return static_cast<unsigned char>(*next_);
  }

  // The bytes read ahead and not yet taken: at least `at_least` of them (at
  // most 2) unless the input ends first; empty once it has ended. Taking them
  // is up to the caller, through consume().
  std::string_view buffered(std::size_t at_least = 1);
  void consume(std::size_t count) { next_ += count; }

 private:
  bool refill();
  bool copies() const;
  std::size_t read_into(char* destination, std::size_t room);

  std::FILE* file_ = nullptr;
  const char* memory_ = nullptr;
  std::size_t memory_size_ = 0;
  std::size_t memory_taken_ = 0;
  std::size_t chunk_ = 0;  // 0: memory handed out whole
  bool failed_ = false;
  bool file_ended_ = false;  // a read gave less than asked: end of file or an error
  const char* next_ = nullptr;
  const char* end_ = nullptr;
  std::array<char, 64 * 1024> buffer_;  // filled by reads, never cleared
};

}  // namespace zef
