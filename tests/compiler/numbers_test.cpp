// Reading decimal numbers and turning them into 16-bit words.
#include "compiler/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Reading skips leading whitespace, takes the longest prefix that forms a number and ignores the
// rest. In "1.5E+" the exponent has no digits, so the value stays 1.5, and in "0X10" the X ends
// the number after the 0.
TEST(Numbers, ReadDecimalFollowsTheClassicGrammar) {
  const std::pair<const char*, double> cases[] = {
      {"2.5", 2.5},
      {"  -3.75)", -3.75},
      {"+7", 7},
      {".5", 0.5},
      {"5.", 5},
      {"1E3", 1000},
      {"1.5E", 1.5},
      {"1.5E+", 1.5},
      {"2e-2,", 0.02},
      {"0X10", 0},
      {"INF", 0},
      {"NAN", 0},
      {"", 0},
      {"-", 0},
      {".", 0},
      {"ALTMSL", 0},
      {"12AB", 12},
      {"113.90", 113.90},
      {"1e-999", 0},
      {"0.1", 0.1},
      {"\t\n\v\f\r 4", 4},
      {"1,2", 1},
      {"00012.50", 12.5},
  };
  // The comparison is exact, so the reader must round as the C++ literal does: one unit off in the
  // last place of 0.1 or 113.90 fails.
  for (const auto& [text, value] : cases) EXPECT_EQ(zef::read_decimal(text), value) << text;
  EXPECT_EQ(zef::read_decimal("1E999"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(zef::read_decimal("-1E999"), -std::numeric_limits<double>::infinity());
  // The exponent 314 is beyond a double by itself, but the six decimal places bring the value back
  // to 1e308. The exponent may not overflow before the digits are taken into account.
  EXPECT_EQ(zef::read_decimal("0.000001E314"), 1e308);
  EXPECT_EQ(zef::read_decimal("0.0000000E99999999999999"), 0.0);
}

// 4294967297 is 2^32 + 1 and wraps to 1. 2147483648 wraps to the lowest 32-bit value, written as
// -2147483647 - 1 because 2147483648 does not fit an int literal.
TEST(Numbers, ReadIntegerWrapsIn32Bits) {
  const std::pair<const char*, std::int32_t> cases[] = {
      {"28", 28}, {"  -5x", -5}, {"+3", 3},         {"", 0},
      {"ABC", 0}, {"1.9", 1},    {"4294967297", 1}, {"2147483648", -2147483647 - 1},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(zef::read_integer(text), value) << text;
  // Without digits the scan gives no value, which a caller can tell from a real 0, while
  // read_integer gives 0 for such text.
  EXPECT_FALSE(zef::scan_decimal_integer("-").has_value());
  EXPECT_FALSE(zef::scan_decimal_integer("  X").has_value());
}

// The fraction word is the signed fraction times 65535.0, truncated toward zero. For -3.75 that is
// -49151, whose low 16 bits are 0x4001, next to the integer part -3 as 0xFFFD.
TEST(Numbers, WordsKeepTheLow16BitsOfTheTruncatedValue) {
  struct Case {
    double value;
    std::uint16_t integer_part;
    std::uint16_t fraction;
  };
  // A double as large as 1e20 is a multiple of 65536, so zero really is its low word. Infinity
  // gives zero for both words.
  const Case cases[] = {
      {2.5, 0x0002, 0x7FFF},
      {1.25, 0x0001, 0x3FFF},
      {-3.75, 0xFFFD, 0x4001},
      {40000.5, 0x9C40, 0x7FFF},
      {-0.5, 0x0000, 0x8001},
      {70000, 0x1170, 0},
      {-1, 0xFFFF, 0},
      {1.9, 0x0001, 0xE665},
      {-1.9, 0xFFFF, 0x199B},
      {1e20, 0x0000, 0},
      {65536.0 * 65536 * 65536 * 3 + 5, 0x0005, 0},
      {-1e300, 0x0000, 0},
      {std::numeric_limits<double>::infinity(), 0, 0},
      {-std::numeric_limits<double>::infinity(), 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zef::integer_part_word(c.value), c.integer_part) << c.value;
    EXPECT_EQ(zef::fraction_word(c.value), c.fraction) << c.value;
  }
}

}  // namespace
