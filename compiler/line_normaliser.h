// The normalising half of the source reader: turns the bytes of one line, as
// delivered in text mode, into the text the compiler works on.
//
// Outside double quotes letters are upper-cased and control characters
// become blanks; inside double quotes control characters are dropped and
// everything else is kept as is. A double quote toggles between the two and
// is kept. Leading blanks are removed at the end. Every stored character
// keeps the column it came from.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "compiler/script_line.h"

namespace zef {

class LineNormaliser {
 public:
  // A new line: outside quotes, nothing stored.
  void start() {
    count_ = 0;
    run_count_ = 0;
    in_quotes_ = false;
    overflow_column_ = 0;
  }
  // Normalises `bytes`, the next bytes of the line; the first of them stands
  // at `column` of the line as written.
  void add(std::string_view bytes, std::uint32_t column);
  // Stores the text, leading blanks removed, and its columns into `line`.
  void finish(ScriptLine& line) const;

  // The column of the first byte that would have been stored past
  // kMaxLineLength characters; 0 while the line fits.
  std::uint32_t overflow_column() const { return overflow_column_; }

 private:
  std::array<char, kMaxLineLength> stored_{};
  // Notes that stored character count_ comes from `column`, unless that
  // follows from the run it is in.
  void note_column(std::uint32_t column) {
    if (run_count_ != 0) {
      const ScriptLine::Run& run = runs_[run_count_ - 1];
      if (run.column + (count_ - run.index) == column) return;
    }
    runs_[run_count_++] = ScriptLine::Run{static_cast<std::uint32_t>(count_), column};
  }

  std::array<ScriptLine::Run, kMaxLineLength> runs_{};
  std::size_t run_count_ = 0;
  std::size_t count_ = 0;
  bool in_quotes_ = false;
  std::uint32_t overflow_column_ = 0;
};

// Removes the leading blanks (character 32 only) of `text`.
void trim_leading_blanks(std::string& text);

}  // namespace zef
