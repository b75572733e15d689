/*
 * Collects the scenario file in memory and patches words into it there. On disk a reopen must come
 * before any patch, and the close after it hands all the bytes to the replaced file, which commit
 * then puts in place. The memory version takes the same calls but writes nothing out.
 */
#include "compiler/scenario_file.h"

#include <cstring>

#include "common/fatal_error.h"

namespace zef {

namespace {
constexpr const char* kWriteFailed = "Cannot write output file!";
}

void DiskScenarioFile::append(const std::uint8_t* bytes, std::size_t count) {
  // Comparing with the room left cannot wrap, since size_ never exceeds the array's size.
  if (count > contents_.size() - size_) common::fatal_error("Scenario file too long");
  std::memcpy(contents_.data() + size_, bytes, count);
  size_ += count;
}

// The close after pass one keeps the bytes in memory for pass two; the
// close after it writes the file out.
void DiskScenarioFile::close() {
  if (!updating_) return;
  // Cleared first, so another close without a reopen writes nothing.
  updating_ = false;
  if (!file_.write(contents_.data(), size_) || !file_.finish()) {
    common::fatal_error(kWriteFailed);
  }
}

void DiskScenarioFile::write_word_at(std::uint32_t place, std::uint16_t value) {
  if (!updating_ || place + 2 > size_) common::fatal_error(kWriteFailed);
  contents_[place] = static_cast<std::uint8_t>(value & 0xFF);
  contents_[place + 1] = static_cast<std::uint8_t>(value >> 8);
}

void DiskScenarioFile::commit() {
  if (!file_.commit()) common::fatal_error(kWriteFailed);
}

void MemoryScenarioFile::append(const std::uint8_t* bytes, std::size_t count) {
  bytes_.insert(bytes_.end(), bytes, bytes + count);
}

void MemoryScenarioFile::write_word_at(std::uint32_t place, std::uint16_t value) {
  // open_ starts true, so here words can be patched even before the first close.
  if (!open_ || place + 2 > bytes_.size()) common::fatal_error(kWriteFailed);
  bytes_[place] = static_cast<std::uint8_t>(value & 0xFF);
  bytes_[place + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace zef
