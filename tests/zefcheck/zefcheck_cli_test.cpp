// The real ZEFCHECK binary: its output form, options and exit status, and a
// graph that Graphviz's dot renders.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/run_program.h"
#include "zefcheck/warnings.h"

namespace {

using test_support::ProgramResult;

// Runs ZEFCHECK through the shell, standard error after standard output on
// one pipe, as an editor reads it.
ProgramResult zefcheck(const std::string& arguments, const std::string& dir = "") {
  return test_support::run_program(
      "/bin/sh", {"-c", std::string("\"") + ZEFCHECK_BINARY + "\" " + arguments + " 2>&1"}, dir);
}

TEST(ZefcheckCli, SaysNothingAboutTheTour) {
  ProgramResult result = zefcheck(std::string("\"") + TOUR_SCRIPT + "\"");
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.exit_status, 0);
}

TEST(ZefcheckCli, DiagnosticsInGccForm) {
  test_support::TempDir dir;
  test_support::write_file(dir.file("takeoff.zef"), "EQU SPEED 5\n\tSETVAR(SPEEDD,5)\nWAIT 25\n");
  ProgramResult result = zefcheck("takeoff.zef", dir.path());
  EXPECT_EQ(result.output,
            "takeoff.zef:2:9: error: Unknown Variable 'SPEEDD' (did you mean 'SPEED'?)\n"
            "    2 |         SETVAR(SPEEDD,5)\n"
            "      |                ^~~~~~\n"
            "takeoff.zef:3:6: warning: operands without parentheses are read from the second "
            "character ('25' is read as '5') [-Wparentheses]\n"
            "    3 | WAIT 25\n"
            "      |      ^\n"
            "1 error, 1 warning generated\n");
  EXPECT_EQ(result.exit_status, 1);
}

TEST(ZefcheckCli, WarningOptionsAndExitStatus) {
  test_support::TempDir dir;
  test_support::write_file(dir.file("wait.zef"), "WAIT 25\n");
  ProgramResult warned = zefcheck("wait.zef", dir.path());
  EXPECT_NE(warned.output.find("[-Wparentheses]"), std::string::npos) << warned.output;
  EXPECT_EQ(warned.exit_status, 0);

  ProgramResult quiet = zefcheck("-Wno-parentheses wait.zef", dir.path());
  EXPECT_EQ(quiet.output, "");
  EXPECT_EQ(quiet.exit_status, 0);

  ProgramResult again = zefcheck("-Wno-parentheses -Wparentheses wait.zef", dir.path());
  EXPECT_NE(again.output.find("[-Wparentheses]"), std::string::npos);

  ProgramResult strict = zefcheck("-Werror wait.zef", dir.path());
  EXPECT_NE(strict.output.find("wait.zef:1:6: error: operands without parentheses"),
            std::string::npos)
      << strict.output;
  EXPECT_NE(strict.output.find("[-Werror=parentheses]"), std::string::npos);
  EXPECT_EQ(strict.exit_status, 1);

  // A warning's own setting beats -Werror, whatever the order; the last of
  // its own settings wins; -Werror=NAME turns it on too.
  test_support::write_file(dir.file("two.zef"), "WAIT 25\nL1:\n");
  const std::pair<const char*, const char*> settings[] = {
      {"", "0 errors, 2 warnings"},
      {"-Werror=parentheses", "1 error, 1 warning"},
      {"-Werror -Wno-error=unused-label", "1 error, 1 warning"},
      {"-Wno-error=unused-label -Werror", "1 error, 1 warning"},
      {"-Werror=unused-label -Wno-error=unused-label", "0 errors, 2 warnings"},
      {"-Wno-parentheses -Werror=parentheses", "1 error, 1 warning"},
      {"-Werror -Wno-error", "0 errors, 2 warnings"},
  };
  for (const auto& [options, counts] : settings) {
    ProgramResult run = zefcheck(std::string(options) + " two.zef", dir.path());
    std::string summary = std::string(counts) + " generated\n";
    if (summary.starts_with("0 errors, ")) summary = summary.substr(10);
    EXPECT_TRUE(run.output.ends_with(summary)) << options << ":\n" << run.output;
    EXPECT_EQ(run.exit_status, summary.find("error") != std::string::npos ? 1 : 0) << options;
  }
}

