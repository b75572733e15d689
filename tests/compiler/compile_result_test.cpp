// What compile_source returns: the message and where it arose, so that no
// caller reads the console back.
#include <gtest/gtest.h>

#include <string>

#include "tests/compiler/compile_helpers.h"

namespace {

using zef_test::compile;

// One failing script and the position and name that its error must carry.
struct Located {
  const char* script;
  const char* message;
  std::uint32_t line;
  std::uint32_t column;  // of the line as written, from 1
  // As the compiler holds it, in capitals even if the script has small letters; empty when the
  // error gives no name.
  const char* name;
};

TEST(CompileResult, SaysWhereEachErrorArose) {
  // The table keeps only a pointer into this string, so it must outlive the loop. The line has 308
  // characters, and the error points at column 256.
  const std::string long_line = "PRINT \"" + std::string(300, 'a') + "\"\n";
  // A tab counts as one column: in the VARTEST case two tabs and "IF VARTEST(" fill 13 columns, so
  // ZZ stands at 14. An unknown label is placed at the use that wanted it, or at the IF for an end
  // label, although it is found missing only after the whole script is read. Column 0 means that
  // the error has a line but no column.
  const Located cases[] = {
      {"PRINT \"A\"\n  SETVAR(SPEEDD,5)\n", "Unknown Variable", 2, 10, "SPEEDD"},
      {"EQU SCORE 1\nA := SCORE + PENALTY + B\n", "Unknown Variable", 2, 14, "PENALTY"},
      {"MOVEVAR(A, B)\n", "Unknown Variable", 1, 11, ""},
      {"\tFLY\n", "Syntax Error", 1, 2, "FLY"},
      {"A:\nPRINT \"x\"\n a:\n", "Duplicate Label", 3, 2, "A"},
      {"GOTO X\nRETURN\nGOSUB  Y\n", "Unknown label : X ..Aborting!!!", 1, 6, "X"},
      {"RETURN\nIF GEARUP()\nPRINT \"x\"\n", "Unknown label : IFLBL1 ..Aborting!!!", 2, 1,
       "IFLBL1"},
      {"IF GEARUP()\nIFLBL1:\n", "IF .. ENDIF mismatch", 1, 1, "IFLBL1"},
      {"  IF NAV1(99)\n", "Bad frequency", 1, 11, ""},
      {"IF ALTITUDE (1,2)\n", "Unknown condition", 1, 4, "ALTITUDE "},
      {"\t\tIF VARTEST(ZZ,1,2)\n", "Unknown Variable", 1, 14, "ZZ"},
      // Control characters inside quotes are dropped, yet keep their columns.
      {"EQU \"\x01\"Q 5\nA := \"\x01\"Q + ZZ\n", "Unknown Variable", 2, 13, "ZZ"},
      {long_line.c_str(), "Line too long", 1, 256, ""},
      {"RETURN\nENDIF\n", "IF .. ENDIF mismatch", 2, 0, ""},
      {"EQU SPEED\n", "Bad Equate", 1, 5, "SPEED"},
  };
  for (const Located& c : cases) {
    zef_test::Compiled compiled = compile(c.script);
    const zef::CompileResult& result = compiled.result;
    SCOPED_TRACE(c.script);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(compiled.last_line(), c.message);  // what ZEF printed
    EXPECT_EQ(result.line, c.line);
    EXPECT_EQ(result.column, c.column);
    EXPECT_EQ(result.name, c.name);
  }
}

// Callers tell errors apart by their kind; the text without the ending that
// announces the run's end is what ZEFCHECK builds its message on.
TEST(CompileResult, NamesTheKindOfEachError) {
  using zef::ErrorKind;
  // One more than the eight blocks that may be open at once.
  std::string nine_ifs;
  for (int i = 0; i < 9; ++i) nine_ifs += "IF GEARUP()\n";
  // The names all differ, N0 to N999, so it is their number that ends the run.
  std::string many_equates;
  for (int i = 0; i < 1000; ++i) many_equates += "EQU N" + std::to_string(i) + " 1\n";
  // Long enough to overflow a record but short enough to pass the line check, which the 300-letter
  // case below fails.
  const std::string long_text = "PRINT \"" + std::string(200, 'a') + "\"\n";
  // The script is a std::string here because some cases are built from temporaries, which a plain
  // pointer would outlive.
  const struct {
    std::string script;
    ErrorKind kind;
    const char* text;
  } cases[] = {
      {"SETVAR(SPEEDD,5)\n", ErrorKind::kUnknownVariable, "Unknown Variable"},
      {"FLY\n", ErrorKind::kSyntaxError, "Syntax Error"},
      {"PRINTVAR(A,B)\n", ErrorKind::kBadString, "Bad string expected"},
      {"IF NAV1(99)\n", ErrorKind::kBadFrequency, "Bad frequency"},
      {"EQU X\n", ErrorKind::kBadEquate, "Bad Equate"},
      {"IF GEARUP\n", ErrorKind::kSyntaxErrorInIf, "Syntax error in IF command"},
      {"IF FLYING()\n", ErrorKind::kUnknownCondition, "Unknown condition"},
      {"ENDIF\n", ErrorKind::kIfEndifMismatch, "IF .. ENDIF mismatch"},
      {"A:\nA:\n", ErrorKind::kDuplicateLabel, "Duplicate Label"},
      {"GOTO X\n", ErrorKind::kUnknownLabel, "Unknown label : X"},
      {long_text, ErrorKind::kRecordTooLong, "Record too long"},
      {"PRINT \"" + std::string(300, 'a') + "\"\n", ErrorKind::kLineTooLong, "Line too long"},
      {nine_ifs, ErrorKind::kTooManyNestedIfs, "Too many nested IF statements"},
      {many_equates, ErrorKind::kTooManyEquates, "Too many equates"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    zef_test::Compiled compiled = compile(c.script);
    // Must end the test on failure, since the next line reads the optional's value.
    ASSERT_TRUE(compiled.result.kind.has_value());
    EXPECT_EQ(*compiled.result.kind, c.kind);
    EXPECT_EQ(compiled.result.text, c.text);
    EXPECT_EQ(compiled.last_line(), compiled.result.message);
    // The ending depends on the kind and may be empty: "Unknown label : X" gains " ..Aborting!!!",
    // while "Unknown Variable" stays as it is.
    EXPECT_EQ(compiled.result.message, c.text + std::string(zef::aborting_ending(c.kind)));
  }
}

TEST(CompileResult, CarriesTheSummaryAfterASuccess) {
  zef_test::Compiled compiled = compile("START:\nPRINT \"HI\"\nGOTO START\nIF GEARUP()\nENDIF\n");
  EXPECT_EQ(compiled.result.status, 0);
  EXPECT_EQ(compiled.result.message, "");
  // PRINT "HI" takes 7 bytes (two words, two letters and a zero), GOTO 4 and IF 8; the label and
  // ENDIF write nothing.
  EXPECT_EQ(compiled.result.length, 19u);
  // START and the end label that the IF block makes for itself.
  EXPECT_EQ(compiled.result.label_count, 2u);
}

}  // namespace
