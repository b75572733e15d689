// The read-only output, one rule on Linux and Windows: ZEF, DEPAKT and
// ENPAKT refuse an output that is read-only (no write permission for its
// owner; the read-only attribute on Windows) before they read the input,
// with a message that says so, and leave the file as it was. The same run
// with a writable output succeeds, so the refusal is the read-only file's.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using test_support::hex;
using test_support::read_file;
using test_support::run_program;
using test_support::TempDir;
using test_support::write_file;

// Signature, end-of-text byte, data offset 26, version 1.10 and its check.
const std::string kVocHeader = "Creative Voice File\x1A\x1A\x00\x0A\x01\x29\x11"s;

struct Tool {
  const char* name;
  const char* binary;
  std::string input;    // a small input the tool converts
  const char* refusal;  // the message for a read-only output
};

const Tool kTools[] = {
    {"ZEF", ZEF_BINARY, "PRINT \"HI\"\n", "Output file is read-only!\n"},
    {"DEPAKT", DEPAKT_BINARY, kVocHeader + "\x01\x06\x00\x00\xA6\x01\x80\xF7\x73\x08\x00"s,
     "Output file is read-only\n"},
    {"ENPAKT", ENPAKT_BINARY, kVocHeader + "\x01\x08\x00\x00\xA6\x00\x80\x80\x82\x87\x8C\x8A\x00"s,
     "Output file is read-only\n"},
};

constexpr fs::perms kWrite =
    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;

// The console's text with Windows' CR LF read as one line feed.
std::string lines_of(std::string text) {
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
    text.erase(at, 1);
  }
  return text;
}

bool is_read_only(const std::string& path) {
  return (fs::status(path).permissions() & fs::perms::owner_write) == fs::perms::none;
}

TEST(ReadOnlyOutput, IsRefusedBeforeTheRunAndKept) {
  const std::string kOld = "an older output\n";
  for (const Tool& tool : kTools) {
    TempDir dir;
    write_file(dir.file("in"), tool.input);
    write_file(dir.file("out"), kOld);
    fs::permissions(dir.file("out"), kWrite, fs::perm_options::remove);
    ASSERT_TRUE(is_read_only(dir.file("out"))) << tool.name;

    const auto run = run_program(tool.binary, {"in", "out"}, dir.path());
    EXPECT_EQ(run.exit_status, 1) << tool.name;
    // ZEF says nothing else: the script is not even echoed. The voice tools
    // print their banner first, as for every refusal.
    const std::string console = lines_of(run.output);
    if (std::string(tool.name) == "ZEF") {
      EXPECT_EQ(console, tool.refusal);
    } else {
      EXPECT_TRUE(console.ends_with("\n\n"s + tool.refusal)) << tool.name << ":\n" << console;
    }
    EXPECT_EQ(hex(read_file(dir.file("out"))), hex(kOld)) << tool.name;
    EXPECT_TRUE(is_read_only(dir.file("out"))) << tool.name;
    // The folder must be emptied again: Windows removes no read-only file.
    fs::permissions(dir.file("out"), fs::perms::owner_write, fs::perm_options::add);

    const auto writable = run_program(tool.binary, {"in", "out"}, dir.path());
    EXPECT_EQ(writable.exit_status, 0) << tool.name << ":\n" << writable.output;
    EXPECT_NE(read_file(dir.file("out")), kOld) << tool.name;
  }
}

}  // namespace
