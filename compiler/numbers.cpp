#include "compiler/numbers.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace zef {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

std::size_t skip_space(std::string_view text, std::size_t i) {
  while (i < text.size() && is_c_space(text[i])) ++i;
  return i;
}

// The value of a digit span too large or too small for a double: from_chars
// reports both as out of range, so tell them apart by the decimal exponent of
// the first significant digit.
double out_of_range_value(std::string_view digits_and_point, long exponent) {
  std::size_t point = digits_and_point.find('.');
  std::size_t integer_digits = point == std::string_view::npos ? digits_and_point.size() : point;
  for (std::size_t i = 0; i < digits_and_point.size(); ++i) {
    char c = digits_and_point[i];
    if (c == '.' || c == '0') continue;
    // The power of ten of the first significant digit.
    long position = i < integer_digits ? static_cast<long>(integer_digits - i) - 1
                                       : -static_cast<long>(i - integer_digits);
    return position + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return 0.0;
}

// The number at the start of a text and how many characters it took.
struct DecimalPrefix {
  double value;
  std::size_t length;
};
DecimalPrefix read_decimal_prefix(std::string_view text);

}  // namespace

double read_decimal(std::string_view text) {
  return read_decimal_prefix(text).value;
}

std::size_t decimal_length(std::string_view text) {
  return read_decimal_prefix(text).length;
}

std::size_t integer_length(std::string_view text) {
  std::size_t i = skip_space(text, 0);
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (i >= text.size() || !is_digit(text[i])) return 0;
  while (i < text.size() && is_digit(text[i])) ++i;
  return i;
}

namespace {

DecimalPrefix read_decimal_prefix(std::string_view text) {
  std::size_t i = skip_space(text, 0);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  std::size_t mantissa_start = i;
  std::size_t digits = 0;
  while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return {0.0, 0};
  std::size_t mantissa_end = i;

  // An exponent counts only with at least one digit: "1.5E" is 1.5.
  long exponent = 0;
  std::size_t j = i;
  if (j < text.size() && (text[j] == 'E' || text[j] == 'e')) {
    ++j;
    bool exponent_negative = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent_negative = text[j++] == '-';
    if (j < text.size() && is_digit(text[j])) {
      while (j < text.size() && is_digit(text[j])) {
        if (exponent < 100000000) exponent = exponent * 10 + (text[j] - '0');
        ++j;
      }
      if (exponent_negative) exponent = -exponent;
      i = j;
    }
  }

  std::string_view number = text.substr(mantissa_start, i - mantissa_start);
  double value = 0.0;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value,
                                      std::chars_format::general);
  if (error == std::errc::result_out_of_range) {
    value =
        out_of_range_value(text.substr(mantissa_start, mantissa_end - mantissa_start), exponent);
  } else if (error != std::errc() || end != number.data() + number.size()) {
    value = 0.0;  // cannot happen for a span of this grammar
  }
  return {negative ? -value : value, i};
}

}  // namespace

std::optional<std::int32_t> scan_decimal_integer(std::string_view text) {
  std::size_t i = skip_space(text, 0);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size() || !is_digit(text[i])) return std::nullopt;
  std::uint32_t value = 0;
  while (i < text.size() && is_digit(text[i])) {
    value = value * 10u + static_cast<std::uint32_t>(text[i++] - '0');
  }
  if (negative) value = 0u - value;
  return static_cast<std::int32_t>(value);
}

std::int32_t read_integer(std::string_view text) {
  return scan_decimal_integer(text).value_or(0);
}

std::uint16_t integer_part_word(double value) {
  if (!std::isfinite(value)) return 0;
  // fmod is exact, so this keeps the low 16 bits of any finite integer part.
  double low = std::fmod(std::trunc(value), 65536.0);
  return static_cast<std::uint16_t>(static_cast<std::int32_t>(low));
}

std::uint16_t fraction_word(double value) {
  if (!std::isfinite(value)) return 0;
  double scaled = (value - std::trunc(value)) * 65535.0;
  return static_cast<std::uint16_t>(static_cast<std::int32_t>(scaled));
}

}  // namespace zef
