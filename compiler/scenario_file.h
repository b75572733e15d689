// The scenario file as the compiler writes it: appended to, record by record,
// in pass one; closed; reopened for update; patched word by word in pass two;
// closed; and, once the whole run has succeeded, committed.
//
// DiskScenarioFile is the real file. A scenario file is at most 65535 bytes,
// so it is built in memory, patched there in pass two and written out once at
// the last close, through a common::ReplacedFile: the file on disk keeps what
// it held before the run until commit(), after the summary. Every write,
// flush, close or rename failure is a fatal error, so a full disk is never
// reported as a successful compilation, and a failed run leaves the output's
// name as it was. MemoryScenarioFile keeps the bytes in memory for tests and
// fuzzers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/replaced_file.h"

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
  // After the last close, when the run has succeeded: makes the file the one
  // under the output's name. Any failure is fatal.
  virtual void commit() {}
  // After a fatal error: closes quietly, leaving the output as it was.
  virtual void abandon() noexcept = 0;
};

class DiskScenarioFile final : public ScenarioFile {
 public:
  // Prepares writing the scenario file at `path`; false if it cannot be
  // written.
  bool open(const std::string& path) { return file_.open(path); }

  void append(const std::uint8_t* bytes, std::size_t count) override;
  void close() override;
  void reopen_for_update() override { updating_ = true; }
  void write_word_at(std::uint32_t place, std::uint16_t value) override;
  void commit() override;
  void abandon() noexcept override { file_.abandon(); }

 private:
  common::ReplacedFile file_;
  bool updating_ = false;
  // Room for the longest file (its offsets are 16-bit words), so a record
  // is one copy into it; only the part appended to is ever written.
  std::array<std::uint8_t, 65535> contents_;
  std::size_t size_ = 0;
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
