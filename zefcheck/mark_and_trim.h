// Marking a part of a line for a diagnostic (mark), and trimming the blanks
// around a part (trim): a part is a view into the line's normalised text,
// and where it stood in the line as written gives the diagnostic its place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "compiler/script_line.h"
#include "zefcheck/diagnostic.h"

namespace zefcheck {

// A diagnostic that marks `part`, a view into `line.text` (an empty view
// marks its place; a view that is not into the text marks the statement).
inline Diagnostic mark(const zef::ScriptLine& line, std::string_view part, Severity severity,
                       std::string text, std::string_view warning = {}) {
  Diagnostic diagnostic{severity, line.number, line.column_of(part), 1, std::move(text),
                        warning,  {}};
  if (diagnostic.column == 0 && !line.text.empty()) diagnostic.column = line.column_at(0);
  if (diagnostic.column != 0 && !part.empty() && line.column_of(part) != 0) {
    auto last = static_cast<std::size_t>(part.data() - line.text.data()) + part.size() - 1;
    diagnostic.length = line.column_at(last) - diagnostic.column + 1;
  }
  return diagnostic;
}

// `text` with blanks removed from both ends (an all-blank text: its end).
inline std::string_view trim(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return text.substr(text.size());
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace zefcheck
