// The number forms: every word an operand letter can hold has a text that
// the compiler encodes back into it (checked here with the compiler itself,
// apart from the lister's own check), the words no text gives have none, and
// the text chosen is the readable one.
#include "zeflist/number_forms.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "compiler/operands.h"
#include "compiler/records.h"
#include "compiler/symbols.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes encode(zef::OperandSignature letter, const std::string& text) {
  static const zef::SymbolTable symbols;
  zef::OutputRecords record;
  record.start_record();
  zef::encode_operands("(" + text + ")", letter, record, symbols);
  return {record.record_bytes(), record.record_bytes() + record.record_length()};
}

Bytes word_bytes(std::uint32_t word) {
  return {static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8)};
}

Bytes pair_bytes(std::uint16_t fraction, std::uint16_t integer_part) {
  Bytes bytes = word_bytes(fraction);
  Bytes integer = word_bytes(integer_part);
  bytes.insert(bytes.end(), integer.begin(), integer.end());
  return bytes;
}

TEST(ZeflistNumberForms, EveryIntegerAndKeyWordEncodesBack) {
  for (std::uint32_t word = 0; word <= 0xFFFF; ++word) {
    auto w = static_cast<std::uint16_t>(word);
    std::optional<std::string> integer = zeflist::integer_text(w);
    std::optional<std::string> signed_integer = zeflist::signed_integer_text(w);
    std::optional<std::string> key = zeflist::key_text(w);
    ASSERT_TRUE(integer && signed_integer && key) << word;
    ASSERT_EQ(encode("X", *integer), word_bytes(word)) << *integer;
    ASSERT_EQ(encode("X", *signed_integer), word_bytes(word)) << *signed_integer;
    ASSERT_EQ(encode("C", *key), word_bytes(word)) << *key;
  }
}

// Every fraction word, with integer words that read as 0, as the most
// negative number or as -1 and 65535.
TEST(ZeflistNumberForms, EveryFractionEncodesBack) {
  for (std::uint16_t integer_part : {0, 0x8000, 0xFFFF}) {
    for (std::uint32_t fraction = 0; fraction <= 0xFFFF; ++fraction) {
      auto f = static_cast<std::uint16_t>(fraction);
      std::optional<std::string> text = zeflist::fraction_pair_text(f, integer_part);
      ASSERT_TRUE(text) << fraction << " " << integer_part;
      ASSERT_EQ(encode("F", *text), pair_bytes(f, integer_part)) << *text;
    }
  }
}

// The words the compiler writes for every frequency it takes have a text;
// all others have none.
TEST(ZeflistNumberForms, FrequenciesAreExactlyTheCompilersOwn) {
  std::set<std::uint16_t> written;
  for (int hundredths = 0; hundredths <= 9999; ++hundredths) {
    char text[16];
    std::snprintf(text, sizeof text, "%d.%02d", 100 + hundredths / 100, hundredths % 100);
    Bytes bytes = encode("R", text);
    written.insert(static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8));
  }
  for (std::uint32_t word = 0; word <= 0xFFFF; ++word) {
    auto w = static_cast<std::uint16_t>(word);
    std::optional<std::string> text = zeflist::frequency_text(w);
    ASSERT_EQ(text.has_value(), written.count(w) == 1) << word;
    if (text) {
      ASSERT_EQ(encode("R", *text), word_bytes(word)) << *text;
    }
  }
}

// Over every pattern of digits, minus and blank: a text exactly for the four
// bytes that some 16-bit number gives.
TEST(ZeflistNumberForms, AsciiDigitsAreExactlyTheCompilersOwn) {
  // Kept as strings: g++ 12 at -O3 warns falsely on comparing byte vectors.
  std::set<std::string> written;
  for (int value = -32768; value <= 32767; ++value) {
    const Bytes bytes = encode("x", std::to_string(value));
    written.emplace(bytes.begin(), bytes.end());
  }
  const std::string alphabet = "0123456789- ";
  std::array<std::uint8_t, 4> digits{};
  std::size_t patterns = 1;
  for (int i = 0; i < 4; ++i) patterns *= alphabet.size();
  for (std::size_t n = 0; n < patterns; ++n) {
    std::size_t rest = n;
    for (std::uint8_t& digit : digits) {
      digit = static_cast<std::uint8_t>(alphabet[rest % alphabet.size()]);
      rest /= alphabet.size();
    }
    Bytes bytes(digits.begin(), digits.end());
    std::optional<std::string> text = zeflist::ascii_digits_text(digits);
    ASSERT_EQ(text.has_value(), written.count(std::string(bytes.begin(), bytes.end())) == 1)
        << std::string(bytes.begin(), bytes.end());
    if (text) {
      ASSERT_EQ(encode("x", *text), bytes) << *text;
    }
  }
}

struct PairCase {
  std::uint16_t fraction;
  std::uint16_t integer_part;
  const char* text;
};

TEST(ZeflistNumberForms, FractionPairsReadAsTheyWereMeant) {
  const PairCase cases[] = {
      {0x7FFF, 2, "2.5"}, {0x3FFF, 1, "1.25"},     {0x4001, 0xFFFD, "-3.75"},   {0, 100, "100"},
      {0, 0xFFFD, "-3"},  {0, 0x8000, "32768"},    {0x7FFF, 0x9C40, "40000.5"}, {0x8001, 0, "-0.5"},
      {1, 0, "0.00002"},  {0xFFFF, 0, "-0.00002"}, {0xFFFF, 5, "-65531.00002"}, {0, 0, "0"},
  };
  for (const PairCase& c : cases) {
    EXPECT_EQ(zeflist::fraction_pair_text(c.fraction, c.integer_part), c.text)
        << c.fraction << " " << c.integer_part;
  }
}

TEST(ZeflistNumberForms, OtherLettersReadAsTheyWereMeant) {
  EXPECT_EQ(zeflist::integer_text(0xFFFF), "65535");
  const std::pair<std::uint16_t, const char*> signed_words[] = {
      {0xFFF6, "-10"}, {0xFFFF, "-1"}, {0x8000, "-32768"}, {0x7FFF, "32767"}, {0, "0"}};
  for (const auto& [word, text] : signed_words) EXPECT_EQ(zeflist::signed_integer_text(word), text);
  EXPECT_EQ(zeflist::frequency_text(0x1390), "113.90");
  EXPECT_EQ(zeflist::frequency_text(0x0800), "108.00");
  EXPECT_EQ(zeflist::frequency_text(0x9999), "199.99");

  const std::pair<const char*, const char*> digits[] = {
      {"0350", "350"}, {"0000", "0"}, {"00-5", "-5"}, {"0-50", "-50"}, {"-327", "-327"}};
  for (const auto& [bytes, text] : digits) {
    std::array<std::uint8_t, 4> word{};
    std::copy(bytes, bytes + 4, word.begin());
    EXPECT_EQ(zeflist::ascii_digits_text(word), text) << bytes;
  }

  // A key where the first place of its character in the ScanCodeTable is the
  // word; the fillers, later duplicates and codes past the table are numbers.
  const std::pair<std::uint16_t, const char*> keys[] = {
      {30, "\"A\""}, {2, "\"1\""}, {1, "\".\""}, {57, "\" \""}, {43, "\"\\\""}, {51, "\",\""},
      {52, "52"},    {0, "0"},     {56, "56"},   {59, "59"},    {200, "200"}};
  for (const auto& [word, text] : keys) EXPECT_EQ(zeflist::key_text(word), text) << word;
}

}  // namespace
