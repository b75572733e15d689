// The SymbolTable: every name a script can use as a variable.
//
// It holds, in order of addition, the simulator's built-in variables, the
// letter variables A..Z, and the names that EQU statements add. A name is
// found by its first entry: a later entry of the same name (an EQU that
// repeats a name) is stored but never found. Indexes map each name to its
// first entry, giving the same result as a search from index 0: one for the
// built-in entries, made when the program is compiled, and a NameIndex for
// the names added while it runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/builtin_symbols.h"
#include "compiler/name_index.h"

namespace zef {

// Reaching this many entries ends the run.
inline constexpr std::size_t kMaxSymbols = 1000;

// The letter variables A..Z: 1040 for A, then every second value up to 1090.
constexpr std::uint16_t letter_variable_value(char letter) {
  return static_cast<std::uint16_t>(1040 + 2 * (letter - 'A'));
}

// What an EQU line defines.
struct Equate {
  std::string_view name;
  std::uint16_t value;
};

// Reads the operand text of `EQU name value` as a formatted scan of a word
// and a decimal integer: the name is the first run of non-white characters,
// the value keeps its low 16 bits. Nothing for a missing name or value, or a
// value whose low 16 bits are 0xFFFF.
std::optional<Equate> read_equate(std::string_view operand_text);
// The name an EQU operand text gives: its first run of non-white characters
// (a view into `operand_text`; the value's text follows it).
std::string_view equ_name(std::string_view operand_text);

class SymbolTable {
 public:
  // A table holding the built-in entries (nothing to build: their index is
  // part of the program).
  SymbolTable();

  // The value of the first entry named `name`, if there is one.
  std::optional<std::uint16_t> lookup(std::string_view name) const;
  // The value of the first entry named `name`; "Unknown Variable" if none.
  std::uint16_t find_symbol(std::string_view name) const;
  // Every name in the table once, in order of addition.
  template <typename Visit>
  void for_each_name(Visit visit) const {
    for (const BuiltinSymbol& symbol : kBuiltinSymbols) visit(symbol.name);
    for (std::size_t i = 0; i < added_.size(); ++i) visit(added_.name(i));
  }
  // Every entry added to the built-in ones that is in force, with its value,
  // in order of addition: the letter variables, then the script's EQU names.
  template <typename Visit>
  void for_each_added(Visit visit) const {
    for (std::size_t i = 0; i < added_values_.size(); ++i) visit(added_.name(i), added_values_[i]);
  }
  // Appends an entry, even when the name is already in the table.
  void add_symbol(std::string_view name, std::uint16_t value);
  // Appends A..Z with the values 1040, 1042, ... 1090.
  void add_letter_variables();
  // EQU name value: adds the equate; "Bad Equate" when there is none.
  void compile_equ(std::string_view operand_text);

  std::size_t symbol_count() const { return count_; }

 private:
  std::size_t count_ = kBuiltinSymbols.size();
  // The letter variables and the EQU names that are not in the table yet,
  // in order of addition, with their values.
  NameIndex added_;
  std::vector<std::uint16_t> added_values_;
};

}  // namespace zef
