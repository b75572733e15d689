// Files at the compiler's limits list, and their listings stay within them:
// the listing of a file with the most equates, label references or nested
// IF blocks a script can have still compiles, and so does the longest file.
// (One past each limit is refused: see the malformed-file table.)
#include <gtest/gtest.h>

#include <string>

#include "compiler/labels.h"
#include "compiler/records.h"
#include "tests/support/run_program.h"
#include "tests/zeflist/zeflist_helpers.h"

namespace {

using zeflist_test::expect_round_trip;

TEST(ZeflistLimits, MostValuesThatNeedAnEquate) {
  std::string script;
  for (int i = 0; i < 738; ++i)
    script += "EQU N" + std::to_string(i) + " " + std::to_string(0x2000 + i) + "\n";
  for (int i = 0; i < 738; ++i) script += "SETVAR(N" + std::to_string(i) + ",0)\n";
  expect_round_trip(script, "738 equates");
}

TEST(ZeflistLimits, MostLabelReferences) {
  std::string script = "START:\n";
  for (std::size_t i = 0; i + 1 < zef::kMaxLabelReferences; ++i) script += "GOSUB START\n";
  expect_round_trip(script, "3999 references");
}

TEST(ZeflistLimits, EightNestedBlocksEndingTogether) {
  std::string script;
  for (int i = 0; i < 8; ++i) script += "IF GEARUP()\n";
  script += "RETURN\n";
  for (int i = 0; i < 8; ++i) script += "ENDIF\n";
  script += "PRINT \"after\"\n";
  expect_round_trip(script, "8 nested blocks");
}

// 65535 bytes, the last 4 a GOTO to the label after it, at the highest offset.
TEST(ZeflistLimits, LongestFileWithALabelAtItsEnd) {
  std::string script;
  std::size_t length = 0;
  const std::string text(195, 't');
  while (length + 200 <= zef::kMaxScenarioLength - 4) {
    script += "PRINT \"" + text + "\"\n";
    length += 200;
  }
  std::size_t rest = zef::kMaxScenarioLength - 4 - length - 5;
  script += "PRINT \"" + std::string(rest, 'r') + "\"\nGOTO LAST\nLAST:\n";
  std::vector<std::uint8_t> bytes = expect_round_trip(script, "65535 bytes");
  EXPECT_EQ(bytes.size(), std::size_t{zef::kMaxScenarioLength});
}

// The benchmark's script at every limit at once: 3,999 labels and references,
// 738 equates (so the SymbolTable has no room for an alias), nested blocks
// around 47-operand assignments, 65,535 bytes. Its listing needs an equate
// for nearly every value, and the short generated names let each assignment
// fit on its line without aliases.
TEST(ZeflistLimits, MaximalBenchmarkScript) {
  std::string script = test_support::read_file(MAXIMAL_SCRIPT);
  std::vector<std::uint8_t> bytes = expect_round_trip(script, "the maximal script");
  EXPECT_EQ(bytes.size(), std::size_t{zef::kMaxScenarioLength});
  zeflist_test::Listed listed = zeflist_test::list(bytes);
  EXPECT_EQ(listed.listing.find("\nEQU _1 "), std::string::npos) << "an alias was needed";
}

// A script that fills the SymbolTable with 738 values of its own and fits a
// line only through names of one character leaves no room for the alias the
// listing's line would need: the values of that line get names of one
// character in the listing too.
TEST(ZeflistLimits, CrowdedTableGivesOneCharacterNames) {
  const std::string one_character = "0123456789@#$!?.'`~[]{}=<>%\\";
  std::string script;
  for (std::size_t i = 0; i < one_character.size(); ++i)
    script += "EQU " + one_character.substr(i, 1) + " " + std::to_string(20000 + i) + "\n";
  for (std::size_t i = one_character.size(); i < 738; ++i) {
    script += "EQU E" + std::to_string(i) + " " + std::to_string(30000 + i) + "\nSETVAR(E" +
              std::to_string(i) + ",0)\n";
  }
  std::string line = "A:=WEATHER_TURBULENCE";
  for (int i = 1; i < 10; ++i) line += "+WEATHER_TURBULENCE";
  for (char name : one_character) line += std::string("-") + name;
  ASSERT_LE(line.size(), 255u);
  std::vector<std::uint8_t> bytes = expect_round_trip(script + line + "\n", "a crowded table");

  zeflist_test::Listed listed = zeflist_test::list(bytes);
  EXPECT_NE(listed.listing.find("\nEQU 0 20000\n"), std::string::npos) << listed.listing;
  EXPECT_EQ(listed.listing.find("\nEQU _1 "), std::string::npos) << "an alias was given";
}

}  // namespace
