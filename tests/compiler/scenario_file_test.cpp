// The scenario file on disk: every failure of the file is a fatal error.
#include "compiler/scenario_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>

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

// The file under the output's name appears only at the commit.
TEST(DiskScenarioFile, PatchesWordsAndTakesTheNameAtTheCommit) {
  test_support::TempDir dir;
  std::string path = dir.file("s.scn");
  zef::DiskScenarioFile file;
  ASSERT_TRUE(file.open(path));
  const std::uint8_t bytes[] = {1, 2, 3, 4, 5, 6};
  file.append(bytes, sizeof bytes);
  file.close();
  file.reopen_for_update();
  file.write_word_at(2, 0xBEEF);
  file.close();
  EXPECT_FALSE(test_support::file_exists(path));
  file.commit();
  EXPECT_EQ(test_support::hex(test_support::read_file(path)), "01 02 EF BE 05 06");
}

// A run that fails, here in pass two, leaves the old file under the name
// and no other file in the folder.
TEST(DiskScenarioFile, FailedRunLeavesTheOldFile) {
  test_support::TempDir dir;
  std::string path = dir.file("s.scn");
  test_support::write_file(path, "old");
  zef::ByteSource script(std::string_view("A:\nRETURN\nGOTO A\nGOTO NOWHERE\nGOTO A\n"));
  std::ostringstream console;
  {
    zef::DiskScenarioFile file;
    ASSERT_TRUE(file.open(path));
    EXPECT_EQ(zef::compile_source(script, file, console).status, 1);
  }
  EXPECT_EQ(test_support::read_file(path), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

// A full disk shows when the file is written out at the last close.
TEST(DiskScenarioFile, ReportsAFullDisk) {
  zef::DiskScenarioFile full;
  ASSERT_TRUE(full.open("/dev/full"));
  const std::uint8_t bytes[] = {9, 0, 4, 0};
  full.append(bytes, sizeof bytes);
  full.close();
  full.reopen_for_update();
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
  EXPECT_EQ(zef::compile_source(script, file, console).status, 1);
  EXPECT_EQ(console.str(), "RETURN\nCannot reopen output file!\n");
}

}  // namespace