// The summary line counts the findings of every script of the run: errors
// (warnings made errors among them) and warnings, not notes.
TEST(ZefcheckCli, SummaryCountsEveryScript) {
  test_support::TempDir dir;
  test_support::write_file(dir.file("a.zef"), "L1:\nL1:\nGOTO L1\n");  // an error and its note
  test_support::write_file(dir.file("b.zef"), "WAIT 25\nWAIT 26\n");
  const std::pair<const char*, const char*> runs[] = {
      {"a.zef", "1 error generated\n"},
      {"b.zef", "2 warnings generated\n"},
      {"a.zef b.zef missing.zef", "2 errors, 2 warnings generated\n"},
  };
  for (const auto& [arguments, summary] : runs) {
    ProgramResult run = zefcheck(arguments, dir.path());
    EXPECT_TRUE(run.output.ends_with(summary)) << arguments << ":\n" << run.output;
  }
  test_support::write_file(dir.file("clean.zef"), "EOF\n");
  EXPECT_EQ(zefcheck("clean.zef", dir.path()).output, "");
}

// --format=json: gcc's JSON form, one array for the run, notes as children.
TEST(ZefcheckCli, JsonFormat) {
  test_support::TempDir dir;
  test_support::write_file(dir.file("a.zef"), "L1:\nL1:\nWAIT 25\nGOTO L1\n");
  ProgramResult run = test_support::run_program(
      "/bin/sh", {"-c", std::string("\"") + ZEFCHECK_BINARY + "\" --format=json a.zef missing.zef"},
      dir.path());
  EXPECT_EQ(run.output, "");  // findings go to standard error, not here
  ProgramResult both = zefcheck("--format=json -Werror=parentheses a.zef missing.zef", dir.path());
  EXPECT_EQ(both.exit_status, 1);
  const nlohmann::json findings = nlohmann::json::parse(both.output);
  const nlohmann::json expected = nlohmann::json::parse(R"json([
    {"kind": "error", "message": "Duplicate Label 'L1'",
     "locations": [{"caret": {"file": "a.zef", "line": 2, "column": 1},
                    "finish": {"file": "a.zef", "line": 2, "column": 2}}],
     "children": [{"kind": "note", "message": "'L1' is first defined here",
                   "locations": [{"caret": {"file": "a.zef", "line": 1, "column": 1},
                                  "finish": {"file": "a.zef", "line": 1, "column": 1}}]}]},
    {"kind": "error", "message": "operands without parentheses are read from the second character ('25' is read as '5')",
     "option": "-Werror=parentheses",
     "locations": [{"caret": {"file": "a.zef", "line": 3, "column": 6},
                    "finish": {"file": "a.zef", "line": 3, "column": 6}}],
     "children": []},
    {"kind": "error", "message": "Cannot open input file!",
     "locations": [{"caret": {"file": "missing.zef"}}], "children": []}
  ])json");
  EXPECT_EQ(findings, expected) << findings.dump(2);
}

