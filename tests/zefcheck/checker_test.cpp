// ZEFCHECK's findings in memory: every warning on the trap it is for and on
// no clean line, the errors after the first, where each is reported, and
// what stays quiet because it follows from an earlier error.
#include "zefcheck/checker.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "zefcheck/flow.h"

namespace {

using zefcheck::Diagnostic;
using zefcheck::Severity;

std::vector<Diagnostic> check(std::string_view script) {
  zef::ByteSource source(script);
  return zefcheck::check_script(source).diagnostics;
}

std::string describe(const std::vector<Diagnostic>& diagnostics) {
  std::string text;
  for (const Diagnostic& d : diagnostics) {
    text += std::to_string(d.line) + ":" + std::to_string(d.column) + " " +
            (d.severity == Severity::kError     ? "error"
             : d.severity == Severity::kWarning ? "warning"
                                                : "note") +
            " [" + std::string(d.warning) + "] " + d.text + "\n";
  }
  return text;
}

}  // namespace

namespace {

struct Trap {
  const char* warning;
  std::string_view script;
  std::uint32_t line;
  const char* says;  // part of the warning's text
};

// One or more traps for every warning.
const std::string kLongCrScriptText = [] {
  std::string script = "PRINT \"A\"\r";
  for (int i = 0; i < 60; ++i) script += "RETURN\r";
  return script;
}();
const std::string_view kLongCrScript = kLongCrScriptText;

const Trap kTraps[] = {
    {"parentheses", "WAIT 25\n", 1, "('25' is read as '5')"},
    {"quotes", "PLAY WELCOME.VOC\n", 1,
     "loses its first and last characters: ZEF writes \"ELCOME.VO\""},
    {"quotes", "PRINT \"No closing quote\n", 1, "ZEF writes \"No closing quot\""},
    {"quotes", "PRINT X\"Hi\"\n", 1, "loses its first character: ZEF writes \"\""},
    {"after-label", "HERE: PRINT \"X\"\nGOTO HERE\n", 1,
     "the statement after the label is dropped"},
    {"missing-operands", "SETVAR(ALTMSL)\n", 1,
     "SETVAR takes 2 operands but 1 is given: the missing one reads as 0"},
    {"missing-operands", "WAIT\n", 1, "WAIT takes 1 operand but none is given"},
    {"missing-operands", "IF ALTITUDE(1000)\nENDIF\n", 1,
     "ALTITUDE takes 2 operands but 1 is given"},
    {"missing-operands", "SETPOSITION(1,,3)\n", 1,
     "the second operand of SETPOSITION is empty: it reads as 0"},
    {"extra-operands", "SETVAR(ALTMSL,1,2)\n", 1, "SETVAR takes 2 operands: '2' is ignored"},
    {"extra-operands", "IF GEARUP(1)\nENDIF\n", 1, "GEARUP takes 0 operands: '1' is ignored"},
    {"number", "SETVAR(A,0x0420)\n", 1,
     "there are no hexadecimal numbers: '0X0420' is read as '0'"},
    {"number", "WAIT(25S)\n", 1, "'25S' is read as '25'"},
    {"number", "SETVAR(ALTMSL,A)\n", 1, "'A' is a variable, not a number: it reads as 0"},
    {"number", "EQU SPEED 12AB\n", 1, "'12AB' is read as '12'"},
    {"number", "IF KEY( \"A\")\nENDIF\n", 1, "a blank before the quote makes ZEF read a number"},
    {"key-text", "IF KEY(\"AB\")\nENDIF\n", 1, "only the first character of a key is read: 'A'"},
    {"overflow", "SETVAR(A,70000)\n", 1, "'70000' does not fit in 16 bits: written as 4464"},
    {"overflow", "WAIT(1E999)\n", 1, "too large"},
    {"overflow", "IF ADF(12345)\nENDIF\n", 1, "does not fit in four digits: written as '1234'"},
    {"overflow", "IF XPNDR(-5)\nENDIF\n", 1, "written as '00-5'"},
    {"overflow", "EQU BIG 70000\n", 1, "the value is 4464"},
    {"overflow", "EQU LOW -40000\n", 1, "'-40000' does not fit in 16 bits: the value is 25536"},
    {"duplicate-equ", "EQU SPEED 120\nEQU SPEED 7\n", 2,
     "'SPEED' is already 120: this EQU of 7 is never found"},
    {"duplicate-equ", "EQU ALTMSL 5\n", 1, "'ALTMSL' is a built-in variable (640)"},
    {"ignored-text", "RETURN anything\n", 1, "text after RETURN is ignored"},
    {"ignored-text", "GOTO LAST if you like\nLAST:\n", 1, "only 'LAST' names the label"},
    {"ignored-text", "PRINT \"A\" more\n", 1, "text after the closing quote is ignored"},
    {"ignored-text", "SETVAR(A B,5)\n", 1, "'B' after the variable name 'A' is ignored"},
    {"ignored-text", "SETVAR(A,1) SETVAR(B,2)\n", 1, "text after the operand list is ignored"},
    {"unused-label", "SPARE:\nRETURN\n", 1, "label 'SPARE' is never used"},
    {"unreachable", "START:\nGOTO START\nPRINT \"X\"\n", 3, "it follows GOTO on line 2"},
    {"unreachable", "EOF\nPRINT \"X\"\n", 2, "it follows EOF on line 1"},
    {"unreachable", "GOSUB S\nEOF\nS:\nRETURN\nT:\nPRINT \"X\"\n", 6,
     "nothing that runs uses the label 'T'"},
    {"byte-order-mark", "\xEF\xBB\xBFRETURN\n", 1, "UTF-8 byte-order mark"},
    {"control-in-text", "PRINT \"A\tB\"\n", 1, "a tab between quotes is dropped from the text"},
    {"utf-16", std::string_view("R\0E\0T\0U\0R\0N\0\n\0", 14), 1, "UTF-16"},
    // Without a byte-order mark, a first line of two thirds ASCII ("Да" in Cyrillic).
    {"utf-16", std::string_view("P\0R\0I\0N\0T\0 \0\"\0\x14\x04\x30\x04\"\0\n\0", 22), 1, "UTF-16"},
    {"cr-line-ends", "PRINT \"A\"\rGOTO X\r", 1, "a CR without a line feed ends no line"},
    // The usual case: the whole file is one line, too long for ZEF.
    {"cr-line-ends", kLongCrScript, 1, "only the first statement counts"},
    {"missing-return", "GOSUB A\nGOSUB B\nEOF\nA:\nPRINT \"a\"\nB:\nRETURN\n", 6,
     "subroutine 'A' (GOSUB on line 1) has no RETURN: it runs on into label 'B'"},
    {"missing-return", "GOSUB S\nEOF\nS:\nIF GEARUP()\nRETURN\nENDIF\nL:\nGOTO L\n", 7,
     "returns only inside an IF: when the IF does not hold, it runs on into label 'L'"},
    {"return-without-gosub", "GOSUB S\nPRINT \"x\"\nS:\nRETURN\n", 3,
     "the code above runs on into subroutine 'S', and its RETURN on line 4 returns to no GOSUB"},
    {"return-without-gosub", "GOSUB S\nGOTO IN\nS:\nPRINT \"a\"\nIN:\nRETURN\n", 2,
     "GOTO into the body of subroutine 'S'"},
    {"return-without-gosub", "GOSUB S\nGOTO S\nS:\nRETURN\n", 2, "call it with GOSUB"},
    {"missing-eof", "START:\nWAIT(1)\nIF KEY(\"Q\")\nGOTO START\nENDIF\nPRINT \"x\"\n", 6,
     "the script ends here without EOF"},
    {"missing-eof", "GOSUB LAST\nEOF\nLAST:\n", 3,
     "GOSUB to 'LAST', a label on the script's last line"},
    {"missing-eof", "GOSUB S\nEOF\nS:\nPRINT \"x\"\n", 4,
     "subroutine 'S' (GOSUB on line 1) runs off the end of the script without RETURN"},
    {"fraction", "SETVAR(A,2.5)\n", 1, "'2.5' is read as 2"},
    {"fraction", "SETVAR(A,.5)\n", 1, "'.5' is read as 0"},
    {"fraction", "IF KEY(2.5)\nENDIF\n", 1, "a key code is a whole number"},
    {"fraction", "EQU HALF 2.5\n", 1, "an EQU's value is a whole number"},
    {"key-text", "IF KEY(\"\")\nENDIF\n", 1, "an empty key text"},
    {"key-text", "IF KEY(\"esc\")\nENDIF\n", 1, "it is scan code 1, KEY(1)"},
    {"key-text", "IF KEY(\"F10\")\nENDIF\n", 1, "scan code 68"},
    {"equ-in-if", "IF GEARUP()\nEQU X1 5000\nENDIF\n", 2, "applies whether or not the IF holds"},
    {"after-ctrl-z", "RETURN\n\x1A\nPRINT \"x\"\n", 2, "text after the Ctrl-Z (byte 26)"},
    {"operator-in-name", "EQU FUEL-LOW 5000\n", 1, "holds the operator '-'"},
    {"equ-variable", "EQU ONE 5000\nEQU TWO 5000\n", 2, "'TWO' is 5000, as 'ONE' is"},
    {"equ-variable", "EQU HEIGHT 640\n", 1, "the built-in variable 'ALTMSL'"},
    {"equ-variable", "EQU HALF 1041\n", 1, "between the variables 'A' and 'B'"},
    {"inverted-range", "IF ALTITUDE(2000,1000)\nENDIF\n", 1, "ALTITUDE is never true"},
    {"inverted-range", "IF VARTEST(A,10,-10)\nENDIF\n", 1, "its low end '10' is above"},
    {"frequency", "IF COM(118.126)\nENDIF\n", 1, "'118.126' is written as 118.13"},
    {"frequency", "IF NAV2(100.999)\nENDIF\n", 1, "is written as 101.00"},
    {"precedence", "A := B + C * D\n", 1, "write 'C * D + B'"},
    {"precedence", "A := B - C / D & E\n", 1, "split it into two assignments"},
    // A third operator anywhere: "write C + D / E + B" would compute another value.
    {"precedence", "A := B + C + D / E\n", 1, "split it into two assignments"},
    {"precedence", "A := B + C | D * E\n", 1, "split it into two assignments"},
    {"look-alike", "PRINT \xE2\x80\x9CHi\xE2\x80\x9D\n", 1, "is a curly quote (U+201C)"},
    {"look-alike", "WAIT\xC2\xA0(1)\n", 1, "is a no-break space (U+00A0)"},
    {"look-alike",
     "WAIT\xEF\xBC\x88"
     "1\xEF\xBC\x89\n",
     1, "a full-width parenthesis"},
    {"ignored-text", "IF GEARUP() AND GEARDOWN()\nENDIF\n", 1, "there is no AND"},
    {"ignored-text", "IF GEARUP() GOTO X\nENDIF\nX:\n", 1, "there is no one-line IF"},
};

TEST(Warnings, EachTrapIsNamedWhereItIs) {
  for (const Trap& trap : kTraps) {
    std::vector<Diagnostic> found = check(trap.script);
    bool seen = false;
    for (const Diagnostic& d : found) {
      seen = seen || (d.severity == Severity::kWarning && d.warning == trap.warning &&
                      d.line == trap.line && d.text.find(trap.says) != std::string::npos);
    }
    EXPECT_TRUE(seen) << trap.warning << " on:\n" << trap.script << "\ngot:\n" << describe(found);
  }
}

// A trap that two warnings could claim is named once, by the one that says
// what happens.
TEST(Warnings, ATrapIsNamedOnce) {
  struct Case {
    std::string_view script;
    const char* warnings;  // every warning found, in order
  };
  const Case cases[] = {
      {"PRINT \"A\rB\"\n", "cr-line-ends "},
      {"PRINT \"A\tB\"\n", "control-in-text "},
  };
  for (const Case& c : cases) {
    const std::vector<Diagnostic> found = check(c.script);
    std::string warnings;
    for (const Diagnostic& d : found) warnings += std::string(d.warning) + " ";
    EXPECT_EQ(warnings, c.warnings) << c.script << "\ngot:\n" << describe(found);
  }
}

// Lines that do what they say, among them the manual's own forms.
const std::string_view kCleanScripts[] = {
    "SETVAR(ALTMSL, 1000)\nSETVAR(ALTMSL ,5)\nSETVAR(A,-1)\nSETVAR(A,40000)\nSETVAR(ALTMSL,40000\n",
    "WAIT(1) ; a comment after a statement\nNOMENU ; no menu\nEQU SCORE 1076   ; the letter S\n",
    "PRINT \"\"\nPRINT\nPLAY \"TOWER1.VOC\"\nPRINTVAR(A,\"a,b(c)\")\nVIEW(1.5,\"\")\n",
    "WAIT(-3.75)\nSETPOSITION(1.25,-3.75,100)\nWAIT(2.5E2)\n",
    "IF XPNDR(1200)\nENDIF\nIF ADF(7)\nENDIF\nIF KEY(\"A\")\nENDIF\nIF KEY(28)\nENDIF\n",
    "IF KEY(\",\")\nENDIF\nIF KEY(\")\")\nENDIF\nIF KEY(\"(\")\nENDIF\n",
    "IF GEARUP()\nENDIF\nIF NAV1(113.90)\nENDIF\nIF VARTEST(ALTMSL,1000,2000)\nENDIF\n",
    "A := B + C\nEQU SPEED 1\nEQU SPEED 1\nMOVEVAR(A,Z)\n",
    "START:\n  PRINT \"x\"\r\n\tGOTO START\n",
    "GOSUB SUB\nONCRASH CRASHED\nEOF\nSUB:\nRETURN\nCRASHED:\nRESET\nGOTO SUB\n",
    "TOP:\nIF KEY(\"Q\")\n  GOTO DONE\nENDIF\nWAIT(1)\nGOTO TOP\nDONE:\n",
    "; only comments\n\n   ; and blank lines\nKEY\n",
    // Subroutines with a loop inside, a RETURN on every way, a GOTO to the end.
    "GOSUB S\nGOSUB T\nEOF\nS:\nLOOP:\nIF KEY(\"Q\")\nRETURN\nENDIF\nGOTO LOOP\n"
    "T:\nIF GEARUP()\nRETURN\nENDIF\nRETURN\n",
    "START:\nIF KEY(\"Q\")\nGOTO DONE\nENDIF\nGOTO START\nDONE:\n",
    "EQU SCORE 1076\nEQU BONUS 5000\nA := B * C + D\nA := B + C\nSCORE := SCORE + BONUS\n",
    "IF HEADING(350,10)\nENDIF\nIF ALTITUDE(1000,1000)\nENDIF\nIF NAV1(113.901)\nENDIF\nIF "
    "COM(118.125)\nENDIF\nIF COM(199.994)\nENDIF\n",
    "IF COM(118.10)\nENDIF\nSETVAR(A,2.5E2)\nIF KEY(\"A\")\nENDIF\nPRINT "
    "\"\xE2\x80\x9CHi\xE2\x80\x9D\"\n",
    "RETURN\n\x1A",
    "SETVAR(A,-32768)\nSETVAR(A,65535)\n",  // the edges of 16 bits, signed and not
    "PRINT \"A\"\nRETURN\r",                // a lone CR as the script's last byte
};

TEST(Warnings, NoneOnScriptsThatDoWhatTheySay) {
  for (std::string_view script : kCleanScripts) {
    std::vector<Diagnostic> found = check(script);
    EXPECT_TRUE(found.empty()) << script << "\ngot:\n" << describe(found);
  }
}

std::vector<Diagnostic> errors(std::string_view script) {
  std::vector<Diagnostic> found;
  for (const Diagnostic& d : check(script)) {
    if (d.severity != Severity::kWarning) found.push_back(d);
  }
  return found;
}

struct Expected {
  Severity severity;
  std::uint32_t line;
  std::uint32_t column;
  const char* says;
};

void expect_errors(std::string_view script, const std::vector<Expected>& expected) {
  std::vector<Diagnostic> found = errors(script);
  SCOPED_TRACE(std::string(script) + "\ngot:\n" + describe(found));
  ASSERT_EQ(found.size(), expected.size());
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].severity, expected[i].severity) << i;
    EXPECT_EQ(found[i].line, expected[i].line) << i;
    EXPECT_EQ(found[i].column, expected[i].column) << i;
    EXPECT_NE(found[i].text.find(expected[i].says), std::string::npos) << i;
  }
}

