#include "compiler/symbols.h"

#include "common/fatal_error.h"
#include "compiler/builtin_symbols.h"
#include "compiler/compile_error.h"
#include "compiler/numbers.h"

namespace zef {

SymbolTable::SymbolTable() {
  first_value_.reserve(kMaxSymbols);
  for (const BuiltinSymbol& symbol : kBuiltinSymbols) add_symbol(symbol.name, symbol.value);
}

std::optional<std::uint16_t> SymbolTable::lookup(std::string_view name) const {
  auto found = first_value_.find(name);
  if (found == first_value_.end()) return std::nullopt;
  return found->second;
}

std::uint16_t SymbolTable::find_symbol(std::string_view name) const {
  std::optional<std::uint16_t> value = lookup(name);
  if (!value) common::fatal_error("Unknown Variable");
  return *value;
}

void SymbolTable::add_symbol(std::string_view name, std::uint16_t value) {
  // emplace keeps an existing entry: the first entry of a name stays in force.
  first_value_.emplace(std::string(name), value);
  ++count_;
}

void SymbolTable::add_letter_variables() {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    add_symbol(std::string_view(&letter, 1), letter_variable_value(letter));
  }
}

std::string_view equ_name(std::string_view operand_text) {
  std::size_t start = 0;
  while (start < operand_text.size() && is_c_space(operand_text[start])) ++start;
  std::size_t end = start;
  while (end < operand_text.size() && !is_c_space(operand_text[end])) ++end;
  return operand_text.substr(start, end - start);
}

std::optional<Equate> read_equate(std::string_view operand_text) {
  std::string_view name = equ_name(operand_text);
  auto end = static_cast<std::size_t>(name.data() + name.size() - operand_text.data());

  // The value -1 stands for "no number", so a number whose low 16 bits are
  // 0xFFFF is refused like a missing one.
  std::optional<std::int32_t> value = scan_decimal_integer(operand_text.substr(end));
  auto low_bits = static_cast<std::uint16_t>(value.value_or(-1));
  if (name.empty() || low_bits == 0xFFFF) return std::nullopt;
  return Equate{name, low_bits};
}

// EQU name value
void SymbolTable::compile_equ(std::string_view operand_text) {
  std::optional<Equate> equate = read_equate(operand_text);
  if (!equate) compile_error("Bad Equate", operand_text, equ_name(operand_text));
  add_symbol(equate->name, equate->value);
}

}  // namespace zef
