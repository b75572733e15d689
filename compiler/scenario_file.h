// The scenario file as the compiler writes it: appended to, record by record,
// in pass one; closed; reopened for update; patched word by word in pass two.
//
// DiskScenarioFile is the real file and reports every write, flush, close and
// reopen failure as a fatal error, so a full disk is never reported as a
// successful compilation. For pass two it reads the file back whole (at most
// 65535 bytes), patches the words in memory and writes the file back once at
// the close, rather than seeking and writing two bytes per label reference:
// thousands of references would otherwise cost thousands of system calls.
// MemoryScenarioFile keeps the bytes in memory for tests and fuzzers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zef {

class ScenarioFile {
 public:
  virtual ~ScenarioFile() = default;
  // Pass one: appends bytes at the end of the file.
  virtual void append(const std::uint8_t* bytes, std::size_t count) = 0;
  // Flushes and closes; any failure is fatal.
  virtual void close() = 0;
  // Between the passes: opens the closed file again for reading and writing,
  // keeping its contents.
  virtual void reopen_for_update() = 0;
  // Pass two: writes `value` low byte first at file offset `place`.
  virtual void write_word_at(std::uint32_t place, std::uint16_t value) = 0;
  // After a fatal error: flushes what was written so far and closes, quietly.
  virtual void abandon() noexcept = 0;
};

class DiskScenarioFile final : public ScenarioFile {
 public:
  // Takes ownership of `file`, opened for binary writing at `path`.
  DiskScenarioFile(std::FILE* file, std::string path) : file_(file), path_(std::move(path)) {}
  ~DiskScenarioFile() override { abandon(); }
  DiskScenarioFile(const DiskScenarioFile&) = delete;
  DiskScenarioFile& operator=(const DiskScenarioFile&) = delete;

  void append(const std::uint8_t* bytes, std::size_t count) override;
  void close() override;
  void reopen_for_update() override;
  void write_word_at(std::uint32_t place, std::uint16_t value) override;
  void abandon() noexcept override;

 private:
  // Pass two: writes the patched contents back over the file.
  bool write_back() noexcept;

  std::FILE* file_;
  std::string path_;
  bool updating_ = false;
  std::vector<std::uint8_t> contents_;  // the file during pass two
};

class MemoryScenarioFile final : public ScenarioFile {
 public:
  void append(const std::uint8_t* bytes, std::size_t count) override;
  void close() override { open_ = false; }
  void reopen_for_update() override { open_ = true; }
  void write_word_at(std::uint32_t place, std::uint16_t value) override;
  void abandon() noexcept override { open_ = false; }

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  bool open_ = true;
};

}  // namespace zef
