// The warnings ZEFCHECK gives, each with the name that -Wno-NAME turns off.
// Every one is about a script that ZEF compiles without a word into
// something other than what it says.
#pragma once

#include <array>
#include <string_view>

namespace zefcheck {

struct Warning {
  std::string_view name;
  std::string_view summary;  // for --help
};

inline constexpr std::array<Warning, 15> kWarnings{{
    {"after-label", "a statement after a label's colon, which ZEF drops"},
    {"byte-order-mark", "a script saved with a UTF-8 byte-order mark"},
    {"control-in-text", "a tab or other control character between quotes, which is dropped"},
    {"cr-line-ends", "line ends of CR alone, which make the rest of the file one line"},
    {"duplicate-equ", "an EQU of a name that already has another value: never found"},
    {"extra-operands", "more operands than the statement takes: ignored"},
    {"ignored-text", "text after a statement that ZEF ignores"},
    {"missing-operands", "fewer operands than the statement takes, or empty ones: read as 0"},
    {"number", "a number the decimal reader takes differently (0x10, 25S, a name)"},
    {"overflow", "a number that does not fit where it is written"},
    {"parentheses", "operands without parentheses, read from the second character"},
    {"quotes", "PLAY or PRINT text without its quotes, which loses characters"},
    {"unreachable", "statements no label, block or handler leads to"},
    {"unused-label", "a label that nothing uses"},
    {"utf-16", "a script saved as UTF-16 text"},
}};

constexpr bool is_warning_name(std::string_view name) {
  for (const Warning& warning : kWarnings) {
    if (warning.name == name) return true;
  }
  return false;
}

}  // namespace zefcheck
