// Decimal numbers as the script language reads them.
//
// The grammar is that of the classic C library's atof and atoi, nothing more:
// leading white space, an optional sign, decimal digits, for atof also a
// decimal point and an exponent. Reading stops at the first character that
// cannot continue the number, and no number at all reads as 0: "0X10" is 0,
// "INF" and "NAN" are 0, "1.5E" is 1.5. Conversion does not depend on the
// locale and is correctly rounded.
//
// Conversions to 16-bit words truncate toward zero and keep the low 16 bits
// (two's complement). They are defined for every double: a value too large
// for a double (1E999) reads as infinity, and infinity converts to 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zef {

// White space as the C library's isspace sees it in the "C" locale.
constexpr bool is_c_space(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// atof: the number at the start of `text`, or 0.0.
double read_decimal(std::string_view text);

// How many characters of `text` read_decimal takes, leading white space
// included; 0 when it finds no number.
std::size_t decimal_length(std::string_view text);

// How many characters of `text` read_integer takes, leading white space
// included; 0 when it finds no digit.
std::size_t integer_length(std::string_view text);

// atoi: the integer at the start of `text`, accumulated in 32 bits with
// wrap-around, or 0.
std::int32_t read_integer(std::string_view text);

// The "%d" of a formatted scan: like read_integer, but no digits gives
// nothing instead of 0.
std::optional<std::int32_t> scan_decimal_integer(std::string_view text);

// The integer part of `value`, truncated toward zero, low 16 bits.
std::uint16_t integer_part_word(double value);

// The fraction of `value` scaled by 65535.0, truncated toward zero, low 16
// bits (negative for a negative value with a fraction).
std::uint16_t fraction_word(double value);

}  // namespace zef
