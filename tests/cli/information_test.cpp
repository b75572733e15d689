// --help and --version of every program, through the real binaries: as the
// only argument they print and exit 0; beside another argument they are file
// names like any other.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/version.h"
#include "tests/support/run_program.h"

namespace {

using test_support::hex;
using test_support::read_file;
using test_support::run_program;
using test_support::TempDir;
using test_support::write_file;

struct Program {
  std::string name;
  std::string binary;
  std::string usage;  // the first line of --help
};

const std::vector<Program> kPrograms = {
    {"ZEF", ZEF_BINARY, "Usage: ZEF infile outfile"},
    {"ZEFLIST", ZEFLIST_BINARY, "Usage: ZEFLIST [--names script.zef] scenario.scn"},
    {"DEPAKT", DEPAKT_BINARY,
     "Usage: DEPAKT [--strict] [--16] [--voc] [--wav] FILE1.VOC FILE2.VOC"},
    {"ENPAKT", ENPAKT_BINARY,
     "Usage: ENPAKT [--open-loop] [--strict] [--rate HZ] FILE1.VOC FILE2.VOC"},
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start != text.size()) lines.push_back(text.substr(start));
  return lines;
}

TEST(ProgramInformation, VersionIsTheProjectsOwn) {
  std::vector<Program> programs = kPrograms;
  programs.push_back({"ZEFCHECK", ZEFCHECK_BINARY, ""});
  for (const Program& program : programs) {
    const auto result = run_program(program.binary, {"--version"});
    EXPECT_EQ(result.output, program.name + " " + SCENARIO_TOOLS_VERSION + "\n");
    EXPECT_EQ(result.exit_status, 0) << program.name;
  }
}

// The usage line, then one line for each argument and option, each ending in
// a line feed and short enough for a terminal.
TEST(ProgramInformation, HelpShowsUsageAndEachArgument) {
  for (const Program& program : kPrograms) {
    const auto result = run_program(program.binary, {"--help"});
    EXPECT_EQ(result.exit_status, 0) << program.name;
    ASSERT_FALSE(result.output.empty()) << program.name;
    EXPECT_EQ(result.output.back(), '\n') << program.name;
    const std::vector<std::string> lines = lines_of(result.output);
    EXPECT_EQ(lines.front(), program.usage);
    for (const std::string& line : lines)
      EXPECT_LE(line.size(), 80u) << program.name << ": " << line;
    // Every word of the usage line after the name is explained on a line of its own.
    std::string words =
        program.usage.substr(program.usage.find(program.name) + program.name.size());
    for (std::size_t at = 0; (at = words.find_first_not_of(" []", at)) != std::string::npos;) {
      const std::size_t end = words.find_first_of(" []", at);
      const std::string word = words.substr(at, end - at);
      at = end;
      bool explained = false;
      for (std::size_t i = 1; i < lines.size(); ++i) explained |= lines[i].starts_with("  " + word);
      EXPECT_TRUE(explained) << program.name << ": no line for " << word;
    }
    for (const char* option : {"  --help", "  --version"}) {
      bool listed = false;
      for (const std::string& line : lines) listed |= line.starts_with(option);
      EXPECT_TRUE(listed) << program.name << ": no line for " << option;
    }
  }
}

// ZEFCHECK takes options: its help lists them, in the same form, and since
// they are read anywhere, --help and --version are not said to stand alone.
TEST(ProgramInformation, CheckerHelpListsItsOptions) {
  const auto result = run_program(ZEFCHECK_BINARY, {"--help"});
  EXPECT_EQ(result.exit_status, 0);
  const std::vector<std::string> lines = lines_of(result.output);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "Usage: ZEFCHECK [options] script.zef ...");
  for (const std::string& line : lines) EXPECT_LE(line.size(), 80u) << line;
  for (const char* option :
       {"  script.zef", "  -Werror", "  --graph", "  --list-warnings", "  --help", "  --version"}) {
    bool listed = false;
    for (const std::string& line : lines) listed |= line.starts_with(option);
    EXPECT_TRUE(listed) << "no line for " << option;
  }
  EXPECT_EQ(result.output.find("(as the only argument)"), std::string::npos) << result.output;
  EXPECT_EQ(run_program(ZEFCHECK_BINARY, {"x.zef", "--help"}).output, result.output);
}

// The frame adds the --help and --version lines under the program's own
// argument lines, their descriptions in the same column.
TEST(ProgramInformation, HelpAndVersionLinesAlignWithTheArguments) {
  const std::pair<std::string, std::string> ends[] = {
      {ZEF_BINARY,
       "  --help     prints this help (as the only argument)\n"
       "  --version  prints the version (as the only argument)\n"},
      {ENPAKT_BINARY,
       "  --help       prints this help (as the only argument)\n"
       "  --version    prints the version (as the only argument)\n"},
      {ZEFCHECK_BINARY,
       "  --help              prints this help\n"
       "  --version           prints the version\n"},
  };
  for (const auto& [binary, end] : ends) {
    const std::string help = run_program(binary, {"--help"}).output;
    EXPECT_TRUE(help.ends_with(end)) << help;
  }
}

// A console that cannot be written: --help and --version are not shown, and
// every program says so by its exit status.
TEST(ProgramInformation, UnwritableConsoleFailsHelpAndVersion) {
#if defined(_WIN32)
  GTEST_SKIP() << "needs /dev/full";
#else
  std::vector<Program> programs = kPrograms;
  programs.push_back({"ZEFCHECK", ZEFCHECK_BINARY, ""});
  for (const Program& program : programs) {
    for (const char* option : {"--help", "--version"}) {
      const auto result =
          run_program("/bin/sh", {"-c", "exec \"$0\" \"$1\" >/dev/full", program.binary, option});
      EXPECT_EQ(result.exit_status, 1) << program.name << " " << option;
    }
  }
#endif
}

// Beside a second argument, --help is the name of the script to compile.
TEST(ProgramInformation, WithAnotherArgumentItIsAFileName) {
  TempDir dir;
  write_file(dir.file("--help"), "EOF\n");
  const auto compiled = run_program(ZEF_BINARY, {"--help", "out.scn"}, dir.path());
  EXPECT_EQ(compiled.output,
            "EOF\nTotal length (bytes) : 4\nNumber of labels : 0\n"
            "Compilation Successful\n");
  EXPECT_EQ(compiled.exit_status, 0);
  EXPECT_EQ(hex(read_file(dir.file("out.scn"))), "00 00 04 00");

  const auto missing = run_program(DEPAKT_BINARY, {"--version", "out.voc"}, dir.path());
  EXPECT_EQ(lines_of(missing.output).back(), "Unable to open input file");
  EXPECT_EQ(missing.exit_status, 1);

  const auto two = run_program(ZEFLIST_BINARY, {"--help", "--version"}, dir.path());
  EXPECT_EQ(two.output, "USAGE:  ZEFLIST scenario.scn\n");
  EXPECT_EQ(two.exit_status, 1);
}

}  // namespace
