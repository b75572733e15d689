// The SymbolTable: built-in entries, letter variables and EQU.
#include "compiler/symbols.h"

#include <gtest/gtest.h>

#include "common/fatal_error.h"
#include "compiler/builtin_symbols.h"
#include "tests/compiler/compile_helpers.h"

namespace {

using zef_test::compile;
using zef_test::ScriptCase;

// The count is 235 built-in names plus the 26 letters. Letters are two apart from 0x0410, so M,
// twelve places after A, is 0x0410 + 24 = 0x0428.
TEST(Symbols, BuiltinEntriesAreFoundByTheirFirstEntry) {
  zef::SymbolTable table;
  table.add_letter_variables();
  EXPECT_EQ(table.symbol_count(), 261u);
  // Spot checks across the table, including the entries that share a value.
  const std::pair<const char*, std::uint16_t> expected[] = {
      {"REMAINDER", 0x0000},
      {"RESULT", 0x0000},
      {"ALTMSL", 0x0280},
      {"CFPD", 0x07B6},
      {"EFIS_ACTIVE_CYCL", 0x07B6},
      {"GEAR", 0x0D5A},
      {"FUELRF2", 0x0DFB},
      {"A", 0x0410},
      {"M", 0x0428},
      {"Z", 0x0442},
  };
  for (const auto& [name, value] : expected) EXPECT_EQ(table.find_symbol(name), value) << name;
  // Names match whole and in exact case. The table neither trims nor folds them, so "ALTMSL " with
  // its blank is unknown, and find_symbol reports that by throwing.
  for (const char* absent : {"", "AB", "altmsl", "ALTMSL "}) {
    EXPECT_THROW(table.find_symbol(absent), common::FatalError) << absent;
  }
}

// Every built-in entry through the index made when the program is compiled.
TEST(Symbols, EveryBuiltinEntryIsFound) {
  // The letter variables are not added here: built-in names must be found in a table that has just
  // been constructed. Unlike find_symbol, lookup gives an empty result for an unknown name.
  const zef::SymbolTable table;
  for (const zef::BuiltinSymbol& symbol : zef::kBuiltinSymbols) {
    // This also demands that no built-in name is another one plus X. Adding GEARX, for example,
    // would fail the test at GEAR although the lookup is right.
    EXPECT_EQ(table.lookup(symbol.name), symbol.value) << symbol.name;
    // One letter more or less is no built-in name.
    EXPECT_EQ(table.lookup(std::string(symbol.name) + "X"), std::nullopt) << symbol.name;
  }
}

// The length bounds are those of the present table, from TOD with 3 letters to WEATHER_TURBULENCE
// with 18, so a longer name needs a new bound. The minimum of 3 also keeps built-in names apart
// from the one-letter variables.
TEST(Symbols, BuiltinNamesAreUniqueAndUpperCase) {
  for (std::size_t i = 0; i < zef::kBuiltinSymbols.size(); ++i) {
    const auto& name = zef::kBuiltinSymbols[i].name;
    EXPECT_GE(name.size(), 3u);
    EXPECT_LE(name.size(), 18u);
    EXPECT_EQ(name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"), std::string::npos);
    // Comparing with earlier entries only covers each pair once and never compares a name with
    // itself.
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(name, zef::kBuiltinSymbols[j].name);
  }
}

// SETVAR(X,0) shows the value of X as its variable word.
const ScriptCase kEquateCases[] = {
    {"equ_value", "EQU SPEED 120\nSETVAR(SPEED,5)\n", "0A 00 08 00 78 00 05 00",
     "Compilation Successful"},
    {"equ_stops_at_non_digit", "EQU SPEED 12AB\nSETVAR(SPEED,0)\n", "0A 00 08 00 0C 00 00 00",
     "Compilation Successful"},
    {"equ_keeps_low_16_bits", "EQU SPEED 70000\nSETVAR(SPEED,0)\n", "0A 00 08 00 70 11 00 00",
     "Compilation Successful"},
    {"equ_negative", "EQU SPEED -2\nSETVAR(SPEED,0)\n", "0A 00 08 00 FE FF 00 00",
     "Compilation Successful"},
    {"equ_plus_sign_and_blanks", "EQU   SPEED   +7\nSETVAR(SPEED,0)\n", "0A 00 08 00 07 00 00 00",
     "Compilation Successful"},
    {"equ_of_builtin_never_found", "EQU ALTMSL 5\nSETVAR(ALTMSL,0)\n", "0A 00 08 00 80 02 00 00",
     "Compilation Successful"},
    {"first_equ_wins", "EQU SPEED 1\nEQU SPEED 2\nSETVAR(SPEED,0)\n", "0A 00 08 00 01 00 00 00",
     "Compilation Successful"},
    {"use_before_equ", "SETVAR(SPEED,5)\nEQU SPEED 1\n", "", "Unknown Variable"},
    {"long_equ_name",
     "EQU A_VERY_LONG_EQUATE_NAME_OF_MANY_LETTERS 9\n"
     "SETVAR(A_VERY_LONG_EQUATE_NAME_OF_MANY_LETTERS,0)\n",
     "0A 00 08 00 09 00 00 00", "Compilation Successful"},
    {"equ_without_value", "EQU SPEED\n", "", "Bad Equate"},
    {"equ_alone", "EQU\n", "", "Bad Equate"},
    {"equ_word_value", "EQU SPEED FAST\n", "", "Bad Equate"},
    {"equ_minus_one", "EQU SPEED -1\n", "", "Bad Equate"},
    {"equ_65535", "EQU SPEED 65535\n", "", "Bad Equate"},
    {"equ_sign_without_digits", "EQU SPEED -\n", "", "Bad Equate"},
};
// Values keep their low 16 bits, so 70000 becomes 0x1170. The word 0xFFFF is refused however it is
// written, as -1 or as 65535, while -2 passes as 0xFFFE. A second EQU of a name, or one of a
// built-in name, compiles without a message, but the earlier entry goes on being found.
SCRIPT_CASES(Equates, kEquateCases);

// These equates come on top of the built-in and letter entries, which do not use up the 738
// places.
TEST(Limits, SymbolTableHolds738Equates) {
  std::string script;
  // Each name carries its own number, so a lookup that lands on the wrong entry shows in the
  // bytes.
  for (int i = 0; i < 738; ++i)
    script += "EQU E" + std::to_string(i) + " " + std::to_string(i) + "\n";
  // E737 is the last one added. 737 is 0x02E1, stored as E1 02, which proves that the final place
  // is usable and not merely accepted.
  auto fits = compile(script + "SETVAR(E737,0)\n");
  EXPECT_EQ(fits.status, 0) << fits.last_line();
  EXPECT_EQ(fits.hex(), "0A 00 08 00 E1 02 00 00");

  // Duplicates take a place too.
  auto full = compile(script + "EQU E0 1\n");
  // The 739th equate is refused although its name is already in the table.
  EXPECT_EQ(full.last_line(), "Too many equates - Aborting!");
}

}  // namespace
