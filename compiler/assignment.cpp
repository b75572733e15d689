#include "compiler/assignment.h"

#include <array>
#include <string>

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

}  // namespace

void compile_assignment(std::string_view target, std::string_view operand_text,
                        OutputRecords& record, const SymbolTable& symbols) {
  record.emit_word(kAssignmentType);
  record.emit_word(0);  // next field, filled in when the record is finished
  record.emit_word(symbols.find_symbol(target));

  // An operand name is every printable ASCII character up to the next
  // operator; blanks and other bytes inside it are dropped. The name is never
  // longer than the text it comes from.
  std::string_view rest = operand_text.substr(2);  // after ":="
  std::string name(rest.size(), '\0');
  std::size_t i = 0;
  for (;;) {
    std::size_t length = 0;
    std::uint8_t code = 0;
    for (; i < rest.size(); ++i) {
      auto byte = static_cast<unsigned char>(rest[i]);
      code = kOperatorCodes[byte];
      if (code != 0) break;
      if (byte > 32 && byte < 128) name[length++] = rest[i];
    }
    record.emit_word(symbols.find_symbol(std::string_view(name).substr(0, length)));
    if (i == rest.size()) break;
    record.emit_word(code);
    ++i;
  }
  record.emit_word(0);
}

}  // namespace zef
