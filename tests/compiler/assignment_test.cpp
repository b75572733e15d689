// Assignment statements: target := a op b op c ...
#include <gtest/gtest.h>

#include "tests/compiler/compile_helpers.h"

namespace {

using zef_test::compile;
using zef_test::ScriptCase;

// An assignment record is the word 13 00, the offset of the next record, the target's word, then
// each operand followed by an operator word, and 13 00 00 00 at the end. Words are low byte first,
// and the last operand's operator word is 0. In A:=B*D-E the operators are 3 for * and 2 for -,
// and the next-record word 16 00 is 22, the record's length.
const ScriptCase kAssignmentCases[] = {
    {"a_gets_b", "A := B\n", "13 00 0E 00 10 04 12 04 00 00 13 00 00 00", "Compilation Successful"},
    {"chain_without_blanks", "A:=B*D-E\n",
     "13 00 16 00 10 04 12 04 03 00 16 04 02 00 18 04 00 00 13 00 00 00", "Compilation Successful"},
    {"every_operator_code", "A:=B+B-B*B/B&B|B^B\n",
     "13 00 2A 00 10 04 12 04 01 00 12 04 02 00 12 04 03 00 12 04 04 00 12 04 05 00 12 04 06 00 "
     "12 04 07 00 12 04 00 00 13 00 00 00",
     "Compilation Successful"},
    {"blanks_inside_operand_dropped", "A := ALT MSL\n", "13 00 0E 00 10 04 80 02 00 00 13 00 00 00",
     "Compilation Successful"},
    {"equ_name_as_operand", "EQU 1 7\nA := B + 1\n",
     "13 00 12 00 10 04 12 04 01 00 07 00 00 00 13 00 00 00", "Compilation Successful"},
    {"number_is_no_operand", "A := ALTMSL + 1\n", "", "Unknown Variable"},
    {"unary_minus", "A := -B\n", "", "Unknown Variable"},
    {"trailing_operator", "A := B +\n", "", "Unknown Variable"},
    {"double_operator", "A := B + + D\n", "", "Unknown Variable"},
    {"no_expression", "A :=\n", "", "Unknown Variable"},
    {"parentheses_are_part_of_names", "A := (B)\n", "", "Unknown Variable"},
    {"unknown_target", "NOTHING := A\n", "", "Unknown Variable"},
    {"label_not_assignment", "A: = B\n", "", "Compilation Successful"},
};
SCRIPT_CASES(Assignments, kAssignmentCases);

TEST(Assignments, WorkedExampleAtOffset0x20) {
  std::string script;
  for (int i = 0; i < 8; ++i) script += "RETURN\n";  // 32 bytes
  auto result = compile(script + "ALTMSL := ALTMSL + A\n");
  // Stop here on a failure: substr throws when the file is shorter than 0x20 bytes.
  ASSERT_EQ(result.status, 0) << result.last_line();
  // The next-record word counts from the start of the file, not of the record: 0x20 + 18 bytes =
  // 0x32.
  EXPECT_EQ(test_support::hex(result.bytes.substr(0x20)),
            "13 00 32 00 80 02 80 02 01 00 10 04 00 00 13 00 00 00");
}

std::string chain_of(int operands) {
  std::string script = "A := B";
  // Starts at 1 because the first B is already in the script.
  for (int i = 1; i < operands; ++i) script += "+B";
  return script + "\n";
}

TEST(Assignments, FortySevenOperandsFitTheRecord) {
  auto fits = compile(chain_of(47));
  ASSERT_EQ(fits.status, 0) << fits.last_line();
  // Each operand takes 4 bytes with its operator word; the other 10 are the opening word, next
  // offset, target and closing four bytes. 47 operands give 198 bytes, and a 48th would make 202.
  EXPECT_EQ(fits.bytes.size(), 4u * 47 + 10);
  auto too_long = compile(chain_of(48));
  EXPECT_EQ(too_long.last_line(), "Record too long");
  EXPECT_EQ(too_long.hex(), "");
}

TEST(Assignments, OperandNamesHaveNoLengthLimit) {
  std::string name(120, 'Q');
  auto result =
      compile("EQU " + name + " 3\nA := " + name.substr(0, 60) + " " + name.substr(60) + "\n");
  ASSERT_EQ(result.status, 0) << result.last_line();
  EXPECT_EQ(result.hex(), "13 00 0E 00 10 04 03 00 00 00 13 00 00 00");
}

}  // namespace
