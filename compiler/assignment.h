// Assignment statements.
//
//   target := a op b op c ...
//
// The record: type 19, next field, the target's value, the first operand's
// value, then for each further operand its operator code and value, then 0.
// Operands are variable names only, joined left to right without precedence.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "compiler/records.h"
#include "compiler/symbols.h"

namespace zef {

// The operators, by code: '+' is 1, '-' 2, '*' 3, '/' 4, '&' 5, '|' 6, '^' 7.
inline constexpr std::string_view kOperators = "+-*/&|^";

// What each byte of an expression is: an operator (its code, 1..7), a
// character of an operand name (printable ASCII but the blank), or a byte
// that is dropped without ending the name.
inline constexpr std::uint8_t kDroppedByte = 0;
inline constexpr std::uint8_t kNameByte = 8;
static_assert(kOperators.size() < kNameByte);

constexpr std::array<std::uint8_t, 256> make_expression_byte_kinds() {
  std::array<std::uint8_t, 256> kinds{};
  for (std::size_t byte = 33; byte < 128; ++byte) kinds[byte] = kNameByte;
  for (std::size_t i = 0; i < kOperators.size(); ++i) {
    kinds[static_cast<unsigned char>(kOperators[i])] = static_cast<std::uint8_t>(i + 1);
  }
  return kinds;
}
inline constexpr std::array<std::uint8_t, 256> kExpressionByteKinds = make_expression_byte_kinds();

// One operand of an assignment's expression, as the compiler reads it.
struct AssignmentOperand {
  // The name looked up: the operand's name bytes, the dropped ones left out.
  std::string_view name;
  // The part of the line it was read from, blanks around it left out (an
  // empty operand: its place).
  std::string_view written;
  // The code of the operator after it; 0 after the last operand.
  std::uint8_t operator_code = 0;
};

// The one reader of expressions: calls visit(const AssignmentOperand&) for
// each operand of `operand_text` (which begins with ":="), left to right.
// An operand's name is every name byte up to the next operator; blanks and
// other bytes inside it are dropped. Mostly there are none, and the name is
// that part of the line; else it is gathered without them.
template <typename Visit>
void read_assignment_operands(std::string_view operand_text, Visit visit) {
  std::string_view rest = operand_text.substr(2);  // after ":="
  std::string gathered;
  std::size_t i = 0;
  for (;;) {
    std::size_t start = i;
    bool only_name_bytes = true;
    std::uint8_t kind = kDroppedByte;
    for (; i < rest.size(); ++i) {
      kind = kExpressionByteKinds[static_cast<unsigned char>(rest[i])];
      if (kind == kNameByte) continue;
      if (kind != kDroppedByte) break;  // an operator
      only_name_bytes = false;
    }
    std::string_view part = rest.substr(start, i - start);
    std::string_view name = part;
    if (!only_name_bytes) {
      gathered.clear();
      for (char c : part) {
        if (kExpressionByteKinds[static_cast<unsigned char>(c)] == kNameByte) gathered.push_back(c);
      }
      name = gathered;
    }
    std::size_t first = part.find_first_not_of(' ');
    std::string_view written = first == std::string_view::npos
                                   ? part.substr(part.size())
                                   : part.substr(first, part.find_last_not_of(' ') - first + 1);
    const bool last = i == rest.size();
    visit(AssignmentOperand{name, written, last ? std::uint8_t{0} : kind});
    if (last) break;
    ++i;
  }
}

// `target` is the line's first word; `operand_text` begins with ":=".
void compile_assignment(std::string_view target, std::string_view operand_text,
                        OutputRecords& record, const SymbolTable& symbols);

}  // namespace zef
