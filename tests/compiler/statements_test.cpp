// Line forms, the CommandTable, records and the driver's summary, end to end
// through the in-memory compiler.
#include <gtest/gtest.h>

#include "tests/compiler/compile_helpers.h"

namespace {

using zef_test::compile;
using zef_test::ScriptCase;

// Scripts that must compile, or fail with a message, to exactly these bytes.
const ScriptCase kScriptCases[] = {
    {"worked_example", "START:\nPRINT \"HI\"\nGOTO START\nEOF\n",
     "04 00 07 00 48 49 00 02 00 00 00 00 00 0F 00", "Compilation Successful"},
    {"empty_script", "", "", "Compilation Successful"},
    {"crlf_line_ends", "START:\r\nPRINT \"HI\"\r\nGOTO START\r\nEOF\r\n",
     "04 00 07 00 48 49 00 02 00 00 00 00 00 0F 00", "Compilation Successful"},
    {"lone_cr_is_a_blank_outside_quotes", "RETURN\rX\n", "09 00 04 00", "Compilation Successful"},
    {"lower_case_keyword_keeps_quoted_case", "print \"Hi\"\n", "04 00 07 00 48 69 00",
     "Compilation Successful"},
    {"tab_inside_quotes_dropped_outside_separates", "PRINT\t\"A\tB\"\n", "04 00 07 00 41 42 00",
     "Compilation Successful"},
    {"unclosed_quote_loses_last_character", "PRINT \"abc\nRETURN\n",
     "04 00 07 00 61 62 00 09 00 0B 00", "Compilation Successful"},
    {"missing_opening_quote_loses_first_character", "PRINT abc\"\n", "04 00 07 00 42 43 00",
     "Compilation Successful"},
    {"text_after_closing_quote_ignored", "PRINT \"A\" more\"\n", "04 00 06 00 41 00",
     "Compilation Successful"},
    {"empty_quotes_and_keyword_alone", "PRINT \"\"\nPLAY\n", "04 00 05 00 00 03 00 0A 00 00",
     "Compilation Successful"},
    {"leading_blanks_and_tabs", "  \t RETURN\n", "09 00 04 00", "Compilation Successful"},
    {"ctrl_z_ends_input_mid_line", "RETURN\nRESET\x1AMENU\n", "09 00 04 00 0F 00 08 00",
     "Compilation Successful"},
    {"last_line_without_line_feed", "RETURN\nMENU", "09 00 04 00 15 00 08 00",
     "Compilation Successful"},
    {"comment_and_late_semicolon", "; note\nRETURN ; not a comment\n", "09 00 04 00",
     "Compilation Successful"},
    {"operandless_records_ignore_the_rest", "EOF x\nRETURN y\nRESET\nRETURN2\nNOMENU\nMENU\n",
     "00 00 04 00 09 00 08 00 0F 00 0C 00 12 00 10 00 14 00 14 00 15 00 18 00",
     "Compilation Successful"},
    {"key_statement_writes_nothing", "KEY whatever\nKEY\n", "", "Compilation Successful"},
    {"keyword_then_blank_colon", "RETURN :\n", "09 00 04 00", "Compilation Successful"},
    {"keyword_directly_before_quote", "PRINT\"A\"\n", "04 00 06 00 41 00",
     "Compilation Successful"},
    {"label_line_rest_ignored", "HERE: PRINT \"X\"\nGOTO HERE\n", "02 00 00 00",
     "Compilation Successful"},
    {"single_colon_is_empty_label", "RETURN\n:\nGOTO\n", "09 00 04 00 02 00 04 00",
     "Compilation Successful"},
    {"name_blank_colon_is_syntax_error", "RETURN\nFOO :\n", "09 00 04 00", "Syntax Error"},
    {"unknown_keyword", "FLY\n", "", "Syntax Error"},
    {"line_starting_with_quote", "\"X\"\n", "", "Syntax Error"},
    {"line_starting_with_parenthesis", "(X)\n", "", "Syntax Error"},
    {"high_byte_ends_first_word", "RETURN\xE9X\n", "09 00 04 00", "Compilation Successful"},
    {"keyword_as_assignment_target", "EQU WAIT 5\nWAIT := A\n",
     "13 00 0E 00 05 00 10 04 00 00 13 00 00 00", "Compilation Successful"},
    {"key_assignment_needs_a_variable", "KEY := A\n", "", "Unknown Variable"},
};

}  // namespace

// One body serves every ScriptCase row. The bytes are compared even when the script must fail,
// because records finished before the bad line stay in the file: "RETURN\nFOO :\n" ends in Syntax
// Error and still gives 09 00 04 00. The expected status is not stored in the row but derived from
// its message, 0 for "Compilation Successful" and 1 for anything else.
TEST_P(ScriptCases, CompilesToTheseBytes) {
  const zef_test::ScriptCase& c = GetParam();
  auto result = compile(c.script);
  EXPECT_EQ(result.hex(), c.bytes);
  EXPECT_EQ(result.last_line(), c.last_line) << result.console;
  EXPECT_EQ(result.status, std::string_view(c.last_line) == "Compilation Successful" ? 0 : 1);
}

