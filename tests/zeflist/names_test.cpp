// ZEFLIST --names in process: the script's labels, EQU names and comments in the
// listing, and the fall-back to generated names with a note saying why.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/zeflist/zeflist_helpers.h"

namespace {

using zeflist_test::as_string;
using zeflist_test::compile;

constexpr const char* kNote = "; The script's names are not used: ";

// The listing is copied out even after a refusal, so a test can check that a refused file produced
// no output.
zeflist_test::Listed list_with_names(const std::vector<std::uint8_t>& bytes,
                                     const std::string& script) {
  zef::ByteSource source(script);
  std::ostringstream out;
  zeflist_test::Listed listed;
  listed.result = zeflist::list_bytes_with_names(bytes, source, out);
  listed.listing = out.str();
  return listed;
}

// The listing compiles back to `bytes`, shown as hex.
void expect_compiles_to(const std::string& listing, const std::vector<std::uint8_t>& bytes) {
  zeflist_test::Compiled again = compile(listing);
  ASSERT_EQ(again.status, 0) << listing;
  EXPECT_EQ(test_support::hex(as_string(again.bytes)), test_support::hex(as_string(bytes)));
}

TEST(ListingWithNames, TheTourKeepsItsLabelsAndEquNames) {
  const std::string tour = test_support::read_file(std::string(EXAMPLES_DIR) + "/tour.zef");
  zeflist_test::Compiled compiled = compile(tour);
  ASSERT_EQ(compiled.status, 0);

  zeflist_test::Listed listed = list_with_names(compiled.bytes, tour);
  ASSERT_EQ(listed.result.status, zeflist::ListStatus::kListed) << listed.result.message;
  expect_compiles_to(listed.listing, compiled.bytes);
  // Fragments that begin with a line feed match only at the start of a line, so START is found as
  // a label definition and not inside a GOTO. Those that join a comment to a dump also prove that
  // nothing stands between the two.
  for (const char* line :
       {"EQU SCORE 1076\n", "EQU FUEL 1064\n", "\nSTART:\n", "\nCRASHED:\n", "ONCRASH CRASHED\n",
        "GOSUB PENALTY\n", "SETVAR(SCORE,100)\n",
        // The author's comments, as written, above their statement's dump.
        "; ---- Set the scene ---------------------------------------------------\n"
        "; 0000  14 00 04 00\nNOMENU\n",
        "; Below 1000 ft the gear must be down and the speed sensible.\n"
        "; 012B  01 00 3B 01"}) {
    EXPECT_NE(listed.listing.find(line), std::string::npos) << line << listed.listing;
  }
  // No generated label, no IF block's own label, no note.
  EXPECT_EQ(listed.listing.find("\nL0"), std::string::npos) << listed.listing;
  EXPECT_EQ(listed.listing.find("IFLBL"), std::string::npos) << listed.listing;
  EXPECT_EQ(listed.listing.find(kNote), std::string::npos) << listed.listing;
}

// EQU lines, labels and ENDIF write no record, so a comment before them waits for the next
// statement that does. In the first three dumps the second word is the offset of the next record:
// SETVAR ends at 0x0008, IF at 0x0012 and WAIT at 0x001A, where GOTO takes the comment written
// before ENDIF.
TEST(ListingWithNames, PlacesEachCommentAtTheNextStatementThatWritesARecord) {
  const std::string script =
      "; Before the EQU line\n"
      "EQU SPEED 1100\n"
      "  ; Before the label\n"
      "BACK:\n"
      "SETVAR(SPEED,1)\n"
      "IF KEY(\"Q\")\n"
      "\t; Inside the block, after a tab\n"
      "WAIT(1)\n"
      "; A tab\tinside: not plain text, so as the compiler reads it\n"
      "ENDIF\n"
      "GOTO BACK\n"
      "; After the last record: left out\n";
  zeflist_test::Compiled compiled = compile(script);
  ASSERT_EQ(compiled.status, 0);
  zeflist_test::Listed listed = list_with_names(compiled.bytes, script);
  ASSERT_EQ(listed.result.status, zeflist::ListStatus::kListed) << listed.result.message;
  expect_compiles_to(listed.listing, compiled.bytes);
  // Cutting at the label leaves the header and equates out of the comparison but keeps the text up
  // to its end, so the exact match also proves that the script's last comment was dropped.
  std::size_t body = listed.listing.find("\nBACK:\n");
  ASSERT_NE(body, std::string::npos) << listed.listing;
  EXPECT_EQ(listed.listing.substr(body),
            "\nBACK:\n"
            "; Before the EQU line\n"
            "; Before the label\n"
            "; 0000  0A 00 08 00 4C 04 01 00\n"
            "SETVAR(SPEED,1)\n"
            "; 0008  01 00 12 00 1A 00 00 00 10 00\n"
            "IF KEY(\"Q\")\n"
            "  ; Inside the block, after a tab\n"
            "  ; 0012  06 00 1A 00 00 00 01 00\n"
            "  WAIT(1)\n"
            "ENDIF\n"
            "; A TAB INSIDE: NOT PLAIN TEXT, SO AS THE COMPILER READS IT\n"
            "; 001A  02 00 00 00\n"
            "GOTO BACK\n");
  // Without --names none of them is listed.
  EXPECT_EQ(zeflist_test::list(compiled.bytes).listing.find("; Before"), std::string::npos);
}

TEST(ListingWithNames, FallsBackToGeneratedNamesWithOneNote) {
  // The compiler takes PLAY as an equate name although the listing cannot use it. Its first use is
  // in the first record, hence offset 0x0000 in the expected note.
  const std::string file_script =
      "EQU PLAY 1100\n"
      "EQU SPEED 1101\n"
      "BACK:\n"
      "SETVAR(PLAY,1)\n"
      "SETVAR(SPEED,2)\n"
      "GOTO BACK\n";
  struct Case {
    const char* name;
    std::string script;  // given with --names for the file of file_script
    const char* why;
  };
  const Case cases[] = {
      {"a name that is a keyword", file_script, "Script name PLAY cannot be used at offset 0x0000"},
      {"another script", "EQU PLAY 1100\nSETVAR(PLAY,1)\n",
       "the script does not compile to this file"},
      {"a script that does not compile", "SETVAR(NOPE,5)\n",
       "the script does not compile (Unknown Variable)"},
  };
  zeflist_test::Compiled compiled = compile(file_script);
  ASSERT_EQ(compiled.status, 0);
  zeflist_test::Listed plain = zeflist_test::list(compiled.bytes);
  ASSERT_EQ(plain.result.status, zeflist::ListStatus::kListed);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zeflist_test::Listed listed = list_with_names(compiled.bytes, c.script);
    ASSERT_EQ(listed.result.status, zeflist::ListStatus::kListed) << listed.result.message;
    // The plain listing with the note after its first two lines.
    std::string expected = plain.listing;
    // The inner search finds the first line feed, the outer one the second, and adding 1 gives the
    // start of the third line: with line feeds at 10 and 25 the note goes in at 26.
    std::size_t second_line = expected.find('\n', expected.find('\n') + 1) + 1;
    expected.insert(second_line, std::string(kNote) + c.why + "\n");
    // The whole text must match, so one unusable name drops all of the script's names: SPEED alone
    // could be listed, yet it gets its generated name too.
    EXPECT_EQ(listed.listing, expected);
    expect_compiles_to(listed.listing, compiled.bytes);
  }
}

TEST(ListingWithNames, AMalformedFileIsRefusedAsWithoutNames) {
  // A complete four-byte record, whose second word points just past it, then a lone type word at
  // offset 4 without the rest of its record.
  const std::vector<std::uint8_t> truncated = zeflist_test::from_hex("09 00 04 00 06 00");
  zeflist_test::Listed listed = list_with_names(truncated, "END\n");
  // A malformed file must not turn into the fall-back with a note, which reports kListed.
  EXPECT_EQ(listed.result.status, zeflist::ListStatus::kRefused);
  EXPECT_EQ(listed.result.message, zeflist_test::list(truncated).result.message);
  EXPECT_EQ(listed.listing, "");
}

}  // namespace
