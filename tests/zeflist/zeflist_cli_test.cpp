// The real ZEFLIST binary: its messages and exit statuses, its listing on
// stdout, and the round trip through the real ZEF.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/run_program.h"

namespace {

using test_support::read_file;
using test_support::run_program;
using test_support::TempDir;
using test_support::write_file;

struct CliCase {
  const char* name;
  std::vector<std::string> args;  // "@name" is a file of the test's folder
  std::string file_bytes;         // written to "@scn" first
  const char* output;
};

TEST(ZeflistCli, FailuresPrintOneMessageAndExit1) {
  const CliCase cases[] = {
      {"no argument", {}, "", "USAGE:  ZEFLIST scenario.scn\n"},
      {"two arguments", {"@scn", "@scn"}, "", "USAGE:  ZEFLIST scenario.scn\n"},
      {"missing file", {"@missing"}, "", "Cannot open input file!\n"},
      {"--names without a script", {"--names", "@scn"}, "", "USAGE:  ZEFLIST scenario.scn\n"},
      {"missing script", {"--names", "@missing", "@scn"}, "", "Cannot open script file!\n"},
      {"folder", {"@"}, "", "Cannot open input file!\n"},
      {"truncated record",
       {"@scn"},
       std::string("\x09\x00\x04\x00\x06\x00", 6),
       "Truncated record at offset 0x0004\n"},
      {"longer than 65535 bytes", {"@scn"}, std::string(70000, '\0'), "Scenario file too long\n"},
  };
  for (const CliCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_file(dir.file("scn"), c.file_bytes);
    std::vector<std::string> args;
    for (const std::string& arg : c.args)
      args.push_back(arg[0] == '@' ? dir.file(arg.substr(1)) : arg);
    test_support::ProgramResult result = run_program(ZEFLIST_BINARY, args);
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.exit_status, 1);
  }
}

TEST(ZeflistCli, PrintsTheListingAndExits0) {
  TempDir dir;
  ASSERT_EQ(run_program(ZEF_BINARY, {std::string(FIXTURES_DIR) + "/blocks.zef", dir.file("scn")})
                .exit_status,
            0);
  test_support::ProgramResult result = run_program(ZEFLIST_BINARY, {dir.file("scn")});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.output, read_file(std::string(FIXTURES_DIR) + "/blocks.lst"));
}

// A listing that cannot be written is no success, though no message can be
// printed on the output that failed.
TEST(ZeflistCli, FailedWriteOfTheListingExits1) {
#if defined(_WIN32)
  GTEST_SKIP() << "needs /dev/full and a POSIX shell";
#endif
  TempDir dir;
  ASSERT_EQ(run_program(ZEF_BINARY, {std::string(FIXTURES_DIR) + "/blocks.zef", dir.file("scn")})
                .exit_status,
            0);
  test_support::ProgramResult result = run_program(
      "/bin/sh", {"-c", "\"$0\" \"$1\" >/dev/full; echo $?", ZEFLIST_BINARY, dir.file("scn")});
  EXPECT_EQ(result.output, "1\n");
}

// ZEF, ZEFLIST and ZEF again, as a script author would run them.
TEST(ZeflistCli, RoundTripThroughTheRealCompiler) {
  int scripts = 0;
  for (const char* folder : {EXAMPLES_DIR, FIXTURES_DIR}) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().extension() != ".zef") continue;
      SCOPED_TRACE(entry.path().filename().string());
      ++scripts;
      TempDir dir;
      ASSERT_EQ(run_program(ZEF_BINARY, {entry.path().string(), dir.file("first.scn")}).exit_status,
                0);
      test_support::ProgramResult listed = run_program(ZEFLIST_BINARY, {dir.file("first.scn")});
      ASSERT_EQ(listed.exit_status, 0) << listed.output;
      write_file(dir.file("listing.zef"), listed.output);
      test_support::ProgramResult again =
          run_program(ZEF_BINARY, {dir.file("listing.zef"), dir.file("second.scn")});
      ASSERT_EQ(again.exit_status, 0) << again.output;
      EXPECT_EQ(test_support::hex(read_file(dir.file("second.scn"))),
                test_support::hex(read_file(dir.file("first.scn"))));
    }
  }
  EXPECT_GT(scripts, 0);
}

// --names through the binary: the tour listed with its own names and comments, which the
// real ZEF compiles back to the same file.
TEST(ZeflistCli, NamesFromTheScriptRoundTrip) {
  TempDir dir;
  const std::string tour = std::string(EXAMPLES_DIR) + "/tour.zef";
  ASSERT_EQ(run_program(ZEF_BINARY, {tour, dir.file("first.scn")}).exit_status, 0);
  test_support::ProgramResult listed =
      run_program(ZEFLIST_BINARY, {"--names", tour, dir.file("first.scn")});
  ASSERT_EQ(listed.exit_status, 0) << listed.output;
  EXPECT_NE(listed.output.find("\nEQU SCORE 1076\n"), std::string::npos) << listed.output;
  EXPECT_NE(listed.output.find("ONCRASH CRASHED\n"), std::string::npos) << listed.output;
  EXPECT_NE(listed.output.find("\n;  TOUR.ZEF  -  \"Evening approach\"\n"), std::string::npos)
      << listed.output;
  write_file(dir.file("listing.zef"), listed.output);
  ASSERT_EQ(run_program(ZEF_BINARY, {dir.file("listing.zef"), dir.file("second.scn")}).exit_status,
            0);
  EXPECT_EQ(test_support::hex(read_file(dir.file("second.scn"))),
            test_support::hex(read_file(dir.file("first.scn"))));
}

}  // namespace