TEST(Errors, EveryMistakeInOneRun) {
  expect_errors(
      "EQU SPEED 5\n\tSETVAR(SPEEDD,5)\nPRNT \"x\"\nIF ALTITUDE (1,2)\nENDIF\nA := B ; total\n",
      {{Severity::kError, 2, 9, "Unknown Variable 'SPEEDD' (did you mean 'SPEED'?)"},
       {Severity::kError, 3, 1, "Syntax Error: 'PRNT' is no keyword (did you mean 'PRINT'?)"},
       {Severity::kError, 4, 4, "Unknown condition 'ALTITUDE ' (no blank may stand"},
       {Severity::kError, 6, 6, "a comment after an assignment becomes part of its last name"}});
}

TEST(Errors, LabelsAtEveryUseAndBothDefinitions) {
  expect_errors("GOTO NOWHERE\nHERE:\nGOSUB NOWHERE\nHERE:\nGOTO HERE\n",
                {{Severity::kError, 4, 1, "Duplicate Label 'HERE'"},
                 {Severity::kNote, 2, 0, "'HERE' is first defined here"},
                 {Severity::kError, 1, 6, "Unknown label : NOWHERE"},
                 {Severity::kError, 3, 7, "Unknown label : NOWHERE"}});
}

TEST(Errors, AnOpenIfAtTheIfThatOpenedIt) {
  expect_errors("IF GEARUP()\n  IF GEARDOWN()\n  ENDIF\nPRINT \"x\"\n",
                {{Severity::kError, 1, 1, "Unknown label : IFLBL1: this IF has no ENDIF"}});
}

