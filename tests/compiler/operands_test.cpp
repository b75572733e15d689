// Operand lists: every signature letter, the position and advance rules.
#include <gtest/gtest.h>

#include "tests/compiler/compile_helpers.h"

namespace {

using zef_test::ScriptCase;

// A row holds its name, the script, the whole expected file in hex and the last console line.
// Words are stored low byte first: in setvar_vx, 0A 00 is the record type, 08 00 the offset just
// past the record, 80 02 the variable 0x0280 and E8 03 the number 1000. An F operand takes two
// words, fraction first, so 2.5 is FF 7F 02 00. An operand that is missing reads as 0 for X and F,
// but V and S have no such default and stop the compilation with their own message. Those rows
// expect an empty file.
const ScriptCase kOperandCases[] = {
    // Each command with its signature.
    {"setvar_vx", "SETVAR(ALTMSL,1000)\n", "0A 00 08 00 80 02 E8 03", "Compilation Successful"},
    {"addvar_vx", "ADDVAR(TOD,-1)\n", "0B 00 08 00 8C 02 FF FF", "Compilation Successful"},
    {"movevar_vv", "MOVEVAR(A,B)\n", "0E 00 08 00 10 04 12 04", "Compilation Successful"},
    {"setbitmask_vxx", "SETBITMASK(GEAR,1,255)\n", "0C 00 0A 00 5A 0D 01 00 FF 00",
     "Compilation Successful"},
    {"wait_f", "WAIT(2.5)\n", "06 00 08 00 FF 7F 02 00", "Compilation Successful"},
    {"setposition_fff", "SETPOSITION(1.25,-3.75,100)\n",
     "05 00 10 00 FF 3F 01 00 01 40 FD FF 00 00 64 00", "Compilation Successful"},
    {"printvar_vs", "PRINTVAR(ALTMSL,\"Total\")\n", "0D 00 0C 00 80 02 54 6F 74 61 6C 00",
     "Compilation Successful"},
    {"view_fs", "VIEW(2,\"Total\")\n", "10 00 0E 00 00 00 02 00 54 6F 74 61 6C 00",
     "Compilation Successful"},
    // The first character is skipped whatever it is.
    {"no_parenthesis_skips_first_letter", "SETVAR ALTMSL,5\n", "", "Unknown Variable"},
    {"no_parenthesis_number", "WAIT 25\n", "06 00 08 00 00 00 05 00", "Compilation Successful"},
    // V: names end at blanks; numbers skip leading blanks.
    {"blank_before_variable", "MOVEVAR(A, B)\n", "", "Unknown Variable"},
    {"blank_before_number", "SETVAR(ALTMSL, 1000)\n", "0A 00 08 00 80 02 E8 03",
     "Compilation Successful"},
    {"blank_inside_variable", "SETVAR(ALT MSL,5)\n", "", "Unknown Variable"},
    {"blank_after_variable", "SETVAR(ALTMSL ,5)\n", "0A 00 08 00 80 02 05 00",
     "Compilation Successful"},
    {"name_in_numeric_place", "SETVAR(ALTMSL,A)\n", "0A 00 08 00 80 02 00 00",
     "Compilation Successful"},
    {"quoted_lower_case_variable", "SETVAR(\"altmsl\",1)\n", "", "Unknown Variable"},
    {"empty_variable", "SETVAR(,1)\n", "", "Unknown Variable"},
    // Missing operands read the empty text; extra ones are ignored.
    {"missing_operand", "SETVAR(ALTMSL)\n", "0A 00 08 00 80 02 00 00", "Compilation Successful"},
    {"missing_pairs", "SETPOSITION(1)\n", "05 00 10 00 00 00 01 00 00 00 00 00 00 00 00 00",
     "Compilation Successful"},
    {"extra_operand", "SETVAR(ALTMSL,1,2)\n", "0A 00 08 00 80 02 01 00", "Compilation Successful"},
    {"keyword_alone_wait", "WAIT\n", "06 00 08 00 00 00 00 00", "Compilation Successful"},
    {"keyword_alone_setvar", "SETVAR\n", "", "Unknown Variable"},
    {"keyword_alone_view", "VIEW\n", "", "Bad string expected"},
    // X keeps the low 16 bits of the truncated number.
    {"x_40000", "SETVAR(A,40000)\n", "0A 00 08 00 10 04 40 9C", "Compilation Successful"},
    {"x_70000", "SETVAR(A,70000)\n", "0A 00 08 00 10 04 70 11", "Compilation Successful"},
    {"x_1_9", "SETVAR(A,1.9)\n", "0A 00 08 00 10 04 01 00", "Compilation Successful"},
    {"x_minus_1_9", "SETVAR(A,-1.9)\n", "0A 00 08 00 10 04 FF FF", "Compilation Successful"},
    {"x_hex_reads_zero", "SETVAR(A,0X10)\n", "0A 00 08 00 10 04 00 00", "Compilation Successful"},
    {"x_overflow_reads_zero", "SETVAR(A,1E999)\n", "0A 00 08 00 10 04 00 00",
     "Compilation Successful"},
    {"x_beyond_64_bits", "SETVAR(A,1E20)\n", "0A 00 08 00 10 04 00 00", "Compilation Successful"},
    // F: fraction first, scaled by 65535.0.
    {"f_40000_5", "WAIT(40000.5)\n", "06 00 08 00 FF 7F 40 9C", "Compilation Successful"},
    {"f_minus_0_5", "WAIT(-0.5)\n", "06 00 08 00 01 80 00 00", "Compilation Successful"},
    // S: between the next two double quotes, commas and parentheses included.
    {"s_keeps_commas_and_case", "PRINTVAR(A,\"a,(b)\")\n", "0D 00 0C 00 10 04 61 2C 28 62 29 00",
     "Compilation Successful"},
    {"s_empty", "PRINTVAR(A,\"\")\n", "0D 00 07 00 10 04 00", "Compilation Successful"},
    {"s_without_quotes", "PRINTVAR(A,TOTAL)\n", "", "Bad string expected"},
    {"s_without_closing_quote", "PRINTVAR(A,\"TOTAL)\n", "", "Bad string expected"},
};
// The rows go to the ScriptCases suite, whose one TEST_P body is in statements_test.cpp. A new row
// therefore needs all four fields but no check of its own.
SCRIPT_CASES(Operands, kOperandCases);

// With 193 characters the record is 4 + 2 + 193 + 1 = 200 bytes, the largest allowed. One
// character more makes 201 and is refused. PRINT meets the same limit with 195 characters, since
// it has no variable word.
TEST(Operands, LongStringStillObeysTheRecordLimit) {
  // 4 header bytes, 2 variable bytes, the string and its zero byte.
  auto fits = zef_test::compile("PRINTVAR(A,\"" + std::string(193, 's') + "\")\n");
  // The last console line is printed on failure because it holds the compiler's message.
  EXPECT_EQ(fits.status, 0) << fits.last_line();
  EXPECT_EQ(fits.bytes.size(), 200u);
  // The limit counts the finished record and not the string alone, so another operand before the
  // string would lower the longest string that fits.
  auto too_long = zef_test::compile("PRINTVAR(A,\"" + std::string(194, 's') + "\")\n");
  EXPECT_EQ(too_long.last_line(), "Record too long");
  // The refused record is the only one in the script and none of it is written, so the file stays
  // empty.
  EXPECT_EQ(too_long.hex(), "");
}

}  // namespace
