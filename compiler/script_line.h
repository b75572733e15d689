// One line of the script as the source reader delivers it: its number, the
// normalised text the compiler works on, where each character of that text
// stood in the line as written, and (for messages) the line as written.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace zef {

// The longest line the compiler accepts, in stored characters.
inline constexpr std::size_t kMaxLineLength = 255;
// How much of a line as written is kept for messages; the rest of a longer
// line is only counted.
inline constexpr std::size_t kRawLineKept = 4096;

struct ScriptLine {
  std::uint32_t number = 0;  // from 1
  // Normalised, leading blanks removed (see SourceReader).
  std::string text;
  // The bytes of the line as delivered in text mode (the echo without the
  // line feed), at most kRawLineKept of them if the reader keeps them, and
  // their full count.
  std::string raw;
  std::uint32_t raw_length = 0;
  // Where the stored characters came from, as runs: from runs[r].index on,
  // stored characters come from consecutive columns starting at
  // runs[r].column. Indexes count from the start of the text before its
  // leading blanks were removed; `trimmed` is how many were.
  struct Run {
    std::uint32_t index;
    std::uint32_t column;
  };
  std::array<Run, kMaxLineLength> runs{};
  std::size_t run_count = 0;
  std::size_t trimmed = 0;
  bool line_feed = false;  // ended by a line feed, not by the end of the input

  // The column, from 1, of the byte of the line as written that text[index]
  // was stored from.
  std::uint32_t column_at(std::size_t index) const {
    auto stored = static_cast<std::uint32_t>(index + trimmed);
    std::size_t r = run_count;
    while (r > 1 && runs[r - 1].index > stored) --r;
    return runs[r - 1].column + (stored - runs[r - 1].index);
  }

  // The column of the first character of `part`, a view into `text`; the
  // column after the line's last byte for the end of `text`; 0 for a view
  // that is not into `text`.
  std::uint32_t column_of(std::string_view part) const {
    std::less<const char*> before;  // a total order, for views into any string
    if (part.data() == nullptr || before(part.data(), text.data()) ||
        before(text.data() + text.size(), part.data())) {
      return 0;
    }
    auto index = static_cast<std::size_t>(part.data() - text.data());
    return index < text.size() ? column_at(index) : raw_length + 1;
  }
};

}  // namespace zef
