// The scenario file on disk: every failure of the file is a fatal error.
#include "compiler/scenario_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "common/fatal_error.h"
#include "tests/compiler/compile_helpers.h"

namespace {

std::string fatal_message(const std::function<void()>& action) {
  try {
    action();
  } catch (const common::FatalError& error) {
    return error.what();
  }
  return "(no error)";
}

TEST(DiskScenarioFile, PatchesWordsInTheReopenedFile) {
  test_support::TempDir dir;
  std::string path = dir.file("s.scn");
  zef::DiskScenarioFile file(std::fopen(path.c_str(), "wb"), path);
  const std::uint8_t bytes[] = {1, 2, 3, 4, 5, 6};
  file.append(bytes, sizeof bytes);
  file.close();
  file.reopen_for_update();
  file.write_word_at(2, 0xBEEF);
  file.close();
  EXPECT_EQ(test_support::hex(test_support::read_file(path)), "01 02 EF BE 05 06");
}

// Pass two patches the file in memory; a reference to an undefined label
// still leaves the words patched before it in the file, and no later ones.
TEST(DiskScenarioFile, FailureInPassTwoKeepsTheEarlierFixups) {
  test_support::TempDir dir;
  std::string path = dir.file("s.scn");
  zef::ByteSource script(std::string_view("A:\nRETURN\nGOTO A\nGOTO NOWHERE\nGOTO A\n"));
  std::ostringstream console;
  {
    zef::DiskScenarioFile file(std::fopen(path.c_str(), "wb"), path);
    EXPECT_EQ(zef::compile_source(script, file, console), 1);
  }
  EXPECT_EQ(test_support::hex(test_support::read_file(path)),
            "09 00 04 00 02 00 00 00 02 00 0C 00 02 00 10 00");
}

TEST(DiskScenarioFile, ReportsFailures) {
  test_support::TempDir dir;
  std::string path = dir.file("gone.scn");
  zef::DiskScenarioFile vanished(std::fopen(path.c_str(), "wb"), path);
  vanished.close();
  std::filesystem::remove(path);
  EXPECT_EQ(fatal_message([&] { vanished.reopen_for_update(); }), "Cannot reopen output file!");

  // A full disk shows when the buffered bytes are flushed at close.
  zef::DiskScenarioFile full(std::fopen("/dev/full", "wb"), "/dev/full");
  const std::uint8_t bytes[] = {9, 0, 4, 0};
  full.append(bytes, sizeof bytes);
  EXPECT_EQ(fatal_message([&] { full.close(); }), "Cannot write output file!");
}

// Stands in for a file that cannot be reopened between the passes.
class UnreopenableFile final : public zef::ScenarioFile {
 public:
  void append(const std::uint8_t* bytes, std::size_t count) override {
    memory_.append(bytes, count);
  }
  void close() override {}
  void reopen_for_update() override { common::fatal_error("Cannot reopen output file!"); }
  void write_word_at(std::uint32_t, std::uint16_t) override {}
  void abandon() noexcept override {}

 private:
  zef::MemoryScenarioFile memory_;
};

TEST(Driver, FileFailureBetweenThePassesIsNoSuccess) {
  zef::ByteSource script(std::string_view("RETURN\n"));
  UnreopenableFile file;
  std::ostringstream console;
  EXPECT_EQ(zef::compile_source(script, file, console), 1);
  EXPECT_EQ(console.str(), "RETURN\nCannot reopen output file!\n");
}

}  // namespace