namespace {
// In worked_example PRINT fills offsets 0 to 6: four header bytes, "HI" and a zero byte. GOTO is
// only four bytes long and its second word is the target itself, here START at 0. EOF then ends at
// 7 + 4 + 4 = 15, hence its 0F 00.
SCRIPT_CASES(Statements, kScriptCases);

// Every control byte outside quotes reads as a blank: before a statement,
// where it is trimmed, and between a keyword and its operand, where it
// separates them. (A line feed ends the line and Ctrl-Z the input instead.)
TEST(Statements, EveryControlByteOutsideQuotesIsABlank) {
  // A carriage return is among the bytes tried, since it ends a line only together with a line
  // feed.
  for (int c = 0; c < 32; ++c) {
    if (c == '\n' || c == 0x1A) continue;
    // The count-and-character constructor keeps byte 0 as a real character. A C string made from
    // it would be empty, and the first round would test nothing.
    const std::string blank(1, static_cast<char>(c));
    // The label comes after the GOTO that names it, so its offset is not yet known when the GOTO
    // is read. PRINT takes 6 bytes and GOTO 4, which puts L at 10, the 0A 00 in the expected
    // bytes.
    const auto result =
        compile(blank + "PRINT" + blank + "\"A\"\n" + blank + "GOTO" + blank + "L\nL:\n");
    EXPECT_EQ(result.hex(), "04 00 06 00 41 00 02 00 0A 00")
        << "byte " << c << ": " << result.console;
  }
}

// The echo keeps the script's own case and indentation, turns CR LF into a line feed and gives the
// last line the line feed it lacked. The total is 7 bytes for PRINT plus 4 for GOTO; the label
// itself takes no room in the file.
TEST(Driver, EchoesTheScriptAsWrittenThenTheSummary) {
  auto result = compile("start:\r\n  print \"Hi\"\r\ngoto start");
  EXPECT_EQ(result.console,
            "start:\n  print \"Hi\"\ngoto start\n"
            "Total length (bytes) : 11\n"
            "Number of labels : 1\n"
            "Compilation Successful\n");
  EXPECT_EQ(result.status, 0);
}

// Compilation stops at the first bad line. The RETURN after BOGUS is neither echoed nor compiled
// and no totals are printed, but the record of the first line stays in the file.
TEST(Driver, MessageFollowsTheEchoOfItsLine) {
  auto result = compile("RETURN\nBOGUS\nRETURN\n");
  EXPECT_EQ(result.console, "RETURN\nBOGUS\nSyntax Error\n");
  EXPECT_EQ(result.hex(), "09 00 04 00");
}

// Ctrl-Z stands first on its line here, so nothing of that line may reach the console or the
// compiler.
TEST(Driver, NothingAfterCtrlZIsEchoed) {
  auto result = compile("RETURN\n\x1AGARBAGE\n");
  EXPECT_EQ(result.console.find("GARBAGE"), std::string::npos) << result.console;
  EXPECT_EQ(result.hex(), "09 00 04 00");
}

// The limit counts the characters before the line feed, including blanks that are trimmed later:
// 250 blanks and the 6 letters of RETURN make 256.
TEST(Limits, LineOf255CharactersIsAcceptedAnd256IsRefused) {
  std::string blanks(250, ' ');
  auto longest = compile(blanks + "RETURN\n");  // 256 characters
  EXPECT_EQ(longest.last_line(), "Line too long");
  // 257 characters are the whole refused line and its line feed, so the line is echoed in full
  // before the message.
  EXPECT_EQ(longest.console.substr(0, 257), blanks + "RETURN\n");
  EXPECT_EQ(longest.hex(), "");

  // Dropping one blank leaves 249 + 6 = 255 characters, the longest line accepted.
  auto exact = compile(blanks.substr(1) + "RETURN\n");  // 255 characters
  EXPECT_EQ(exact.status, 0);
  EXPECT_EQ(exact.hex(), "09 00 04 00");
}

// 4 + 195 + 1 gives exactly 200 bytes.
TEST(Limits, RecordBufferHolds200Bytes) {
  // PRINT: 4 header bytes, the text, one zero byte.
  auto fits = compile("PRINT \"" + std::string(195, 'x') + "\"\n");
  EXPECT_EQ(fits.status, 0);
  EXPECT_EQ(fits.bytes.size(), 200u);

  // The RETURN in front shows that only the oversized record is lost, not the ones before it.
  auto too_long = compile("RETURN\nPRINT \"" + std::string(196, 'x') + "\"\n");
  EXPECT_EQ(too_long.last_line(), "Record too long");
  EXPECT_EQ(too_long.hex(), "09 00 04 00");  // the long record is not written
}

// The sizes add up as 4 + 327 * 200 + 131 = 65535, the last record being 4 + 126 + 1 bytes.
// Changing any text length here means working out the others again.
TEST(Limits, ScenarioFileStopsAt65535Bytes) {
  // A GOTO, 327 records of 200 bytes and one of 131 reach 65535 exactly; a label
  // placed there is a valid offset, not an undefined label.
  std::string big = "PRINT \"" + std::string(195, 'x') + "\"\n";
  std::string script = "GOTO END\n";  // 4 bytes
  for (int i = 0; i < 327; ++i) script += big;
  script += "PRINT \"" + std::string(126, 'y') + "\"\nEND:\n";
  auto full = compile(script);
  ASSERT_EQ(full.status, 0) << full.last_line();
  ASSERT_EQ(full.bytes.size(), 65535u);
  // END lies at the very end of the file, so the GOTO holds 65535 as FF FF. A compiler using that
  // word as its mark for a missing label would fail here.
  EXPECT_EQ(test_support::hex(full.bytes.substr(0, 4)), "02 00 FF FF");

  // Even the smallest record, 4 bytes, no longer fits. It is refused whole and the size stays at
  // 65535.
  auto over = compile(script + "RETURN\n");
  EXPECT_EQ(over.last_line(), "Scenario file too long");
  EXPECT_EQ(over.bytes.size(), 65535u);
}

}  // namespace
