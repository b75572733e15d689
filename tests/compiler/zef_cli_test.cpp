// The real ZEF binary: arguments, files, console and exit status.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace {

using test_support::file_exists;
using test_support::hex;
using test_support::read_file;
using test_support::run_program;
using test_support::TempDir;
using test_support::write_file;

// Runs the compiler through its command line and compares what it prints, the status it returns
// and the bytes it leaves on disk. Each test makes its own TempDir, writes its scripts there,
// hands the paths to run_program and reads the files back, so the tests share only this path and
// can run in any order. Success means status 0 with a summary after the echoed script. The failure
// tests expect status 1 and, where a file was at stake, check that it is unchanged or was not
// created.
const std::string kZef = ZEF_BINARY;

TEST(ZefCli, CompilesAScriptAndPrintsTheSummary) {
  TempDir dir;
  // Mixes CRLF line ends with a last line that has none; the expected echo ends each line with a
  // bare line feed.
  write_file(dir.file("s.zef"), "START:\r\nPRINT \"HI\"\r\nGOTO START\r\nEOF");
  auto result = run_program(kZef, {dir.file("s.zef"), dir.file("s.scn")});
  EXPECT_EQ(result.output,
            "START:\nPRINT \"HI\"\nGOTO START\nEOF\n"
            "Total length (bytes) : 15\nNumber of labels : 1\nCompilation Successful\n");
  EXPECT_EQ(result.exit_status, 0);
  // PRINT takes 7 bytes and its second word is 7, the offset where it ends. GOTO takes the next 8
  // and ends in 0F 00, which is 15, the total in the summary. EOF adds no bytes.
  EXPECT_EQ(hex(read_file(dir.file("s.scn"))), "04 00 07 00 48 49 00 02 00 00 00 00 00 0F 00");
}

TEST(ZefCli, WrongArgumentCountPrintsUsage) {
  TempDir dir;
  write_file(dir.file("s.zef"), "RETURN\n");
  // Zero, one and three arguments: both sides of the two that are accepted.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {dir.file("s.zef")}, {dir.file("s.zef"), dir.file("a"), dir.file("b")}}) {
    auto result = run_program(kZef, args);
    EXPECT_EQ(result.output, "USAGE:  ZEF infile outfile\n");
    EXPECT_EQ(result.exit_status, 1);
  }
  EXPECT_FALSE(file_exists(dir.file("a")));
}

TEST(ZefCli, FailuresAreReportedWithStatusOne) {
  TempDir dir;
  write_file(dir.file("s.zef"), "RETURN\nGOTO NOWHERE\n");
  write_file(dir.file("good.zef"), "RETURN\n");
  std::filesystem::create_directory(dir.file("folder"));

  struct Case {
    const char* name;
    std::string input;
    std::string output;
    std::string message;  // the last line printed
  };
  // The output cases use a script that compiles, so only the output path can cause the failure.
  // /dev/full can be opened but refuses writes, hence a different message from the two paths that
  // cannot be opened.
  const Case cases[] = {
      {"missing input", dir.file("none.zef"), dir.file("o.scn"), "Cannot open input file!"},
      {"input is a folder", dir.file("folder"), dir.file("o.scn"), "Cannot open input file!"},
      {"output in a missing folder", dir.file("good.zef"), dir.file("no/o.scn"),
       "Cannot open output file!"},
      {"output is a folder", dir.file("good.zef"), dir.file("folder"), "Cannot open output file!"},
      {"output on a full disk", dir.file("good.zef"), "/dev/full", "Cannot write output file!"},
      {"undefined label", dir.file("s.zef"), dir.file("o.scn"),
       "Unknown label : NOWHERE ..Aborting!!!"},
  };
  for (const Case& c : cases) {
    auto result = run_program(kZef, {c.input, c.output});
    std::string text = result.output;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    // With a single line of output rfind gives npos, and npos + 1 wraps to 0, so the whole text is
    // compared.
    EXPECT_EQ(text.substr(text.rfind('\n') + 1), c.message) << c.name << ": " << result.output;
    EXPECT_EQ(result.exit_status, 1) << c.name;
    EXPECT_EQ(result.output.find("Compilation Successful"), std::string::npos) << c.name;
  }
}