TEST(Errors, QuietAboutWhatFollowsFromAnEarlierError) {
  // The IF in error still pairs with its ENDIF.
  expect_errors("IF GEARUP\nENDIF\n", {{Severity::kError, 1, 4, "Syntax error in IF command"}});
  // So do a misspelt IF and ENDIF.
  expect_errors(
      "IFF GEARUP()\nENDIF\nIF GEARDOWN()\nENDIFF\n",
      {{Severity::kError, 1, 1, "Syntax Error: 'IFF' is no keyword (did you mean 'IF'?)"},
       {Severity::kError, 4, 1, "Syntax Error: 'ENDIFF' is no keyword (did you mean 'ENDIF'?)"}});
  // A name whose EQU failed is not unknown again.
  expect_errors("EQU SPEED FAST\nSETVAR(SPEED,1)\n",
                {{Severity::kError, 1, 5, "Bad Equate 'SPEED'"}});
  // A label on a line too long is still defined.
  expect_errors("L:" + std::string(300, ';') + "\nGOTO L\n",
                {{Severity::kError, 1, 256, "Line too long"}});
  // A UTF-16 script fails on its first line, and that says it all.
  EXPECT_EQ(errors(std::string_view("P\0R\0I\0N\0T\0\n\0G\0O\0T\0O\0\n\0", 22)).size(), 1u);
  // A full table ends the check: what follows would all come from it.
  std::string nine = "";
  for (int i = 0; i < 9; ++i) nine += "IF GEARUP()\n";
  expect_errors(nine + "GOTO NOWHERE\n",
                {{Severity::kError, 9, 1, "Too many nested IF statements"}});
}

