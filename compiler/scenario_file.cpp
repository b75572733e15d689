#include "compiler/scenario_file.h"

#include "common/fatal_error.h"

namespace zef {

namespace {
constexpr const char* kWriteFailed = "Cannot write output file!";
}

void DiskScenarioFile::append(const std::uint8_t* bytes, std::size_t count) {
  if (std::fwrite(bytes, 1, count, file_) != count) common::fatal_error(kWriteFailed);
}

void DiskScenarioFile::close() {
  std::FILE* file = file_;
  file_ = nullptr;
  bool failed = std::ferror(file) != 0;
  if (std::fclose(file) != 0) failed = true;
  if (failed) common::fatal_error(kWriteFailed);
}

void DiskScenarioFile::reopen_for_update() {
  file_ = std::fopen(path_.c_str(), "r+b");
  if (file_ == nullptr) common::fatal_error("Cannot reopen output file!");
}

void DiskScenarioFile::write_word_at(std::uint32_t place, std::uint16_t value) {
  const std::uint8_t word[2] = {static_cast<std::uint8_t>(value & 0xFF),
                                static_cast<std::uint8_t>(value >> 8)};
  if (std::fseek(file_, static_cast<long>(place), SEEK_SET) != 0 ||
      std::fwrite(word, 1, 2, file_) != 2) {
    common::fatal_error(kWriteFailed);
  }
}

void DiskScenarioFile::abandon() noexcept {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

void MemoryScenarioFile::append(const std::uint8_t* bytes, std::size_t count) {
  bytes_.insert(bytes_.end(), bytes, bytes + count);
}

void MemoryScenarioFile::write_word_at(std::uint32_t place, std::uint16_t value) {
  if (!open_ || place + 2 > bytes_.size()) common::fatal_error(kWriteFailed);
  bytes_[place] = static_cast<std::uint8_t>(value & 0xFF);
  bytes_[place + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace zef