TEST(ZefCli, OutputToADeviceOrAPipe) {
  TempDir dir;
  write_file(dir.file("labels.zef"), "L:\nGOTO L\n");
  write_file(dir.file("plain.zef"), "EOF\n");

  // A device takes the fix-ups like a file: checking a script into /dev/null works.
  auto null_device = run_program(kZef, {dir.file("labels.zef"), test_support::kNullDevice});
  EXPECT_EQ(null_device.exit_status, 0) << null_device.output;
  // ... and a device is never refused as "the same file": nothing is lost.
  auto empty = run_program(kZef, {test_support::kNullDevice, test_support::kNullDevice});
  EXPECT_EQ(empty.output,
            "Total length (bytes) : 0\nNumber of labels : 0\nCompilation Successful\n");

#if defined(_WIN32)
  GTEST_SKIP() << "no /dev/stdout to name the pipe by";
#endif
  // A pipe (here the test's own capture of standard output) gets the whole
  // file, label offsets filled in, once the run has succeeded.
  auto labels = run_program(kZef, {dir.file("labels.zef"), "/dev/stdout"});
  EXPECT_EQ(labels.exit_status, 0) << labels.output;
  // The length is given because the zero bytes would otherwise end the string after one character.
  // L stands at offset 0, so the word after the GOTO code is 00 00.
  const std::string patched_goto("\x02\x00\x00\x00", 4);
  EXPECT_NE(labels.output.find(patched_goto), std::string::npos) << hex(labels.output);
}

TEST(ZefCli, FailedRunLeavesTheOldScenarioFile) {
  TempDir dir;
  // Two good statements come before the bad one, so the run fails midway; MENU must not be echoed.
  write_file(dir.file("s.zef"), "RETURN\nRESET\nBOGUS\nMENU\n");
  write_file(dir.file("s.scn"), "old");
  std::filesystem::permissions(dir.file("s.scn"), std::filesystem::perms(0640));
  // As set: 0640 here, read-write where only a read-only flag exists.
  const std::filesystem::perms mode = std::filesystem::status(dir.file("s.scn")).permissions();
  auto result = run_program(kZef, {dir.file("s.zef"), dir.file("s.scn")});
  EXPECT_EQ(result.output, "RETURN\nRESET\nBOGUS\nSyntax Error\n");
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(read_file(dir.file("s.scn")), "old");
  EXPECT_EQ(std::filesystem::status(dir.file("s.scn")).permissions(), mode);
}

TEST(ZefCli, RefusesToOverwriteTheScript) {
  TempDir dir;
  const std::string script = "RETURN\n";
  write_file(dir.file("s.zef"), script);
  // A hard link has a path of its own, so comparing path names, even resolved ones, would not
  // reveal the same file.
  std::filesystem::create_hard_link(dir.file("s.zef"), dir.file("hard.zef"));
  // Must exist for sub/../s.zef to resolve on POSIX systems.
  std::filesystem::create_directory(dir.file("sub"));

  std::vector<std::pair<std::string, std::string>> same = {
      {"s.zef", "s.zef"}, {"s.zef", "./s.zef"}, {"s.zef", "sub/../s.zef"}, {"s.zef", "hard.zef"}};
  if (test_support::make_symlink(dir.file("s.zef"), dir.file("link.zef"))) {
    same.insert(same.end(), {{"s.zef", "link.zef"}, {"link.zef", "s.zef"}});
  }
  for (const auto& [input, output] : same) {
    auto result = run_program(kZef, {input, output}, dir.path());
    EXPECT_EQ(result.output, "Input and output are the same file!\n") << input << " " << output;
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(read_file(dir.file("s.zef")), script);
  }
}

TEST(ZefCli, HugeScriptOfCommentsIsReadInFull) {
  TempDir dir;
  std::string script;
  // 43 bytes a turn, so the script comes to 4,300,007 bytes with the final RETURN.
  for (int i = 0; i < 100000; ++i) script += "; a comment line of some length, repeated\n\n";
  script += "RETURN\n";
  write_file(dir.file("s.zef"), script);
  auto result = run_program(kZef, {dir.file("s.zef"), dir.file("s.scn")});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.output.substr(0, script.size()), script);
  EXPECT_EQ(hex(read_file(dir.file("s.scn"))), "09 00 04 00");
}

}  // namespace
