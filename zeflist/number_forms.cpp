#include "zeflist/number_forms.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/fatal_error.h"
#include "compiler/operands.h"
#include "compiler/records.h"
#include "compiler/symbols.h"

namespace zeflist {

namespace {

// encode_operands needs a SymbolTable; numbers never look into it.
const zef::SymbolTable& no_symbols() {
  static const zef::SymbolTable table;
  return table;
}

// True when ZEF encodes `text`, as the only operand of an operand list of
// signature `letter`, into exactly `expected`.
bool encodes_to(zef::OperandSignature letter, const std::string& text,
                const std::vector<std::uint8_t>& expected) {
  zef::OutputRecords record;
  record.start_record();
  std::string operand_text = "(" + text + ")";
  try {
    zef::encode_operands(operand_text, letter, record, no_symbols());
  } catch (const common::FatalError&) {
    return false;
  }
  return std::equal(expected.begin(), expected.end(), record.record_bytes(),
                    record.record_bytes() + record.record_length());
}

std::vector<std::uint8_t> word_bytes(std::uint16_t word) {
  return {static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8)};
}

std::optional<std::string> checked(zef::OperandSignature letter, std::string text,
                                   const std::vector<std::uint8_t>& expected) {
  if (!encodes_to(letter, text, expected)) return std::nullopt;
  return text;
}

bool is_digit(std::uint8_t c) {
  return c >= '0' && c <= '9';
}

constexpr std::int64_t kFractionScale = 65535;

// The shortest text `whole` "." digits whose fraction f makes ZEF's
// trunc(f * 65535.0) equal to `steps`: f lies in [steps, steps + 1) / 65535.
// The interval is wider than 1e-5, so five digits always hold a candidate;
// the candidates at its edges may fall out of it once rounded to a double,
// which the encoding check sees.
std::optional<std::string> shortest_fraction(const std::string& whole, std::int64_t steps,
                                             const std::vector<std::uint8_t>& expected) {
  std::int64_t scale = 1;
  for (int digits = 1; digits <= 12; ++digits) {
    scale *= 10;
    std::int64_t lowest = (steps * scale + kFractionScale - 1) / kFractionScale;
    std::int64_t highest = ((steps + 1) * scale - 1) / kFractionScale;
    for (std::int64_t m = lowest; m <= highest && m <= lowest + 2; ++m) {
      if (m % 10 == 0) continue;  // the same number with fewer digits
      std::string fraction = std::to_string(m);
      fraction.insert(0, static_cast<std::size_t>(digits) - fraction.size(), '0');
      if (encodes_to("F", whole + "." + fraction, expected)) return whole + "." + fraction;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> fraction_pair_text(std::uint16_t fraction, std::uint16_t integer_part) {
  std::vector<std::uint8_t> expected = word_bytes(fraction);
  std::vector<std::uint8_t> integer_bytes = word_bytes(integer_part);
  expected.insert(expected.end(), integer_bytes.begin(), integer_bytes.end());

  // A positive number gives a fraction word of 0..65534 and keeps the integer
  // word as it is. A negative one gives 0 or, as -k, 65536 - k for k in
  // 1..65534; its integer part is the integer word minus 65536 (0 stays 0).
  std::optional<std::string> positive;
  std::optional<std::string> negative;
  std::int64_t negative_whole = integer_part == 0 ? 0 : std::int64_t{integer_part} - 65536;
  if (fraction == 0) {
    positive = checked("F", std::to_string(integer_part), expected);
    if (integer_part != 0) negative = checked("F", std::to_string(negative_whole), expected);
  } else {
    if (fraction <= 65534)
      positive = shortest_fraction(std::to_string(integer_part), fraction, expected);
    if (fraction >= 2) {
      std::string whole = "-";
      whole += std::to_string(-negative_whole);
      negative = shortest_fraction(whole, 65536 - fraction, expected);
    }
  }
  if (!positive) return negative;
  if (!negative) return positive;
  if (positive->size() != negative->size()) {
    return positive->size() < negative->size() ? positive : negative;
  }
  return integer_part >= 0x8000 ? negative : positive;
}

std::optional<std::string> integer_text(std::uint16_t word) {
  return checked("X", std::to_string(word), word_bytes(word));
}

std::optional<std::string> signed_integer_text(std::uint16_t word) {
  if (word < 0x8000) return integer_text(word);
  std::optional<std::string> negative =
      checked("X", "-" + std::to_string(0x10000 - word), word_bytes(word));
  return negative ? negative : integer_text(word);
}

std::optional<std::string> frequency_text(std::uint16_t word) {
  std::array<int, 4> digits{word >> 12, word >> 8 & 15, word >> 4 & 15, word & 15};
  if (std::any_of(digits.begin(), digits.end(), [](int digit) { return digit > 9; })) {
    return std::nullopt;
  }
  std::string text = std::to_string(100 + digits[0] * 10 + digits[1]) + "." +
                     static_cast<char>('0' + digits[2]) + static_cast<char>('0' + digits[3]);
  return checked("R", text, word_bytes(word));
}

std::optional<std::string> ascii_digits_text(const std::array<std::uint8_t, 4>& digits) {
  // "%4d" of a signed 16-bit number, blanks as '0', cut to four characters:
  // "dddd" from 0..9999 (or a longer number cut short), "00-d", "0-dd" and
  // "-ddd" from negative numbers; their first digit is never 0.
  std::size_t minus = 4;
  for (std::size_t i = 0; i < 4; ++i) {
    if (digits[i] == '-') {
      minus = i;
      break;
    }
    if (!is_digit(digits[i])) return std::nullopt;
  }
  std::string text;
  if (minus == 4) {
    text = std::to_string(std::stoi(std::string(digits.begin(), digits.end())));
  } else {
    for (std::size_t i = 0; i < minus; ++i) {
      if (digits[i] != '0') return std::nullopt;  // only padding before the sign
    }
    if (minus == 3 || digits[minus + 1] == '0') return std::nullopt;
    text = "-";
    for (std::size_t i = minus + 1; i < 4; ++i) {
      if (!is_digit(digits[i])) return std::nullopt;
      text += static_cast<char>(digits[i]);
    }
  }
  return checked("x", text, {digits.begin(), digits.end()});
}

std::optional<std::string> key_text(std::uint16_t word) {
  if (word < zef::kScanCodeTable.size()) {
    char key = zef::kScanCodeTable[word];
    bool printable = key >= ' ' && key <= '~' && key != '"' && !(key >= 'a' && key <= 'z');
    auto first = std::find(zef::kScanCodeTable.begin(), zef::kScanCodeTable.end(), key);
    if (printable && first - zef::kScanCodeTable.begin() == word) {
      if (auto text = checked("C", std::string{'"', key, '"'}, word_bytes(word))) return text;
    }
  }
  return checked("C", std::to_string(word), word_bytes(word));
}

}  // namespace zeflist
