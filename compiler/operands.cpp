#include "compiler/operands.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "compiler/compile_error.h"
#include "compiler/numbers.h"
#include "compiler/upper_case.h"

namespace zef {

namespace {

// V: the value of the variable named `written`, looked up in upper case (a
// name after an opening quote keeps the case it was written in).
void encode_variable(std::string_view written, OutputRecords& record, const SymbolTable& symbols) {
  std::string name = upper_case(written);
  std::optional<std::uint16_t> value = symbols.lookup(name);
  if (!value) compile_error(ErrorKind::kUnknownVariable, "Unknown Variable", written, name);
  record.emit_word(*value);
}

// S: everything between the next two double quotes.
void encode_string(std::string_view text, OutputRecords& record) {
  std::size_t open = text.find('"');
  if (open == std::string_view::npos)
    compile_error(ErrorKind::kBadString, "Bad string expected", text);
  std::size_t close = text.find('"', open + 1);
  if (close == std::string_view::npos)
    compile_error(ErrorKind::kBadString, "Bad string expected", text.substr(open));
  for (std::size_t i = open + 1; i < close; ++i)
    record.emit_byte(static_cast<std::uint8_t>(text[i]));
  record.emit_byte(0);
}

// C: "k" gives the first scan code whose key is k (else k's own code);
// anything else is read as an integer.
void encode_key(std::string_view text, OutputRecords& record) {
  std::uint16_t result = 0;
  if (!text.empty() && text[0] == '"') {
    // A quote at the very end makes the key the terminating zero.
    char key = upper_case(text.size() > 1 ? text[1] : '\0');
    result = static_cast<unsigned char>(key);
    for (std::size_t code = 0; code < kScanCodeTable.size(); ++code) {
      if (kScanCodeTable[code] == key) {
        result = static_cast<std::uint16_t>(code);
        break;
      }
    }
  } else {
    result = static_cast<std::uint16_t>(read_integer(text));
  }
  record.emit_word(result);
}

// The operand's own text: up to the comma or parenthesis that ends it.
std::string_view operand_extent(std::string_view text) {
  return text.substr(0, std::min(text.find_first_of(",)"), text.size()));
}

[[noreturn]] void bad_frequency(std::string_view text) {
  compile_error(ErrorKind::kBadFrequency, "Bad frequency", operand_extent(text));
}

// R: v - 100 rounded to two decimals as DD.DD, the four digits packed as the
// four hexadecimal digits of the word. A value with no such form is refused.
void encode_frequency(double value, std::string_view operand, OutputRecords& record) {
  double offset = value - 100.0;
  if (!std::isfinite(offset) || offset < 0) bad_frequency(operand);
  std::array<char, 16> text{'0'};  // room for a leading zero, then DD.DD
  auto [end, error] = std::to_chars(text.data() + 1, text.data() + text.size(), offset,
                                    std::chars_format::fixed, 2);
  const char* start = text.data() + 1;
  if (error == std::errc() && end - start == 4) --start;  // below 10: the leading zero
  if (error != std::errc() || end - start != 5 || start[2] != '.') {
    bad_frequency(operand);
  }
  auto digit = [&](int i) { return static_cast<std::uint16_t>(start[i] - '0'); };
  record.emit_word(
      static_cast<std::uint16_t>(digit(0) << 12 | digit(1) << 8 | digit(3) << 4 | digit(4)));
}

// x: "%4d" of the integer part, blanks of the first four characters as '0'.
void encode_ascii_digits(std::uint16_t integer_part, OutputRecords& record) {
  std::array<char, 8> text{};
  auto end =
      std::to_chars(text.data(), text.data() + text.size(), static_cast<std::int16_t>(integer_part))
          .ptr;
  auto length = static_cast<std::size_t>(end - text.data());
  std::size_t padding = length < 4 ? 4 - length : 0;
  for (std::size_t i = 0; i < 4; ++i) {
    record.emit_byte(static_cast<std::uint8_t>(i < padding ? '0' : text[i - padding]));
  }
}

void encode_number(char letter, std::string_view text, OutputRecords& record) {
  double value = read_decimal(text);
  std::uint16_t integer_part = integer_part_word(value);
  switch (letter) {
    case 'F':
      record.emit_word(fraction_word(value));
      record.emit_word(integer_part);
      break;
    case 'R':
      encode_frequency(value, text, record);
      break;
    case 'X':
      record.emit_word(integer_part);
      break;
    default:  // 'x', the last letter an OperandSignature can hold
      encode_ascii_digits(integer_part, record);
      break;
  }
}

}  // namespace

std::string_view variable_name(std::string_view text) {
  std::size_t end = 0;
  while (end < text.size()) {
    auto byte = static_cast<unsigned char>(text[end]);
    if (text[end] == ',' || text[end] == ')' || byte <= 32 || byte >= 128) break;
    ++end;
  }
  return text.substr(0, end);
}

void encode_operands(std::string_view operand_text, OperandSignature signature,
                     OutputRecords& record, const SymbolTable& symbols) {
  read_operand_list(operand_text, signature, [&](const OperandReading& reading) {
    std::string_view operand = reading.text;
    switch (reading.letter) {
      case 'V':
        encode_variable(reading.name, record, symbols);
        break;
      case 'S':
        encode_string(operand, record);
        break;
      case 'C':
        encode_key(operand, record);
        break;
      default:  // F R X x, the letters that read a decimal number
        encode_number(reading.letter, operand, record);
        break;
    }
  });
}

}  // namespace zef
