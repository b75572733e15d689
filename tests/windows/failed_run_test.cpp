// Windows: every failure of ZEF, DEPAKT and ENPAKT that Windows can produce
// (a refused or truncated input, an error found in pass two, names given the
// wrong way round) leaves the output's folder as it was, an older output
// byte for byte, and no temporary file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/folder_listing.h"
#include "tests/support/run_program.h"
#include "tests/support/tool_cases.h"

namespace {

using namespace std::string_literals;
using test_support::folder_listing;
using test_support::run_program;
using test_support::TempDir;
using test_support::write_file;

using test_support::kToolCases;

TEST(WindowsFailedRuns, LeaveTheFolderAsItWas) {
  for (const test_support::ToolCase* tool : kToolCases) {
    for (const auto& [what, input] : test_support::failing_inputs(*tool)) {
      for (const bool old_output : {true, false}) {
        TempDir dir;
        write_file(dir.file("in"), input);
        if (old_output) write_file(dir.file("out"), "an older output\n");
        const auto before = folder_listing(dir.path());
        const auto run = run_program(tool->binary, {"in", "out"}, dir.path());
        const std::string where = tool->name + ", " + what + (old_output ? ", older output" : "");
        EXPECT_EQ(run.exit_status, 1) << where << "\n" << run.output;
        EXPECT_EQ(folder_listing(dir.path()), before) << where;
      }
    }
  }
}

// The names the wrong way round: the run fails and the source keeps its bytes.
TEST(WindowsFailedRuns, SwappedNamesLeaveTheSource) {
  for (const test_support::ToolCase* tool : kToolCases) {
    TempDir dir;
    write_file(dir.file("source"), tool->input);
    ASSERT_EQ(run_program(tool->binary, {"source", "made"}, dir.path()).exit_status, 0);
    const auto before = folder_listing(dir.path());
    const auto run = run_program(tool->binary, {"made", "source"}, dir.path());
    EXPECT_EQ(run.exit_status, 1) << tool->name << "\n" << run.output;
    EXPECT_EQ(folder_listing(dir.path()), before) << tool->name;
  }
}

}  // namespace
