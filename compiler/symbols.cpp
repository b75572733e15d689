#include "compiler/symbols.h"

#include <array>

#include "common/fatal_error.h"
#include "compiler/builtin_symbols.h"
#include "compiler/compile_error.h"
#include "compiler/numbers.h"

namespace zef {

namespace {

constexpr std::size_t kInitialSymbols = 64;

// The index of the built-in entries, made by the compiler: 512 slots for 235
// names, so a lookup probes once or twice.
struct BuiltinIndex {
  std::array<NameSlot, 512> slots{};
};

constexpr BuiltinIndex make_builtin_index() {
  BuiltinIndex index;
  constexpr std::size_t mask = index.slots.size() - 1;
  static_assert(2 * kBuiltinSymbols.size() <= index.slots.size());
  for (std::size_t entry = 0; entry < kBuiltinSymbols.size(); ++entry) {
    std::uint64_t hash = hash_name(kBuiltinSymbols[entry].name);
    std::size_t at = hash & mask;
    while (index.slots[at] != 0) at = (at + 1) & mask;
    index.slots[at] = make_name_slot(hash, entry);
  }
  return index;
}

constexpr BuiltinIndex kBuiltinIndex = make_builtin_index();

// The built-in entry named `name` (whose hash_name is `hash`), if any. The
// built-in names are unique, so it is the first one.
const BuiltinSymbol* find_builtin(std::string_view name, std::uint64_t hash) {
  constexpr std::size_t mask = kBuiltinIndex.slots.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    NameSlot slot = kBuiltinIndex.slots[at];
    if (slot == 0) return nullptr;
    const BuiltinSymbol& symbol = kBuiltinSymbols[slot_entry(slot)];
    if (slot_tag(slot) == name_tag(hash) && same_name(symbol.name, name)) return &symbol;
  }
}

}  // namespace

// Room for the letter variables and a few EQUs; the table grows as a script
// needs, so that a short script does not pay for the limit's tables.
SymbolTable::SymbolTable() : added_(kInitialSymbols) {
  added_values_.reserve(kInitialSymbols);
}

std::optional<std::uint16_t> SymbolTable::lookup(std::string_view name) const {
  std::uint64_t hash = hash_name(name);
  if (const BuiltinSymbol* builtin = find_builtin(name, hash)) return builtin->value;
  std::size_t entry = added_.find(name, hash);
  if (entry == NameIndex::kAbsent) return std::nullopt;
  return added_values_[entry];
}

std::uint16_t SymbolTable::find_symbol(std::string_view name) const {
  std::optional<std::uint16_t> value = lookup(name);
  if (!value) throw CompileError(ErrorKind::kUnknownVariable, "Unknown Variable");
  return *value;
}

void SymbolTable::add_symbol(std::string_view name, std::uint16_t value) {
  // A name already in the table keeps its first entry, which stays in force;
  // the new entry is only counted.
  if (!lookup(name)) {
    added_.add(name);
    added_values_.push_back(value);
  }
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
  if (!equate)
    compile_error(ErrorKind::kBadEquate, "Bad Equate", operand_text, equ_name(operand_text));
  add_symbol(equate->name, equate->value);
}

}  // namespace zef
