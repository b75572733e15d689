// The warnings ZEFCHECK gives, each with the name that -Wno-NAME turns off.
// Every one is about a script that ZEF compiles without a word into
// something other than what it says.
#pragma once

#include <array>
#include <string_view>

namespace zefcheck {

struct Warning {
  // A name must not be "error" or begin with "no-": read_warning_option takes -Werror as the
  // general switch before it looks at names, and reads -Wno-quotes as turning "quotes" off.
  std::string_view name;
  // Both members are views that own nothing. In kWarnings they point at string literals, which
  // last as long as the program, so copies of an entry stay valid.
  std::string_view summary;  // for --help
};

// The size is written out and must change with the list. An entry too many does not compile, but
// one too few leaves a last element with an empty name, and then is_warning_name("") holds and a
// bare "-Wno-" passes as an option. list_warnings prints the entries in the order they stand here.
inline constexpr std::array<Warning, 28> kWarnings{{
    {"after-ctrl-z", "text after a Ctrl-Z, which ZEF never reads"},
    {"after-label", "a statement after a label's colon, which ZEF drops"},
    {"byte-order-mark", "a script saved with a UTF-8 byte-order mark"},
    {"control-in-text", "a tab or other control character between quotes, which is dropped"},
    {"cr-line-ends", "line ends of CR alone, which make the rest of the file one line"},
    {"duplicate-equ", "an EQU of a name that already has another value: never found"},
    {"equ-in-if", "an EQU inside an IF block: it applies whether or not the IF holds"},
    {"equ-variable", "an EQU naming a variable another name names, or between two variables"},
    {"extra-operands", "more operands than the statement takes: ignored"},
    {"fraction", "a fraction where a whole number is read: 2.5 is 2, .5 is 0"},
    {"frequency", "a frequency whose extra decimals round to another channel"},
    {"ignored-text", "text after a statement that ZEF ignores"},
    {"inverted-range", "a range whose low end is above its high end: never true"},
    {"key-text", "an empty KEY text, or one of more than one character"},
    {"look-alike", "a character that looks like a quote, a blank or a parenthesis but is none"},
    {"missing-eof", "a way through the script that runs off its end without EOF"},
    {"missing-operands", "fewer operands than the statement takes, or empty ones: read as 0"},
    {"missing-return", "a subroutine that runs on into the next label without RETURN"},
    {"number", "a number the decimal reader takes differently (0x10, 25S, a name)"},
    {"operator-in-name", "an EQU name holding an operator, which no assignment can use"},
    {"overflow", "a number that does not fit where it is written"},
    {"parentheses", "operands without parentheses, read from the second character"},
    {"precedence", "an assignment read left to right where * or / follows + or -"},
    {"quotes", "PLAY or PRINT text without its quotes, which loses characters"},
    {"return-without-gosub", "a RETURN reached without a GOSUB: main code run into a subroutine"},
    {"unreachable", "statements no label, block or handler leads to"},
    {"unused-label", "a label that nothing uses"},
    {"utf-16", "a script saved as UTF-16 text"},
}};

// Compares the whole name, case included, with the option's prefix already cut off: for
// -Wno-fraction the caller passes "fraction". An unknown or empty name gives false, which lets
// read_warning_option report the argument as no option of its own.
constexpr bool is_warning_name(std::string_view name) {
  for (const Warning& warning : kWarnings) {
    if (warning.name == name) return true;
  }
  return false;
}

}  // namespace zefcheck