TEST(Errors, AMisspeltLabelIsReportedOnce) {
  // The label meant is neither "never used" nor are its lines "never reached".
  for (std::string_view script :
       {"START:\nPRINT \"x\"\nGOTO STRAT\n", "GOTO LOPP\nEOF\nLOOP:\nPRINT \"x\"\nGOTO LOOP\n",
        "GOSUB GRET\nEOF\nGREET:\nPRINT \"x\"\nRETURN\n"}) {
    std::vector<Diagnostic> found = check(script);
    SCOPED_TRACE(std::string(script) + "\ngot:\n" + describe(found));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NE(found[0].text.find("did you mean"), std::string::npos);
  }
  // END in a block closes it, as the ENDIF it stands for would.
  expect_errors("IF GEARUP()\nEND\nEOF\n",
                {{Severity::kError, 2, 1, "Syntax Error: 'END' is no keyword (ENDIF closes"}});
}

TEST(Errors, AFrequencyRoundedOutOfRangeIsOnlyAnError) {
  std::vector<Diagnostic> found = check("IF COM(199.996)\nENDIF\n");
  ASSERT_EQ(found.size(), 1u) << describe(found);
  EXPECT_NE(found[0].text.find("Bad frequency"), std::string::npos);
}

// "Did you mean" at the edges of its rule: one edit in four characters, so
// two edits in a name of eight and one in a name of seven; of two names
// equally close, the first in byte order, whichever was defined first.
TEST(Errors, DidYouMeanAtTheEdgesOfItsRule) {
  const std::string_view script =
      "EQU FLAPSETS 1\nEQU FLAPSET 1\nSETVAR(FLXPSEXS,1)\nSETVAR(FLXPSEX,1)\nSETVAR(FLAPSEX,1)\n"
      "EQU SPEEDB 1\nEQU SPEEDA 2\nSETVAR(SPEEDC,1)\n";
  expect_errors(script,
                {{Severity::kError, 3, 8, "Unknown Variable 'FLXPSEXS' (did you mean 'FLAPSETS'?)"},
                 {Severity::kError, 4, 8, "Unknown Variable 'FLXPSEX'"},
                 {Severity::kError, 5, 8, "Unknown Variable 'FLAPSEX' (did you mean 'FLAPSET'?)"},
                 {Severity::kError, 8, 8, "Unknown Variable 'SPEEDC' (did you mean 'SPEEDA'?)"}});
  const std::vector<Diagnostic> found = errors(script);
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[1].text, "Unknown Variable 'FLXPSEX'");  // no suggestion
}

