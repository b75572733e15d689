#include "compiler/assignment.h"

#include <string>

namespace zef {

void compile_assignment(std::string_view target, std::string_view operand_text,
                        OutputRecords& record, const SymbolTable& symbols) {
  record.emit_word(19);
  record.emit_word(0);  // next field, filled in when the record is finished
  record.emit_word(symbols.find_symbol(target));

  std::string_view rest = operand_text.substr(2);  // after ":="
  std::string name;
  for (;;) {
    // An operand name is every printable ASCII character up to the next
    // operator; blanks and other bytes inside it are dropped.
    name.clear();
    std::size_t i = 0;
    while (i < rest.size() && kOperators.find(rest[i]) == std::string_view::npos) {
      auto byte = static_cast<unsigned char>(rest[i]);
      if (byte > 32 && byte < 128) name.push_back(rest[i]);
      ++i;
    }
    record.emit_word(symbols.find_symbol(name));
    if (i == rest.size()) break;
    record.emit_word(static_cast<std::uint16_t>(kOperators.find(rest[i]) + 1));
    rest = rest.substr(i + 1);
  }
  record.emit_word(0);
}

}  // namespace zef
