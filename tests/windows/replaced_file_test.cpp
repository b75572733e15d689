// The Windows form of the output that is replaced only on success: put in
// place by ReplaceFile, and a temporary file that the system removes however
// the program ends. (That ReplaceFile keeps the output's attributes and
// security descriptor is Windows' own guarantee; Wine's does not keep them,
// so it is not checked here.)
#include "common/replaced_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "tests/support/run_program.h"

namespace {

using test_support::read_file;
using test_support::run_program;
using test_support::TempDir;
using test_support::write_file;

std::size_t entries_in(const std::string& folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}

// Killed while writing: the old output stays and the temporary file is gone,
// with no handler of the program's own to remove it.
TEST(WindowsReplacedFile, KilledWriterLeavesTheOldOutputAndNoTemporaryFile) {
  TempDir dir;
  write_file(dir.file("out.scn"), "old");
  const auto run = run_program(KILLED_WRITER, {"out.scn"}, dir.path());
  ASSERT_EQ(run.exit_status, 3) << "the writer did not get as far as writing";
  EXPECT_EQ(read_file(dir.file("out.scn")), "old");
  EXPECT_EQ(entries_in(dir.path()), 1u) << "a temporary file was left behind";
}

// An existing output is replaced in one step and a new one created; an
// abandoned run leaves either as it was. No temporary file stays.
TEST(WindowsReplacedFile, CommitReplacesAndAbandonKeeps) {
  TempDir dir;
  const std::string path = dir.file("out.scn");
  write_file(path, "old");

  common::ReplacedFile output;
  ASSERT_TRUE(output.open(path));
  ASSERT_TRUE(output.write("new", 3));
  ASSERT_TRUE(output.finish());
  ASSERT_TRUE(output.commit());
  EXPECT_EQ(read_file(path), "new");
  EXPECT_EQ(entries_in(dir.path()), 1u);

  common::ReplacedFile abandoned;
  ASSERT_TRUE(abandoned.open(path));
  ASSERT_TRUE(abandoned.write("lost", 4));
  abandoned.abandon();
  EXPECT_EQ(read_file(path), "new");
  EXPECT_EQ(entries_in(dir.path()), 1u);

  // A name given without a folder, which ReplaceFile needs made absolute.
  common::ReplacedFile fresh;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  const bool written =
      fresh.open("new.scn") && fresh.write("made", 4) && fresh.finish() && fresh.commit();
  std::filesystem::current_path(previous);
  EXPECT_TRUE(written);
  EXPECT_EQ(read_file(dir.file("new.scn")), "made");
  EXPECT_EQ(entries_in(dir.path()), 2u);
}

}  // namespace
