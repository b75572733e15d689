#include "compiler/assignment.h"

#include <array>
#include <optional>
#include <string>

#include "compiler/compile_error.h"

namespace zef {

namespace {

// What each byte of an expression is: an operator (its code, 1..7), a
// character of an operand name (printable ASCII but the blank), or a byte
// that is dropped without ending the name.
constexpr std::uint8_t kDroppedByte = 0;
constexpr std::uint8_t kNameByte = 8;

constexpr std::array<std::uint8_t, 256> make_byte_kinds() {
  std::array<std::uint8_t, 256> kinds{};
  for (std::size_t byte = 33; byte < 128; ++byte) kinds[byte] = kNameByte;
  for (std::size_t i = 0; i < kOperators.size(); ++i) {
    kinds[static_cast<unsigned char>(kOperators[i])] = static_cast<std::uint8_t>(i + 1);
  }
  return kinds;
}
constexpr std::array<std::uint8_t, 256> kByteKinds = make_byte_kinds();
static_assert(kOperators.size() < kNameByte);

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
  if (!value) compile_error(ErrorKind::kUnknownVariable, "Unknown Variable", culprit, name);
  return *value;
}

}  // namespace

void compile_assignment(std::string_view target, std::string_view operand_text,
                        OutputRecords& record, const SymbolTable& symbols) {
  record.emit_word(kAssignmentType);
  record.emit_word(0);  // next field, filled in when the record is finished
  record.emit_word(find_operand(target, target, symbols));

  // An operand name is every name byte up to the next operator; blanks and
  // other bytes inside it are dropped. Mostly there are none, and the name
  // is that part of the line; else it is gathered without them.
  std::string_view rest = operand_text.substr(2);  // after ":="
  std::string gathered;
  std::size_t i = 0;
  for (;;) {
    std::size_t start = i;
    bool only_name_bytes = true;
    std::uint8_t kind = kDroppedByte;
    for (; i < rest.size(); ++i) {
      kind = kByteKinds[static_cast<unsigned char>(rest[i])];
      if (kind == kNameByte) continue;
      if (kind != kDroppedByte) break;  // an operator
      only_name_bytes = false;
    }
    std::string_view name = rest.substr(start, i - start);
    if (!only_name_bytes) {
      gathered.clear();
      for (char c : name) {
        if (kByteKinds[static_cast<unsigned char>(c)] == kNameByte) gathered.push_back(c);
      }
      name = gathered;
    }
    std::optional<std::uint16_t> value = symbols.lookup(name);
    if (!value) {
      compile_error(ErrorKind::kUnknownVariable, "Unknown Variable",
                    trim_blanks(rest.substr(start, i - start)), name);
    }
    record.emit_word(*value);
    if (i == rest.size()) break;
    record.emit_word(kind);  // the operator's code
    ++i;
  }
  record.emit_word(0);
}

}  // namespace zef
