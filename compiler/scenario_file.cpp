#include "compiler/scenario_file.h"

#include <sys/stat.h>

#include "common/fatal_error.h"
#include "compiler/records.h"

namespace zef {

namespace {
constexpr const char* kWriteFailed = "Cannot write output file!";
}

void DiskScenarioFile::append(const std::uint8_t* bytes, std::size_t count) {
  if (std::fwrite(bytes, 1, count, file_) != count) common::fatal_error(kWriteFailed);
}

void DiskScenarioFile::close() {
  bool failed = updating_ && !write_back();
  std::FILE* file = file_;
  file_ = nullptr;
  updating_ = false;
  if (std::ferror(file) != 0) failed = true;
  if (std::fclose(file) != 0) failed = true;
  if (failed) common::fatal_error(kWriteFailed);
}

void DiskScenarioFile::reopen_for_update() {
  file_ = std::fopen(path_.c_str(), "r+b");
  if (file_ == nullptr) common::fatal_error("Cannot reopen output file!");
  // Only a regular file is read back: reading a device or a pipe could give
  // nothing or wait for ever. Those get one seek and one write per word.
  struct stat info {};
  if (fstat(fileno(file_), &info) != 0 || !S_ISREG(info.st_mode)) return;
  updating_ = true;
  contents_.assign(kMaxScenarioLength + 1, 0);
  const std::size_t length = std::fread(contents_.data(), 1, contents_.size(), file_);
  contents_.resize(length);
  if (std::ferror(file_) != 0) common::fatal_error("Cannot reopen output file!");
}

void DiskScenarioFile::write_word_at(std::uint32_t place, std::uint16_t value) {
  const std::uint8_t word[2] = {static_cast<std::uint8_t>(value & 0xFF),
                                static_cast<std::uint8_t>(value >> 8)};
  if (!updating_) {
    if (std::fseek(file_, static_cast<long>(place), SEEK_SET) != 0 ||
        std::fwrite(word, 1, 2, file_) != 2) {
      common::fatal_error(kWriteFailed);
    }
    return;
  }
  if (place + 2 > contents_.size()) common::fatal_error(kWriteFailed);
  contents_[place] = word[0];
  contents_[place + 1] = word[1];
}

bool DiskScenarioFile::write_back() noexcept {
  return std::fseek(file_, 0, SEEK_SET) == 0 &&
         std::fwrite(contents_.data(), 1, contents_.size(), file_) == contents_.size();
}

// The words patched before a failure of pass two stay in the file.
void DiskScenarioFile::abandon() noexcept {
  if (file_ != nullptr) {
    if (updating_) write_back();
    std::fclose(file_);
  }
  file_ = nullptr;
  updating_ = false;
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
