#include "compiler/assignment.h"

#include <array>
#include <string>

#include "compiler/compile_error.h"

namespace zef {

namespace {

// The operator code of each byte, 0 for a byte that is no operator.
constexpr std::array<std::uint8_t, 256> make_operator_codes() {
  std::array<std::uint8_t, 256> codes{};
  for (std::size_t i = 0; i < kOperators.size(); ++i) {
    codes[static_cast<unsigned char>(kOperators[i])] = static_cast<std::uint8_t>(i + 1);
  }
  return codes;
}
constexpr std::array<std::uint8_t, 256> kOperatorCodes = make_operator_codes();

// The part of the line an operand was read from, blanks around it left out
// (an empty operand: its place).
std::string_view trim_blanks(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return text.substr(text.size());
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::uint16_t find_operand(std::string_view name, std::string_view culprit,
                           const SymbolTable& symbols) {
  std::optional<std::uint16_t> value = symbols.lookup(name);
  if (!value) compile_error("Unknown Variable", culprit, name);
  return *value;
}

}  // namespace

void compile_assignment(std::string_view target, std::string_view operand_text,
                        OutputRecords& record, const SymbolTable& symbols) {
  record.emit_word(kAssignmentType);
  record.emit_word(0);  // next field, filled in when the record is finished
  record.emit_word(find_operand(target, target, symbols));

  // An operand name is every printable ASCII character up to the next
  // operator; blanks and other bytes inside it are dropped. The name is never
  // longer than the text it comes from.
  std::string_view rest = operand_text.substr(2);  // after ":="
  std::string name(rest.size(), '\0');
  std::size_t i = 0;
  for (;;) {
    std::size_t start = i;
    std::size_t length = 0;
    std::uint8_t code = 0;
    for (; i < rest.size(); ++i) {
      auto byte = static_cast<unsigned char>(rest[i]);
      code = kOperatorCodes[byte];
      if (code != 0) break;
      if (byte > 32 && byte < 128) name[length++] = rest[i];
    }
    record.emit_word(find_operand(std::string_view(name).substr(0, length),
                                  trim_blanks(rest.substr(start, i - start)), symbols));
    if (i == rest.size()) break;
    record.emit_word(code);
    ++i;
  }
  record.emit_word(0);
}

}  // namespace zef
