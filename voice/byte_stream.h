// Sequential byte streams for the voice tools.
//
// Both tools read their input and write their output strictly in order, one
// byte at a time. These streams keep that model (get() gives the next byte or
// -1 once the input has ended, put() appends one byte) while moving the data
// in fixed 64 KiB chunks, so memory stays constant for any block length. The
// sample loops may also work on the buffered bytes directly through peek()
// and room(); what they read and write is the same byte sequence.
//
// The file streams check every read, write and close result; the output
// goes through common::ReplacedFile, so a failed run leaves it as it was. The memory streams serve
// tests and fuzzers.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/file_identity.h"
#include "common/replaced_file.h"

namespace voice {

// The value get() gives once the input has ended; equal to no byte value.
inline constexpr int kEndOfInput = -1;

class ByteInput {
 public:
  ByteInput() = default;
  ByteInput(const ByteInput&) = delete;
  ByteInput& operator=(const ByteInput&) = delete;
  virtual ~ByteInput() = default;

  // The next byte (0..255), or kEndOfInput; once the end is reached every
  // further call gives kEndOfInput again.
  int get() {
    if (next_ == end_ && !refill()) return kEndOfInput;
    return *next_++;
  }

  // The bytes that are buffered and can be taken without another read.
  // Empty only at the end of the input. Take them with skip().
  std::span<const std::uint8_t> peek() {
    if (next_ == end_) refill();
    return {next_, end_};
  }
  void skip(std::size_t count) { next_ += count; }

  // How many bytes are left to read, where the input knows (a regular file,
  // memory); nothing where it does not (a pipe, a device). Tells a block
  // whose length runs past the end from one that is whole before it is read.
  virtual std::optional<std::uint64_t> bytes_left() const { return std::nullopt; }

 protected:
  // Makes next_..end_ the following bytes of the input; false at its end.
  virtual bool refill() = 0;

  const std::uint8_t* next_ = nullptr;
  const std::uint8_t* end_ = nullptr;
};

class ByteOutput {
 public:
  ByteOutput() = default;
  ByteOutput(const ByteOutput&) = delete;
  ByteOutput& operator=(const ByteOutput&) = delete;
  virtual ~ByteOutput() = default;

  void put(std::uint8_t byte) {
    if (next_ == end_) drain();
    *next_++ = byte;
  }

  // Free buffer space of at least `at_least` bytes (at most the buffer's size)
  // to fill in place; hand the bytes written there over with commit().
  std::span<std::uint8_t> room(std::size_t at_least) {
    if (static_cast<std::size_t>(end_ - next_) < at_least) drain();
    return {next_, end_};
  }
  void commit(std::size_t count) { next_ += count; }

  // Hands every byte put so far to the destination and releases it. Throws
  // common::FatalError if any write, or the close itself, failed.
  virtual void close() = 0;

  // After close(), when the whole run has succeeded: makes the output the
  // file under its name. Throws common::FatalError if that failed.
  virtual void commit() {}

  // After a failure: drops the output, leaving the file under its name as it
  // was before the run.
  virtual void abandon() noexcept {}

  // Replaces bytes already put, from `offset` on: a block length learnt only
  // after the block's data. Throws common::FatalError if that fails, as it
  // does on a pipe.
  virtual void overwrite(std::size_t offset, std::span<const std::uint8_t> bytes) = 0;

 protected:
  // Hands the buffered bytes to the destination and empties the buffer.
  virtual void drain() = 0;

  std::uint8_t* next_ = nullptr;
  std::uint8_t* end_ = nullptr;
};

inline constexpr std::size_t kStreamBufferSize = 64 * 1024;

// Reads a file through a 64 KiB buffer.
class FileInput : public ByteInput {
 public:
  FileInput() = default;
  ~FileInput() override;
  // Opens `path` for reading; false if it cannot be opened or is a folder.
  bool open(const std::string& path);
  // Which file was opened, for the same-file check of the output.
  const common::FileIdentity& identity() const { return identity_; }
  std::optional<std::uint64_t> bytes_left() const override;

 protected:
  bool refill() override;

 private:
  int fd_ = -1;
  bool ended_ = false;
  common::FileIdentity identity_;
  std::uint8_t buffer_[kStreamBufferSize];
};

// Writes a file through a 64 KiB buffer and a common::ReplacedFile: the file
// under the output's name changes only at commit(). After the first failed
// write the remaining bytes are dropped and close() reports the failure.
class FileOutput : public ByteOutput {
 public:
  FileOutput() = default;
  // Prepares writing `path`; false if it cannot be written.
  bool open(const std::string& path);
  void close() override;
  void commit() override;
  void abandon() noexcept override { file_.abandon(); }
  void overwrite(std::size_t offset, std::span<const std::uint8_t> bytes) override;

 protected:
  void drain() override;

 private:
  void reset_buffer() {
    next_ = buffer_;
    end_ = buffer_ + kStreamBufferSize;
  }

  common::ReplacedFile file_;
  bool open_ = false;
  bool failed_ = false;
  std::uint8_t buffer_[kStreamBufferSize];
};

// Reads bytes held in memory (not copied: they must outlive the stream).
class MemoryInput : public ByteInput {
 public:
  explicit MemoryInput(std::span<const std::uint8_t> bytes) {
    next_ = bytes.data();
    end_ = bytes.data() + bytes.size();
  }
  std::optional<std::uint64_t> bytes_left() const override {
    return static_cast<std::uint64_t>(end_ - next_);
  }

 protected:
  bool refill() override { return false; }
};

// Reads bytes held in memory as if from a file that delivers at most `chunk`
// bytes a read, so tests and fuzzers meet every kind of buffer edge.
class ChunkedMemoryInput : public ByteInput {
 public:
  ChunkedMemoryInput(std::span<const std::uint8_t> bytes, std::size_t chunk)
      : bytes_(bytes), chunk_(chunk == 0 ? 1 : chunk) {}
  std::optional<std::uint64_t> bytes_left() const override {
    return static_cast<std::uint64_t>(end_ - next_) + (bytes_.size() - offset_);
  }

 protected:
  bool refill() override {
    if (offset_ == bytes_.size()) return false;
    const std::size_t n = std::min(chunk_, bytes_.size() - offset_);
    next_ = bytes_.data() + offset_;
    end_ = next_ + n;
    offset_ += n;
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t chunk_;
  std::size_t offset_ = 0;
};

// Collects the bytes written in memory.
class MemoryOutput : public ByteOutput {
 public:
  MemoryOutput() { reset_buffer(); }
  void close() override { drain(); }
  void overwrite(std::size_t offset, std::span<const std::uint8_t> bytes) override;
  // Every byte put so far, drained or not.
  std::vector<std::uint8_t> bytes() const;

 protected:
  void drain() override;

 private:
  void reset_buffer() {
    next_ = buffer_;
    end_ = buffer_ + sizeof buffer_;
  }

  std::vector<std::uint8_t> bytes_;
  std::uint8_t buffer_[4096];
};

}  // namespace voice
