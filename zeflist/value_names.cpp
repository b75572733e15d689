#include "zeflist/value_names.h"

#include <array>
#include <cstdio>

#include "common/fatal_error.h"
#include "compiler/builtin_symbols.h"
#include "zeflist/listing_error.h"

namespace zeflist {

namespace {

// ZEF's EQU refuses every value whose low 16 bits are all ones.
constexpr std::uint16_t kNoEquateValue = 0xFFFF;

std::string generated_name(std::uint16_t value) {
  std::array<char, 8> name{};
  std::snprintf(name.data(), name.size(), "V%04X", static_cast<unsigned>(value));
  return name.data();
}

std::string alias_name(std::size_t serial) {
  return "_" + std::to_string(serial);
}

}  // namespace

ValueNames::ValueNames() {
  symbols_.add_letter_variables();
  // Candidates in SymbolTable order; a name is found by its first entry only.
  std::vector<std::pair<std::string, std::uint16_t>> entries;
  for (const zef::BuiltinSymbol& symbol : zef::kBuiltinSymbols) {
    entries.emplace_back(std::string(symbol.name), symbol.value);
  }
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    entries.emplace_back(std::string(1, letter),
                         static_cast<std::uint16_t>(1040 + 2 * (letter - 'A')));
  }
  for (const auto& [name, value] : entries) {
    if (!taken_.insert(name).second || !finds(name, value)) continue;
    auto [known, added] = names_.emplace(value, name);
    if (!added && name.size() < known->second.size()) known->second = name;
  }
}

bool ValueNames::finds(const std::string& name, std::uint16_t value) const {
  try {
    return symbols_.find_symbol(name) == value;
  } catch (const common::FatalError&) {
    return false;
  }
}

void ValueNames::add_equate(const std::string& name, std::uint16_t value, std::uint32_t offset,
                            const std::string& line) {
  // ZEF stops once its SymbolTable holds kMaxSymbols entries after a line.
  if (symbols_.symbol_count() + 1 >= zef::kMaxSymbols) refuse("Too many equates needed", offset);
  try {
    symbols_.compile_equ(line.substr(4));  // the operand text after "EQU "
  } catch (const common::FatalError&) {
    cannot_reproduce("Bad generated equate", offset);
  }
  if (!taken_.insert(name).second || !finds(name, value)) {
    cannot_reproduce("Bad generated equate", offset);
  }
}

const std::string& ValueNames::name_of(std::uint16_t value, std::uint32_t offset) {
  auto known = names_.find(value);
  if (known != names_.end()) return known->second;
  if (value == kNoEquateValue) refuse("Variable 65535 has no name", offset);
  std::string name = generated_name(value);
  std::string line = "EQU " + name + " " + std::to_string(value);
  add_equate(name, value, offset, line);
  value_equates_.emplace(value, line);
  return names_.emplace(value, name).first->second;
}

const std::string* ValueNames::alias_of(std::uint16_t value) const {
  auto known = aliases_.find(value);
  return known == aliases_.end() ? nullptr : &known->second;
}

std::size_t ValueNames::next_alias_length() const {
  return alias_name(alias_serial_).size();
}

const std::string& ValueNames::add_alias(std::uint16_t value, std::uint32_t offset) {
  std::string name = alias_name(alias_serial_++);
  std::string line = "EQU " + name + " " + std::to_string(value) + " ; " + name_of(value, offset);
  add_equate(name, value, offset, line);
  alias_equates_.push_back(line);
  return aliases_.emplace(value, name).first->second;
}

std::vector<std::string> ValueNames::value_equates() const {
  std::vector<std::string> lines;
  for (const auto& [value, line] : value_equates_) lines.push_back(line);
  return lines;
}

}  // namespace zeflist