// Colour only on a terminal that shows it (not with NO_COLOR, a dumb
// terminal or inside Emacs), unless asked for.
TEST(ZefcheckCli, ColourOnATerminal) {
  if (test_support::run_program("/bin/sh", {"-c", "command -v script"}).exit_status != 0) {
    GTEST_SKIP() << "no script(1) to give ZEFCHECK a terminal";
  }
  test_support::TempDir dir;
  test_support::write_file(dir.file("wait.zef"), "WAIT 25\n");
  const std::string binary = std::string("'") + ZEFCHECK_BINARY + "'";
  // On a terminal, with the environment given.
  auto on_terminal = [&](const std::string& environment, const std::string& options) {
    return "script -qec \"env -u INSIDE_EMACS -u NO_COLOR TERM=xterm " + environment + " " +
           binary + " " + options + " wait.zef\" /dev/null";
  };
  const std::pair<std::string, bool> cases[] = {
      {on_terminal("", ""), true},
      {on_terminal("NO_COLOR=1", ""), false},
      {on_terminal("NO_COLOR=", ""), true},
      {on_terminal("NO_COLOR=1", "--color=always"), true},
      {on_terminal("", "--color=never"), false},
      {on_terminal("TERM=dumb", ""), false},
      {on_terminal("INSIDE_EMACS=29.1,compile", ""), false},
      {binary + " wait.zef 2>&1", false},
      {binary + " --color=always wait.zef 2>&1", true},
  };
  for (const auto& [command, coloured] : cases) {
    ProgramResult run = test_support::run_program("/bin/sh", {"-c", command}, dir.path());
    EXPECT_NE(run.output.find("-Wparentheses"), std::string::npos) << command << run.output;
    EXPECT_EQ(run.output.find("\033[1;35mwarning:\033[m") != std::string::npos, coloured)
        << command << "\n"
        << run.output;
  }
}

TEST(ZefcheckCli, HelpVersionAndUsage) {
  ProgramResult listed = zefcheck("--list-warnings");
  EXPECT_EQ(listed.exit_status, 0);
  for (const zefcheck::Warning& warning : zefcheck::kWarnings) {
    EXPECT_NE(listed.output.find("-W" + std::string(warning.name) + " "), std::string::npos)
        << warning.name;
  }
  ProgramResult version = zefcheck("-Werror --version x.zef");
  EXPECT_EQ(version.output, "ZEFCHECK 1.0.0\n");
  EXPECT_EQ(version.exit_status, 0);
  // After `--` it is a script's name.
  ProgramResult script = zefcheck("-- --version");
  EXPECT_EQ(script.output, "--version: error: Cannot open input file!\n1 error generated\n");
  EXPECT_EQ(script.exit_status, 1);

  const std::pair<const char*, const char*> wrong[] = {
      {"", "USAGE:  ZEFCHECK [options] script.zef ...\n"},
      {"-Wno-such x.zef", "ZEFCHECK: error: unknown option '-Wno-such' (see ZEFCHECK --help)\n"},
      {"--graf x.zef", "ZEFCHECK: error: unknown option '--graf' (see ZEFCHECK --help)\n"},
  };
  for (const auto& [arguments, output] : wrong) {
    ProgramResult result = zefcheck(arguments);
    EXPECT_EQ(result.output, output) << arguments;
    EXPECT_EQ(result.exit_status, 1) << arguments;
  }
}

// Runs a shell command line in which "ZEFCHECK" and "TOUR" stand for the
// binary and the tour script; what the command prints on standard output is
// the result's output.
ProgramResult shell(std::string command, const std::string& dir) {
  for (const auto& [word, path] :
       {std::pair<std::string, std::string>{"ZEFCHECK", ZEFCHECK_BINARY}, {"TOUR", TOUR_SCRIPT}}) {
    for (std::size_t at = 0; (at = command.find(word, at)) != std::string::npos;) {
      const std::string quoted = "\"" + path + "\"";
      command.replace(at, word.size(), quoted);
      at += quoted.size();
    }
  }
  return test_support::run_program("/bin/sh", {"-c", command}, dir);
}

