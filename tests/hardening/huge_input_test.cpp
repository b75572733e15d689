// Inputs of many megabytes: the programs stream them, so the result is right
// and the peak memory stays small whatever the size.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/hardening/child_process.h"
#include "tests/support/run_program.h"
#include "tests/support/voc_file.h"

namespace {

using hardening::ChildRun;
using hardening::run_child;
using test_support::hex;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

// A generous bound: the programs hold a 64 KiB buffer or two, one line and
// one record. Sanitizer builds keep freed memory in quarantine and shadow
// every byte, so the bound is checked in the plain builds only.
constexpr long kMemoryBoundKiB = 64 * 1024;

void expect_bounded_memory(const ChildRun& run, const std::string& what) {
  testing::Test::RecordProperty(what + "_peak_rss_kib", std::to_string(run.peak_rss_kib));
#if defined(HARDENING_SANITIZED)
  GTEST_SKIP() << what << ": peak memory not checked in a sanitizer build (peak RSS "
               << run.peak_rss_kib << " KiB)";
#else
  // Wine keeps no peak working set of an ended process: nothing to check.
  if (run.peak_rss_kib == 0) GTEST_SKIP() << what << ": peak memory not known on this system";
  EXPECT_LT(run.peak_rss_kib, kMemoryBoundKiB) << what;
#endif
}

// Bytes that look like nothing in particular, the same on every run.
std::string garbage(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t x = 12345;
  for (char& c : bytes) {
    x = x * 1103515245 + 12345;
    c = static_cast<char>(x >> 24);
  }
  return bytes;
}

// The inputs are written by functions whose buffers are gone before the
// program starts: a forked child's peak counts the pages it shared with the
// test at the fork.
void write_comment_script(const std::string& path) {
  std::string script;
  const std::string filler =
      "; a comment line, as long as comment lines in real scenarios tend to get\n\n   \n";
  while (script.size() < 32u << 20) script += filler;
  script += "START:\nPRINT \"HI\"\n" + filler + "GOTO START\n";
  write_file(path, script);
}

void write_long_line_script(const std::string& path, std::size_t length) {
  write_file(path, "PRINT \"" + std::string(length, 'A') + "\"\n");
}

void write_voice_files(const std::string& clean, const std::string& dirty, std::size_t data,
                       int pack_byte) {
  const std::string block =
      test_support::voc_file(static_cast<std::uint32_t>(data + 2), pack_byte, garbage(data)) + '\0';
  write_file(clean, block);
  write_file(dirty, block + garbage(24u << 20));
}

TEST(HugeInputs, ScriptOfManyMegabytesOfCommentsAndBlankLines) {
  TempDir dir;
  write_comment_script(dir.file("big.zef"));

  const ChildRun run = run_child(ZEF_BINARY, {"big.zef", "big.scn"}, dir.path());
  ASSERT_EQ(run.exit_status, 0) << run.output.substr(run.output.size() - 200);
  EXPECT_TRUE(run.output == read_file(dir.file("big.zef")) +
                                "Total length (bytes) : 11\nNumber of labels : 1\n"
                                "Compilation Successful\n")
      << "the echo or the summary differs";
  EXPECT_EQ(hex(read_file(dir.file("big.scn"))), "04 00 07 00 48 49 00 02 00 00 00");
  expect_bounded_memory(run, "ZEF");
}

// One line of 100 MB: its echo is streamed to the console, not gathered
// whole, and the line is then refused.
TEST(HugeInputs, LineOfAHundredMegabytes) {
  TempDir dir;
  const std::size_t length = 100u << 20;
  write_long_line_script(dir.file("long.zef"), length);

  const ChildRun run = run_child(ZEF_BINARY, {"long.zef", "long.scn"}, dir.path());
  EXPECT_EQ(run.exit_status, 1);
  const std::string message = "Line too long\n";
  EXPECT_EQ(run.output.size(), length + 9 + message.size())
      << "the whole line's echo, then the message";
  EXPECT_EQ(run.output.substr(0, 8), "PRINT \"A");
  EXPECT_EQ(run.output.substr(run.output.size() - 17), "A\"\nLine too long\n");
  expect_bounded_memory(run, "ZEF");
}

// A large block followed by megabytes of garbage: the garbage never reaches
// the output, which is the same as for the block followed by a terminator.
TEST(HugeInputs, VoiceFileWithMegabytesOfGarbageAfterItsBlock) {
  struct Case {
    const char* tool;
    std::string binary;
    int pack_byte;
    std::size_t expected_size;
  };
  const std::size_t data = 6u << 20;
  const Case cases[] = {
      {"DEPAKT", DEPAKT_BINARY, 1, 2 * (data + 2) + 29},
      {"ENPAKT", ENPAKT_BINARY, 0, 33 + data / 2},
  };
  for (const Case& c : cases) {
    TempDir dir;
    write_voice_files(dir.file("clean.voc"), dir.file("dirty.voc"), data, c.pack_byte);

    const ChildRun clean = run_child(c.binary, {"clean.voc", "clean.out"}, dir.path());
    const ChildRun dirty = run_child(c.binary, {"dirty.voc", "dirty.out"}, dir.path());
    ASSERT_EQ(clean.exit_status, 0) << c.tool << "\n" << clean.output;
    ASSERT_EQ(dirty.exit_status, 0) << c.tool << "\n" << dirty.output;
    const std::string output = read_file(dir.file("dirty.out"));
    EXPECT_EQ(output.size(), c.expected_size) << c.tool;
    EXPECT_TRUE(output == read_file(dir.file("clean.out"))) << c.tool << ": garbage changed it";
    expect_bounded_memory(dirty, c.tool);
  }
}

// A file far longer than any scenario file: ZEFLIST reads no more of it
// than it needs to refuse it.
TEST(HugeInputs, ScenarioFileOfManyMegabytes) {
  TempDir dir;
  write_file(dir.file("big.scn"), std::string(4, '\0') + garbage(32u << 20));
  const ChildRun run = run_child(ZEFLIST_BINARY, {"big.scn"}, dir.path());
  EXPECT_EQ(run.output, "Scenario file too long\n");
  EXPECT_EQ(run.exit_status, 1);
  expect_bounded_memory(run, "ZEFLIST");
}

}  // namespace
