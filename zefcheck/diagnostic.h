// One finding of ZEFCHECK about a script: an error (ZEF fails on it), a
// warning (ZEF compiles it into something the author likely did not mean) or
// a note that points at a place another finding refers to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zefcheck {

enum class Severity : std::uint8_t { kError, kWarning, kNote };

// A change of the script that mends what a finding is about: `length`
// columns of line `line` from `column` (as written, from 1) become
// `replacement` (a length of 0 inserts it there).
struct FixIt {
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  std::uint32_t length = 0;
  std::string replacement;
};

struct Diagnostic {
  Severity severity = Severity::kError;
  std::uint32_t line = 0;    // from 1
  std::uint32_t column = 0;  // of the line as written, from 1; 0: the line as a whole
  std::uint32_t length = 1;  // columns marked from `column`
  std::string text;
  std::string_view warning;  // a warning's name, as in -Wname
  std::optional<FixIt> fix;  // the fix the text suggests, where it is one replacement
};

}  // namespace zefcheck