// A graph or findings that could not be written are a failed run, whatever
// the script holds.
TEST(ZefcheckCli, AnOutputThatCannotBeWrittenFailsTheRun) {
  test_support::TempDir dir;
  test_support::write_file(dir.file("wait.zef"), "WAIT 25\n");
  const std::pair<const char*, int> cases[] = {
      {"ZEFCHECK --graph TOUR > /dev/full", 1},
      {"ZEFCHECK --graph TOUR > /dev/null", 0},
      {"ZEFCHECK wait.zef 2> /dev/full", 1},
      {"ZEFCHECK wait.zef 2> /dev/null", 0},
      {"ZEFCHECK --list-warnings > /dev/full", 1},
      {"ZEFCHECK --help > /dev/full", 1},
      {"ZEFCHECK wait.zef 2>&-", 1},  // standard error closed: the warning is lost
      {"ZEFCHECK TOUR 2>&-", 1},      // as for a closed standard output: nothing can be shown
  };
  for (const auto& [command, status] : cases) {
    ProgramResult result = shell(command, dir.path());
    EXPECT_EQ(result.output, "") << command;
    EXPECT_EQ(result.exit_status, status) << command;
  }
}

// Out of memory at any point is one message on standard error and status 1,
// never an abort. The allocations are failed from the Nth on, for N spread
// over the whole run.
TEST(ZefcheckCli, OutOfMemoryIsOneMessage) {
#if defined(HARDENING_SANITIZED)
  GTEST_SKIP() << "the fault-injection library cannot be preloaded with the sanitizers";
#endif
  test_support::TempDir dir;
  int runs = 0;
  for (long n = 1;; n += 1 + n / 8, ++runs) {
    const std::string fired = "fired" + std::to_string(n);
    ProgramResult result =
        shell("FAULT_MALLOC=" + std::to_string(n) + " FAULT_FIRED=" + fired +
                  " LD_PRELOAD='" FAULT_LIBRARY "' ZEFCHECK --graph TOUR 2>&1 > /dev/null",
              dir.path());
    if (!test_support::file_exists(dir.file(fired))) {
      EXPECT_EQ(result.exit_status, 0) << "N=" << n << ": " << result.output;
      break;
    }
    EXPECT_EQ(result.output, "ZEFCHECK: error: out of memory\n") << "N=" << n;
    EXPECT_EQ(result.exit_status, 1) << "N=" << n;
  }
  EXPECT_GT(runs, 10) << "the library counted few allocations";
}

TEST(ZefcheckCli, GoesOnPastAFileItCannotOpen) {
  test_support::TempDir dir;
  test_support::write_file(dir.file("good.zef"), "RETURN\n");
  ProgramResult result = zefcheck("missing.zef . good.zef", dir.path());
  EXPECT_EQ(result.output,
            "missing.zef: error: Cannot open input file!\n"
            ".: error: Cannot open input file!\n"
            "2 errors generated\n");
  EXPECT_EQ(result.exit_status, 1);
}

TEST(ZefcheckCli, GraphOfTheTourRendersWithDot) {
  test_support::TempDir dir;
  ProgramResult dot =
      zefcheck(std::string("--graph \"") + TOUR_SCRIPT + "\" > tour.dot", dir.path());
  EXPECT_EQ(dot.output, "");  // no diagnostics either
  EXPECT_EQ(dot.exit_status, 0);
  std::string graph = test_support::read_file(dir.file("tour.dot"));
  for (const char* part : {"digraph", "CRASHED  (ONCRASH handler)", "PENALTY  (subroutine)",
                           "label=\"GOSUB\"", "end of script", "label=\"IF KEY(\\\"Q\\\")\""}) {
    EXPECT_NE(graph.find(part), std::string::npos) << part << " not in:\n" << graph;
  }
  ProgramResult svg = test_support::run_program(
      "/bin/sh", {"-c", "dot -Tsvg tour.dot -o tour.svg 2>&1"}, dir.path());
  EXPECT_EQ(svg.output, "");
  EXPECT_EQ(svg.exit_status, 0);
  EXPECT_NE(test_support::read_file(dir.file("tour.svg")).find("<svg"), std::string::npos);
}

}  // namespace
