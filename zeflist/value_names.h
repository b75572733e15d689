// Names for variable values.
//
// A scenario file holds variables as 16-bit values only. The listing writes
// each value as the shortest SymbolTable name that has it (built-in names
// first, then the letters A..Z, as ZEF looks them up; on equal lengths the
// earlier entry), so that long assignments fit on a line. A value no name has
// gets a generated equate, written at the top of the listing: the shortest
// name still free, in the order AA..AZ, A0..A9, BA .. Z9, then three
// characters. A generated name is never a name of the SymbolTable, a keyword
// or an IF condition. The value 65535 can have no name at all: ZEF refuses
// it in an EQU.
//
// An assignment line that would not fit in 255 characters even so asks for
// short aliases ("_1", "_2", ...) of its longest names: equates too, used
// only on the lines that need them. Where a script filled the SymbolTable
// and leaves no room for them, the values of such a line get names of one
// character instead ("0" .. "9", "@" ...), as the script itself must have
// had.
//
// With the names of the script that made the file (`ZEFLIST --names`), a
// value the script named with an EQU prints as that name, before any other,
// and its EQU is written at the top too. Generated names and aliases keep
// clear of the script's names. A script's name that is a keyword or a
// condition cannot be used: the listing gives up on it.
//
// Every name is checked against the compiler's own SymbolTable, filled with
// the generated equates exactly as ZEF fills it, before it is used.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "compiler/symbols.h"

namespace zeflist {

class ValueNames {
 public:
  // `one_character` lists values whose generated names come first from the
  // names of one character (see kOneCharacterNames), for a file whose
  // SymbolTable leaves no room for the aliases its lines would need.
  // `author` holds the script's EQU names by value, for --names.
  explicit ValueNames(std::set<std::uint16_t> one_character = {},
                      std::map<std::uint16_t, std::string> author = {});

  // The name `value` prints as. `offset` is that of the record that uses it,
  // for the message when no name can be given.
  const std::string& name_of(std::uint16_t value, std::uint32_t offset);

  // The alias of `value`, or nullptr when it has none.
  const std::string* alias_of(std::uint16_t value) const;
  // The length of the alias that add_alias would give next.
  std::size_t next_alias_length() const;
  const std::string& add_alias(std::uint16_t value, std::uint32_t offset);
  // Whether the SymbolTable takes one more equate.
  bool has_room_for_equate() const;
  // Whether `value` has a generated name rather than a built-in or letter one.
  bool is_generated(std::uint16_t value) const { return generated_.contains(value); }

  // The EQU lines the listing must begin with: the generated names and the
  // aliases, each in the order they were given.
  const std::vector<std::string>& author_equates() const { return author_equates_; }
  const std::vector<std::string>& value_equates() const { return value_equates_; }
  const std::vector<std::string>& alias_equates() const { return alias_equates_; }

 private:
  std::string next_generated_name(bool one_character);
  // Whether a generated name or alias may be `name`.
  bool is_free(const std::string& name) const;
  std::size_t next_alias_serial() const;
  const std::string& add_author_equate(std::uint16_t value, std::uint32_t offset);
  // Adds the equate `name` `value` to the SymbolTable as ZEF compiles its
  // EQU line `line`.
  void add_equate(const std::string& name, std::uint16_t value, std::uint32_t offset,
                  const std::string& line);
  // Whether the compiler's lookup of `name` gives `value`.
  bool finds(const std::string& name, std::uint16_t value) const;

  zef::SymbolTable symbols_;
  std::unordered_set<std::string> taken_;  // names of the SymbolTable, keywords, conditions
  std::unordered_map<std::uint16_t, std::string> names_;
  std::unordered_map<std::uint16_t, std::string> aliases_;
  std::map<std::uint16_t, std::string> author_;
  std::unordered_set<std::string> author_names_;
  std::vector<std::string> author_equates_;
  std::vector<std::string> value_equates_;
  std::vector<std::string> alias_equates_;
  std::set<std::uint16_t> one_character_;
  std::set<std::uint16_t> generated_;
  std::size_t one_character_serial_ = 0;
  std::size_t generated_serial_ = 0;
  std::size_t alias_serial_ = 1;
};

}  // namespace zeflist
