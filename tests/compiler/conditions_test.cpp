// IF conditions, their operand letters, and the IF block machinery.
#include <gtest/gtest.h>

#include "tests/compiler/compile_helpers.h"

namespace {

using zef_test::compile;
using zef_test::ScriptCase;

// IF records at offset 0 and closed at once: the end-label word is the
// record's own length. Header: 01 00, next, end-label word, condition index.
const ScriptCase kConditionCases[] = {
    {"gearup_empty_signature", "IF GEARUP()\nENDIF\n", "01 00 08 00 08 00 0F 00",
     "Compilation Successful"},
    {"altitude_ff", "IF ALTITUDE(1000,2000)\nENDIF\n",
     "01 00 10 00 10 00 02 00 00 00 E8 03 00 00 D0 07", "Compilation Successful"},
    {"bubble_ffff", "IF BUBBLE(1,2,3,4)\nENDIF\n",
     "01 00 18 00 18 00 01 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00",
     "Compilation Successful"},
    {"dme_f", "IF DME(0.5)\nENDIF\n", "01 00 0C 00 0C 00 03 00 FF 7F 00 00",
     "Compilation Successful"},
    {"vartest_vff", "IF VARTEST(ALTMSL,1,2)\nENDIF\n",
     "01 00 12 00 12 00 13 00 80 02 00 00 01 00 00 00 02 00", "Compilation Successful"},
    {"varmask_vx", "IF VARMASK(GEAR,4)\nENDIF\n", "01 00 0C 00 0C 00 14 00 5A 0D 04 00",
     "Compilation Successful"},
    {"altagl_last_entry", "IF ALTAGL(1,2)\nENDIF\n",
     "01 00 10 00 10 00 1B 00 00 00 01 00 00 00 02 00", "Compilation Successful"},
    // R: v - 100 as DD.DD, packed decimal.
    {"nav1_113_90", "IF NAV1(113.90)\nENDIF\n", "01 00 0A 00 0A 00 05 00 90 13",
     "Compilation Successful"},
    {"com_121_5", "IF COM(121.5)\nENDIF\n", "01 00 0A 00 0A 00 04 00 50 21",
     "Compilation Successful"},
    {"nav1_109_1", "IF NAV1(109.1)\nENDIF\n", "01 00 0A 00 0A 00 05 00 10 09",
     "Compilation Successful"},
    {"nav2_108", "IF NAV2(108.0)\nENDIF\n", "01 00 0A 00 0A 00 06 00 00 08",
     "Compilation Successful"},
    {"nav2_118_95", "IF NAV2(118.95)\nENDIF\n", "01 00 0A 00 0A 00 06 00 95 18",
     "Compilation Successful"},
    {"nav2_117_95", "IF NAV2(117.95)\nENDIF\n", "01 00 0A 00 0A 00 06 00 95 17",
     "Compilation Successful"},
    {"r_100_is_zero", "IF COM(100)\nENDIF\n", "01 00 0A 00 0A 00 04 00 00 00",
     "Compilation Successful"},
    {"r_199_99", "IF COM(199.99)\nENDIF\n", "01 00 0A 00 0A 00 04 00 99 99",
     "Compilation Successful"},
    {"r_below_100", "IF COM(99.99)\n", "", "Bad frequency"},
    {"r_rounds_to_100", "IF COM(199.996)\n", "", "Bad frequency"},
    {"r_overflow", "IF COM(1E999)\n", "", "Bad frequency"},
    // x: "%4d" with blanks as '0'.
    {"xpndr_1200", "IF XPNDR(1200)\nENDIF\n", "01 00 0C 00 0C 00 19 00 31 32 30 30",
     "Compilation Successful"},
    {"adf_350", "IF ADF(350)\nENDIF\n", "01 00 0C 00 0C 00 1A 00 30 33 35 30",
     "Compilation Successful"},
    {"x_7", "IF ADF(7)\nENDIF\n", "01 00 0C 00 0C 00 1A 00 30 30 30 37", "Compilation Successful"},
    {"x_minus_5", "IF ADF(-5)\nENDIF\n", "01 00 0C 00 0C 00 1A 00 30 30 2D 35",
     "Compilation Successful"},
    {"x_12345", "IF ADF(12345)\nENDIF\n", "01 00 0C 00 0C 00 1A 00 31 32 33 34",
     "Compilation Successful"},
    {"x_0", "IF ADF(0)\nENDIF\n", "01 00 0C 00 0C 00 1A 00 30 30 30 30", "Compilation Successful"},
    // C: scan code of a quoted key, the character itself, or an integer.
    {"key_a", "IF KEY(\"A\")\nENDIF\n", "01 00 0A 00 0A 00 00 00 1E 00", "Compilation Successful"},
    {"key_lower_a", "IF KEY(\"a\")\nENDIF\n", "01 00 0A 00 0A 00 00 00 1E 00",
     "Compilation Successful"},
    {"key_number", "IF KEY(28)\nENDIF\n", "01 00 0A 00 0A 00 00 00 1C 00",
     "Compilation Successful"},
    {"key_full_stop_first_match", "IF KEY(\".\")\nENDIF\n", "01 00 0A 00 0A 00 00 00 01 00",
     "Compilation Successful"},
    {"key_space", "IF KEY(\" \")\nENDIF\n", "01 00 0A 00 0A 00 00 00 39 00",
     "Compilation Successful"},
    {"key_own_code", "IF KEY(\"+\")\nENDIF\n", "01 00 0A 00 0A 00 00 00 2B 00",
     "Compilation Successful"},
    {"key_blank_before_quote", "IF KEY( \"A\")\nENDIF\n", "01 00 0A 00 0A 00 00 00 00 00",
     "Compilation Successful"},
    {"key_quote_at_end", "IF KEY(\"\nENDIF\n", "01 00 0A 00 0A 00 00 00 3B 00",
     "Compilation Successful"},
    // Syntax of the IF line itself.
    {"no_parenthesis", "IF GEARUP\n", "", "Syntax error in IF command"},
    {"parenthesis_first", "IF(ALTITUDE(1000,2000))\n", "", "Syntax error in IF command"},
    {"blank_before_parenthesis", "IF ALTITUDE (1000,2000)\n", "", "Unknown condition"},
    {"unknown_condition", "IF WEATHER(1)\n", "", "Unknown condition"},
    {"key_command_writes_nothing", "KEY(\"A\")\n", "", "Compilation Successful"},
};
// An F operand is a 32-bit number in units of 1/65536, its low word first: 1000 gives 00 00 E8 03,
// and 0.5 gives FF 7F 00 00, one unit under the half. For R, 113.90 less 100 is 13.90, stored as
// 90 13; 199.996 is refused because it rounds to 100.00, which four digits cannot hold. For x,
// only the first four characters are kept, so 12345 becomes "1234", and -5 becomes "00-5" once its
// blanks are zeros.
SCRIPT_CASES(Conditions, kConditionCases);

// The block machinery: end labels, nesting, unbalanced scripts.
const ScriptCase kBlockCases[] = {
    {"nested_blocks_close_innermost_first",
     "IF GEARUP()\nIF GEARDOWN()\nRETURN\nENDIF\nRESET\nENDIF\nMENU\n",
     "01 00 08 00 18 00 0F 00 01 00 10 00 14 00 10 00 09 00 14 00 0F 00 18 00 15 00 1C 00",
     "Compilation Successful"},
    {"consecutive_endifs_share_offset", "IF GEARUP()\nIF GEARUP()\nENDIF\nENDIF\n",
     "01 00 08 00 10 00 0F 00 01 00 10 00 10 00 0F 00", "Compilation Successful"},
    {"unclosed_if_reports_its_end_label", "IF GEARUP()\nIF GEARUP()\nENDIF\n",
     "01 00 08 00 00 00 0F 00 01 00 10 00 00 00 0F 00", "Unknown label : IFLBL1 ..Aborting!!!"},
    {"stray_endif_ends_the_run_at_once", "RETURN\nENDIF\nRETURN\n", "09 00 04 00",
     "IF .. ENDIF mismatch"},
    {"script_label_named_like_end_label", "IFLBL1:\nIF GEARUP()\nENDIF\n",
     "01 00 08 00 00 00 0F 00", "Duplicate Label"},
    {"goto_an_end_label", "GOTO IFLBL1\nIF GEARUP()\nENDIF\nRETURN\n",
     "02 00 0C 00 01 00 0C 00 0C 00 0F 00 09 00 10 00", "Compilation Successful"},
};
// In the nested case the inner ENDIF stands at offset 20 and the outer one at 24, so the inner IF
// holds 14 00 and the outer 18 00. End-label words stay 0 until the fix-up pass, which goes
// through the uses in order and stops at the first unknown label. That is why the unclosed case
// leaves both words 0: IFLBL1 is missing and comes first, so the inner block's word is never
// filled, although its label exists. A stray ENDIF stops the compiler at once, and the RETURN
// after it writes nothing.
SCRIPT_CASES(Blocks, kBlockCases);

// Shows that both offsets in an IF record count from the start of the file. The IF at 0x40 is 16
// bytes long, so its next word is 0x50, where the PRINT starts. The PRINT takes 10 bytes, so the
// ENDIF stands at 0x5A, which is both the IF's end-label word and the PRINT's next word.
TEST(Blocks, WorkedExampleAtOffset0x40) {
  std::string script;
  for (int i = 0; i < 16; ++i) script += "RETURN\n";  // 64 bytes
  script += "IF ALTITUDE(1000,2000)\nPRINT \"Total\"\nENDIF\n";
  auto result = compile(script);
  // Must hold before the substr below, which throws if fewer than 0x40 bytes were written.
  ASSERT_EQ(result.status, 0) << result.last_line();
  EXPECT_EQ(test_support::hex(result.bytes.substr(0x40)),
            "01 00 50 00 5A 00 02 00 00 00 E8 03 00 00 D0 07 "
            "04 00 5A 00 54 6F 74 61 6C 00");
}

// The limit is on blocks open at the same time, not on IFs in a script;
// SerialKeepsCountingAcrossBlocks compiles ten IFs without reaching it because nine are closed
// first.
TEST(Blocks, EightOpenBlocksAreTheLimit) {
  std::string eight;
  for (int i = 0; i < 8; ++i) eight += "IF GEARUP()\n";
  // Without these the eight blocks would fail too, but with an unknown end label instead of the
  // nesting error.
  std::string closes;
  for (int i = 0; i < 8; ++i) closes += "ENDIF\n";
  auto fits = compile(eight + closes);
  EXPECT_EQ(fits.status, 0) << fits.last_line();

  // The ninth IF's record is written before the run ends.
  auto nine = compile(eight + "IF GEARUP()\n");
  // This is the whole printed message, so it includes the ending " - Aborting!" that the result's
  // text leaves out.
  EXPECT_EQ(nine.last_line(), "Too many nested IF statements - Aborting!");
  // An IF GEARUP() record has no operands and takes 8 bytes, so nine of them make 72.
  EXPECT_EQ(nine.bytes.size(), 9u * 8);
}

// Each IF takes a new number for its end label, even after earlier blocks are closed. If numbers
// were used again, the second block would define IFLBL1 twice and end in "Duplicate Label".
TEST(Blocks, SerialKeepsCountingAcrossBlocks) {
  std::string script;
  for (int i = 0; i < 9; ++i) script += "IF GEARUP()\nENDIF\n";
  // The tenth block is left open on purpose: its end label is then unknown, and the error message
  // shows the number it was given.
  auto result = compile(script + "IF GEARUP()\n");
  EXPECT_EQ(result.last_line(), "Unknown label : IFLBL10 ..Aborting!!!");
}

}  // namespace
