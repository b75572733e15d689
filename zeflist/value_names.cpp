#include "zeflist/value_names.h"

#include <optional>
#include <string_view>
#include <utility>

#include "compiler/builtin_symbols.h"
#include "compiler/conditions.h"
#include "compiler/statements.h"
#include "zeflist/listing_error.h"

namespace zeflist {

namespace {

// ZEF's EQU refuses every value whose low 16 bits are all ones.
constexpr std::uint16_t kNoEquateValue = 0xFFFF;

// Generated names begin with a letter, so that none reads as a number; the
// characters after it are letters or digits.
constexpr std::string_view kFirstCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view kLaterCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// The name number `serial` of the sequence A..Z, AA..AZ, A0..A9, BA .. Z9,
// AAA ...: every name of one length before the longer ones.
std::string short_name(std::size_t serial) {
  std::size_t length = 1;
  std::size_t names_of_length = kFirstCharacters.size();
  while (serial >= names_of_length) {
    serial -= names_of_length;
    names_of_length *= kLaterCharacters.size();
    ++length;
  }
  std::string name(length, ' ');
  for (std::size_t i = length - 1; i > 0; --i) {
    name[i] = kLaterCharacters[serial % kLaterCharacters.size()];
    serial /= kLaterCharacters.size();
  }
  name[0] = kFirstCharacters[serial];
  return name;
}

// Names of one character that every place of a variable takes: no letter
// (A..Z are the letter variables, and the reader upper-cases a..z), no
// operator, nothing that ends a name or a first word (, ) ( : ") or starts a
// comment (;). ("_" alone is no alias: those are "_" and a number.)
constexpr std::string_view kOneCharacterNames = "0123456789@#$!?.'`~[]{}=<>%\\_";

std::string alias_name(std::size_t serial) {
  std::string name = "_";
  name += std::to_string(serial);
  return name;
}

}  // namespace

ValueNames::ValueNames(std::set<std::uint16_t> one_character,
                       std::map<std::uint16_t, std::string> author)
    : author_(std::move(author)), one_character_(std::move(one_character)) {
  symbols_.add_letter_variables();
  // Candidates in SymbolTable order; a name is found by its first entry only.
  std::vector<std::pair<std::string, std::uint16_t>> entries;
  for (const zef::BuiltinSymbol& symbol : zef::kBuiltinSymbols) {
    entries.emplace_back(std::string(symbol.name), symbol.value);
  }
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    entries.emplace_back(std::string(1, letter), zef::letter_variable_value(letter));
  }
  for (const auto& [name, value] : entries) {
    if (!taken_.insert(name).second || !finds(name, value)) continue;
    auto [known, added] = names_.emplace(value, name);
    if (!added && name.size() < known->second.size()) known->second = name;
  }
  // A variable named like a keyword or a condition would compile, but read
  // as something else.
  for (const zef::Command& command : zef::kCommandTable) taken_.emplace(command.keyword);
  for (const zef::Condition& condition : zef::kConditionTable) taken_.emplace(condition.keyword);
  // The script's names come before the built-in ones: they are given when
  // first used.
  for (const auto& [value, name] : author_) {
    names_.erase(value);
    author_names_.insert(name);
  }
}

bool ValueNames::is_free(const std::string& name) const {
  return !taken_.contains(name) && !author_names_.contains(name);
}

const std::string& ValueNames::add_author_equate(std::uint16_t value, std::uint32_t offset) {
  const std::string& name = author_.at(value);
  if (taken_.contains(name)) cannot_reproduce("Script name " + name + " cannot be used", offset);
  std::string line = "EQU " + name + " " + std::to_string(value);
  add_equate(name, value, offset, line);
  author_equates_.push_back(line);
  return names_.emplace(value, name).first->second;
}

bool ValueNames::has_room_for_equate() const {
  // ZEF stops once its SymbolTable holds kMaxSymbols entries after a line.
  return symbols_.symbol_count() + 1 < zef::kMaxSymbols;
}

bool ValueNames::finds(const std::string& name, std::uint16_t value) const {
  return symbols_.lookup(name) == value;
}

std::string ValueNames::next_generated_name(bool one_character) {
  while (one_character && one_character_serial_ < kOneCharacterNames.size()) {
    std::string name(1, kOneCharacterNames[one_character_serial_++]);
    if (is_free(name)) return name;
  }
  for (;;) {
    std::string name = short_name(generated_serial_++);
    if (is_free(name)) return name;
  }
}

void ValueNames::add_equate(const std::string& name, std::uint16_t value, std::uint32_t offset,
                            const std::string& line) {
  // The line must define exactly this name and value when ZEF reads it.
  std::optional<zef::Equate> equate = zef::read_equate(std::string_view(line).substr(4));
  if (!equate || equate->name != name || equate->value != value) {
    cannot_reproduce("Bad generated equate", offset);
  }
  symbols_.add_symbol(equate->name, equate->value);
  if (!taken_.insert(name).second || !finds(name, value)) {
    cannot_reproduce("Bad generated equate", offset);
  }
}

const std::string& ValueNames::name_of(std::uint16_t value, std::uint32_t offset) {
  auto known = names_.find(value);
  if (known != names_.end()) return known->second;
  if (author_.contains(value)) return add_author_equate(value, offset);
  if (value == kNoEquateValue) refuse("Variable 65535 has no name", offset);
  // Each value without a name took an EQU of the script's own: more of them
  // than the SymbolTable holds cannot come from any script. (Once aliases
  // have taken room, that is the lister's shortcoming; see add_alias.)
  if (!has_room_for_equate()) {
    if (alias_equates_.empty()) refuse("Too many equates needed", offset);
    cannot_reproduce("Too many equates needed", offset);
  }
  std::string name = next_generated_name(one_character_.contains(value));
  std::string line = "EQU " + name + " " + std::to_string(value);
  add_equate(name, value, offset, line);
  value_equates_.push_back(line);
  generated_.insert(value);
  return names_.emplace(value, name).first->second;
}

const std::string* ValueNames::alias_of(std::uint16_t value) const {
  auto known = aliases_.find(value);
  return known == aliases_.end() ? nullptr : &known->second;
}

std::size_t ValueNames::next_alias_length() const {
  return alias_name(next_alias_serial()).size();
}

std::size_t ValueNames::next_alias_serial() const {
  std::size_t serial = alias_serial_;
  while (!is_free(alias_name(serial))) ++serial;
  return serial;
}

const std::string& ValueNames::add_alias(std::uint16_t value, std::uint32_t offset) {
  // A script can have filled the SymbolTable with names this listing needs
  // too, and still have fitted its lines with names shorter than the
  // listing's: then no alias is left to give, a shortcoming of the lister.
  if (!has_room_for_equate()) cannot_reproduce("Too many equates needed", offset);
  alias_serial_ = next_alias_serial();
  std::string name = alias_name(alias_serial_++);
  std::string line = "EQU " + name + " " + std::to_string(value) + " ; " + name_of(value, offset);
  add_equate(name, value, offset, line);
  alias_equates_.push_back(line);
  return aliases_.emplace(value, name).first->second;
}

}  // namespace zeflist