TEST(Errors, ANameUsedBeforeItsEqu) {
  expect_errors("SETVAR(SPEED,1)\nEQU SPEED 5\n",
                {{Severity::kError, 1, 8, "(it is defined by the EQU on line 2, after this use)"}});
}

TEST(Flow, BlocksHandlersAndReturns) {
  zef::ByteSource source(
      std::string_view("ONCRASH CRASHED\nGOSUB SUB\nEOF\nSUB:\nRETURN\nCRASHED:\nRESET\nIF "
                       "GEARUP()\nGOTO SUB\nENDIF\n"
                       "RETURN2\nLOST:\nPRINT \"x\"\n"));
  zefcheck::FlowGraph graph = zefcheck::build_flow_graph(zefcheck::check_script(source));
  ASSERT_EQ(graph.nodes.size(), 5u);
  EXPECT_EQ(graph.nodes[4].kind, zefcheck::NodeKind::kEnd);  // after the EOF
  EXPECT_EQ(graph.nodes[0].name, "start");
  EXPECT_EQ(graph.nodes[1].name, "SUB");
  EXPECT_TRUE(graph.nodes[1].subroutine);
  EXPECT_EQ(graph.nodes[2].name, "CRASHED");
  EXPECT_EQ(graph.nodes[2].handles, std::vector<std::string>{"ONCRASH"});
  EXPECT_EQ(graph.nodes[3].name, "LOST");
  EXPECT_FALSE(graph.nodes[3].reachable);
  EXPECT_TRUE(graph.nodes[2].reachable);
  auto has_edge = [&](std::size_t from, std::size_t to, zefcheck::EdgeKind kind) {
    for (const zefcheck::FlowEdge& e : graph.edges) {
      if (e.from == from && e.to == to && e.kind == kind) return true;
    }
    return false;
  };
  EXPECT_TRUE(has_edge(0, 2, zefcheck::EdgeKind::kHandler));
  EXPECT_TRUE(has_edge(0, 1, zefcheck::EdgeKind::kGosub));
  EXPECT_FALSE(has_edge(1, 0, zefcheck::EdgeKind::kGosub));  // one edge: the call and the return
  EXPECT_TRUE(has_edge(2, 1, zefcheck::EdgeKind::kGoto));
  EXPECT_FALSE(has_edge(2, 3, zefcheck::EdgeKind::kFallThrough));  // RETURN2 ends the way
}

// A subroutine that sets a crash handler ending in RETURN, and ends in
// RETURN itself, is called and returns by one GOSUB edge: neither its
// RETURN nor the handler's draws a second way back.
TEST(Flow, SubroutineThatSetsAHandlerReturnsByOneEdge) {
  zef::ByteSource source(std::string_view(
      "GOSUB SUB\nEOF\nSUB:\nONCRASH CRASHED\nRETURN\nCRASHED:\nPRINT \"X\"\nRETURN\n"));
  zefcheck::FlowGraph graph = zefcheck::build_flow_graph(zefcheck::check_script(source));
  ASSERT_GE(graph.nodes.size(), 3u);
  ASSERT_EQ(graph.nodes[1].name, "SUB");
  ASSERT_EQ(graph.nodes[2].name, "CRASHED");
  std::string edges;  // every edge that joins the caller and the subroutine or its handler
  for (const zefcheck::FlowEdge& e : graph.edges) {
    if (e.from <= 2 && e.to <= 2 && e.kind != zefcheck::EdgeKind::kHandler) {
      edges += std::to_string(e.from) + "->" + std::to_string(e.to) + " " + e.label + "\n";
    }
  }
  EXPECT_EQ(edges, "0->1 GOSUB\n");
}

}  // namespace
