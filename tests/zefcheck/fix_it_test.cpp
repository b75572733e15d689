// Every kind of fix ZEFCHECK gives, applied to the script through the span
// the finding carries: the finding is gone, ZEF compiles the result, and its
// records do what the line meant (the bytes show it).
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/compiler.h"
#include "tests/support/run_program.h"
#include "zefcheck/checker.h"

namespace {

using zefcheck::Diagnostic;

std::vector<Diagnostic> check(std::string_view script) {
  zef::ByteSource source(script);
  return zefcheck::check_script(source).diagnostics;
}

// The script with `fix` made: columns count bytes of the line as written.
std::string apply_fix(std::string_view script, const zefcheck::FixIt& fix) {
  std::size_t start = 0;
  // Lines count from 1, so this steps over fix.line - 1 line feeds. The script must hold that
  // many: a failed find gives npos, and npos + 1 wraps to 0.
  for (std::uint32_t line = 1; line < fix.line; ++line) start = script.find('\n', start) + 1;
  // Columns count from 1 too: in SETVAR(A,0x10) the number starts at column 10, which is offset 9
  // on the first line.
  std::size_t at = start + fix.column - 1;
  // A length of 0 inserts without removing anything, and a replacement may hold line feeds, so a
  // fix can add a whole line.
  return std::string(script.substr(0, at)) + fix.replacement +
         std::string(script.substr(at + fix.length));
}

struct Compiled {
  int status;
  std::string bytes;
};

// Compiles in memory and copies the scenario's bytes into the result, because the scenario file
// ends with this call. What ZEF prints to the console is dropped, so a failure shows only in the
// status.
Compiled compile(std::string_view script) {
  zef::ByteSource source(script);
  zef::MemoryScenarioFile scenario;
  std::ostringstream console;
  zef::CompileResult result = zef::compile_source(source, scenario, console);
  return {result.status, std::string(scenario.bytes().begin(), scenario.bytes().end())};
}

// One case of the table: a script with a finding that carries a fix, and what must come of making
// that fix. The bytes are compared as well as the text because a script can compile and still do
// something other than the line meant.
struct Fix {
  const char* finding;  // the warning's name, or "error"
  std::string_view script;
  std::string_view fixed;
  const char* bytes;  // what ZEF writes for the fixed script
};

// The bytes must be spelled just as test_support::hex prints them, since the two are compared as
// text. The fixed script is compared whole, so lines the fix does not touch must be repeated
// unchanged.
const Fix kFixes[] = {
    {"parentheses", "WAIT 1\n", "WAIT(1)\n", "06 00 08 00 00 00 01 00"},
    {"number", "SETVAR(A,0x10)\n", "SETVAR(A,16)\n", "0A 00 08 00 10 04 10 00"},
    {"number", "EQU X1 0x1100\nSETVAR(X1,1)\n", "EQU X1 4352\nSETVAR(X1,1)\n",
     "0A 00 08 00 00 11 01 00"},
    // The number is added to the variable, not the variable at address 1.
    {"error", "EQU FAULTS 1100\nFAULTS := FAULTS + 1\n", "EQU FAULTS 1100\nADDVAR(FAULTS,1)\n",
     "0B 00 08 00 4C 04 01 00"},
    {"error", "EQU FAULTS 1100\nFAULTS := FAULTS - 2\n", "EQU FAULTS 1100\nADDVAR(FAULTS,-2)\n",
     "0B 00 08 00 4C 04 FE FF"},
    {"error", "EQU FAULTS 1100\nFAULTS := 5\n", "EQU FAULTS 1100\nSETVAR(FAULTS,5)\n",
     "0A 00 08 00 4C 04 05 00"},
    {"error", "IF GEARUP()\nPRINT \"x\"\nEND\n", "IF GEARUP()\nPRINT \"x\"\nENDIF\n",
     "01 00 08 00 0E 00 0F 00 04 00 0E 00 78 00"},
    {"error", "PRINT \"x\"\nend\n", "PRINT \"x\"\nEOF\n", "04 00 06 00 78 00 00 00 0A 00"},
    {"key-text", "IF KEY(\"Esc\")\nENDIF\n", "IF KEY(1)\nENDIF\n", "01 00 0A 00 0A 00 00 00 01 00"},
    {"inverted-range", "IF ALTITUDE(2000,1000)\nENDIF\n", "IF ALTITUDE(1000,2000)\nENDIF\n",
     "01 00 10 00 10 00 02 00 00 00 E8 03 00 00 D0 07"},
    // The same channel as before, now written as it is read.
    {"frequency", "IF NAV1(113.899)\nENDIF\n", "IF NAV1(113.90)\nENDIF\n",
     "01 00 0A 00 0A 00 05 00 90 13"},
    {"precedence", "A := B + C * D\n", "A := C * D + B\n",
     "13 00 16 00 10 04 14 04 03 00 16 04 01 00 12 04 00 00 13 00 00 00"},
    {"look-alike", "PRINT \xE2\x80\x9CHi\xE2\x80\x9D\n", "PRINT \"Hi\"\n", "04 00 07 00 48 69 00"},
    {"look-alike", "WAIT\xC2\xA0(1)\n", "WAIT (1)\n", "06 00 08 00 00 00 01 00"},
    {"missing-return", "GOSUB A\nGOSUB B\nEOF\nA:\nPRINT \"a\"\nB:\nRETURN\n",
     "GOSUB A\nGOSUB B\nEOF\nA:\nPRINT \"a\"\nRETURN\nB:\nRETURN\n",
     "08 00 06 00 10 00 08 00 0C 00 1A 00 00 00 10 00 04 00 16 00 61 00 09 00 1A 00 09 00 1E 00"},
    {"missing-eof", "START:\nIF KEY(\"Q\")\nGOTO START\nENDIF\nPRINT \"x\"\n",
     "START:\nIF KEY(\"Q\")\nGOTO START\nENDIF\nPRINT \"x\"\nEOF\n",
     "01 00 0A 00 0E 00 00 00 10 00 02 00 00 00 04 00 14 00 78 00 00 00 18 00"},
    {"return-without-gosub", "GOSUB S\nGOTO S\nS:\nRETURN\n", "GOSUB S\nGOSUB S\nS:\nRETURN\n",
     "08 00 06 00 0C 00 08 00 0C 00 0C 00 09 00 10 00"},
    {"after-ctrl-z", "RETURN\n\x1APRINT \"x\"\n", "RETURN\nPRINT \"x\"\n",
     "09 00 04 00 04 00 0A 00 78 00"},
};

TEST(FixIts, EachFixMendsItsLineAndCompiles) {
  for (const Fix& fix : kFixes) {
    SCOPED_TRACE(std::string(fix.script));
    std::vector<Diagnostic> found = check(fix.script);
    // Takes the first finding of the wanted kind that has a fix and passes over those without one.
    // "error" is matched by severity and any other name by the warning's own name, so a row for an
    // error does not say which error it is.
    auto with_fix = std::find_if(found.begin(), found.end(), [&](const Diagnostic& d) {
      return d.fix &&
             (std::string_view(fix.finding) == "error" ? d.severity == zefcheck::Severity::kError
                                                       : d.warning == fix.finding);
    });
    // This has to be an ASSERT, because the iterator is dereferenced next. It ends the whole test,
    // so the rows after a failing one are not tried, while a failed EXPECT below lets them run.
    ASSERT_NE(with_fix, found.end()) << "no " << fix.finding << " with a fix";
    std::string fixed = apply_fix(fix.script, *with_fix->fix);
    EXPECT_EQ(fixed, fix.fixed);
    Compiled compiled = compile(fixed);
    EXPECT_EQ(compiled.status, 0);
    EXPECT_EQ(test_support::hex(compiled.bytes), fix.bytes);
    for (const Diagnostic& d : check(fixed)) {
      // Only a finding of the same name and severity on the same line counts as still there. The
      // fixed script may have other findings, or the same one on another line, as when the fix
      // moves later lines down.
      EXPECT_FALSE(d.line == with_fix->line && d.warning == with_fix->warning &&
                   d.severity == with_fix->severity)
          << "still: " << d.text;
    }
  }
}

}  // namespace
