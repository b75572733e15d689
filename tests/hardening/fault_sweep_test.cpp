// Every single failing call, one run each: the fault-injection library makes
// the Nth counted call of a run fail, for N = 1, 2, ... until a run makes
// fewer calls than N. Each run must end in success with the right output, or
// in exit status 1 with the folder exactly as before. Out of memory is swept
// the same way, from the Nth allocation on.
//
// The sanitizers' runtimes must be the first library of a program, so the
// sweep runs in the plain builds only.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/hardening/child_process.h"
#include "tests/support/folder_listing.h"
#include "tests/support/run_program.h"
#include "tests/support/tool_cases.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using hardening::ChildRun;
using hardening::ChildSetup;
using hardening::run_with_setup;
using test_support::folder_listing;
using test_support::hex;
using test_support::last_line;
using test_support::TempDir;
using test_support::write_file;

using Tool = test_support::ToolCase;
using test_support::kToolCases;

// No run of these tools on these inputs comes near this many calls.
constexpr int kMostRuns = 2000;

// How the older output stands in the folder.
enum class Older {
  own,           // "out", the user's own file of mode 0640
  other_owner,   // "out", of mode 0640 and owned by another user (root only)
  through_link,  // "out" a symbolic link to "target", the file of mode 0640
  attributes,    // "out", of mode 0640, with an extended attribute to keep
};

const std::string kNote = "recorded on Tuesday";

struct Sweep {
  const char* what;
  const char* variable;  // FAULT_AT or FAULT_MALLOC
  bool short_calls;
  bool output_is_input;  // the output named is the input itself: every run must fail
  Older older = Older::own;
};

using hardening::kNobody;

// The folder as the sweep leaves it: the input, and the older output's file
// (behind its link, and of its owner) holding `output`.
void make_folder(const TempDir& dir, const Tool& tool, const Sweep& sweep,
                 const std::string& output) {
  write_file(dir.file("in"), tool.input);
  const std::string file = sweep.older == Older::through_link ? "target" : "out";
  write_file(dir.file(file), output);
  fs::permissions(dir.file(file), fs::perms(0640));
  if (sweep.older == Older::through_link) fs::create_symlink("target", dir.file("out"));
  if (sweep.older == Older::attributes &&
      setxattr(dir.file(file).c_str(), "user.note", kNote.data(), kNote.size(), 0) != 0) {
    ADD_FAILURE() << "cannot give the older output an extended attribute";
  }
  if (sweep.older == Older::other_owner && chown(dir.file(file).c_str(), kNobody, kNobody) != 0) {
    ADD_FAILURE() << "cannot give the older output to another user";
  }
}

uid_t owner_of(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_uid : static_cast<uid_t>(-1);
}

// One run with the fault at `n`; gives whether the fault was reached.
bool run_with_fault(const Tool& tool, const Sweep& sweep, int n) {
  TempDir dir;
  TempDir marks;
  make_folder(dir, tool, sweep, "an older output\n");
  const std::string before = folder_listing(dir.path());
  const std::string fired = marks.file("fired");

  ChildSetup setup;
  setup.environment = {"LD_PRELOAD="s + FAULT_LIBRARY, sweep.variable + "="s + std::to_string(n),
                       "FAULT_FIRED=" + fired};
  if (sweep.short_calls) setup.environment.push_back("FAULT_SHORT=1");
  const std::string output = sweep.output_is_input ? "in" : "out";
  const ChildRun run = run_with_setup(tool.binary, {"in", output}, dir.path(), setup);
  const bool reached = fs::exists(fired);
  const std::string what = tool.name + ", " + sweep.what + ", call " + std::to_string(n);

  const std::string message = last_line(run.output);
  if (run.exit_status == 0 && !sweep.output_is_input) {
    // A fault the program could absorb (a short write it completed, a failed
    // close of its input): the run is a whole success, the input as it was
    // and the older output replaced in place, its mode kept.
    TempDir success;
    make_folder(success, tool, sweep, tool.expected_output);
    EXPECT_EQ(folder_listing(dir.path()), folder_listing(success.path())) << what << "\n"
                                                                          << run.output;
    if (sweep.older == Older::other_owner) {
      EXPECT_EQ(owner_of(dir.file("out")), kNobody) << what;
    }
    if (sweep.older == Older::attributes) {
      char value[64] = {};
      const ssize_t size = getxattr(dir.file("out").c_str(), "user.note", value, sizeof value);
      EXPECT_EQ(std::string(value, size > 0 ? static_cast<std::size_t>(size) : 0), kNote) << what;
    }
    if (!tool.success.empty()) {
      EXPECT_EQ(message, tool.success) << what;
    }
  } else {
    EXPECT_EQ(run.exit_status, 1) << what << "\n" << run.output;
    EXPECT_EQ(folder_listing(dir.path()), before) << what << "\n" << run.output;
    // Never a success line as the last word of a failed run.
    if (!tool.success.empty()) {
      EXPECT_NE(message, tool.success) << what;
    }
    // Out of memory is its one message (or, when a file's own buffer could
    // not be had, that the file cannot be opened).
    if (sweep.variable == "FAULT_MALLOC"s && reached) {
      EXPECT_TRUE(message == tool.out_of_memory || message.find("open") != std::string::npos)
          << what << ": " << message;
    }
  }
  if (!reached) {
    EXPECT_EQ(run.exit_status, sweep.output_is_input ? 1 : 0) << what;
  }
  return reached;
}

TEST(FaultSweep, EveryFailingCallEndsInSuccessOrLeavesTheFolder) {
#if defined(HARDENING_SANITIZED)
  GTEST_SKIP() << "the fault-injection library cannot be preloaded with the sanitizers";
#endif
  std::vector<Sweep> sweeps = {
      {"failing call", "FAULT_AT", false, false},
      {"short read or write", "FAULT_AT", true, false},
      {"failing call, output named as the input", "FAULT_AT", false, true},
      {"out of memory", "FAULT_MALLOC", false, false},
      {"failing call, output through a symbolic link", "FAULT_AT", false, false,
       Older::through_link},
      {"failing call, output with an extended attribute", "FAULT_AT", false, false,
       Older::attributes},
  };
  // Only root may give the older output to another user (whose owner the
  // new file must then take, with fchown).
  if (geteuid() == 0) {
    sweeps.push_back(
        {"failing call, output of another user", "FAULT_AT", false, false, Older::other_owner});
  }
  for (const Tool* tool : kToolCases) {
    for (const Sweep& sweep : sweeps) {
      int n = 1;
      while (n < kMostRuns && run_with_fault(*tool, sweep, n)) ++n;
      EXPECT_LT(n, kMostRuns) << tool->name << ", " << sweep.what << ": the sweep never ended";
      EXPECT_GT(n, 5) << tool->name << ", " << sweep.what << ": the library counted no calls";
      testing::Test::RecordProperty(tool->name + " " + sweep.what + " runs", n);
    }
  }
}

// Once a read has reached the end of the input, the programs read no more:
// on a terminal, a further read would wait for lines after the end.
TEST(FaultSweep, NoReadAfterTheEndOfTheInput) {
#if defined(HARDENING_SANITIZED)
  GTEST_SKIP() << "the fault-injection library cannot be preloaded with the sanitizers";
#endif
  struct Case {
    std::string binary;
    std::string input;
  };
  const Case cases[] = {
      {ZEF_BINARY, "PRINT \"HI\"\n"},
      {ZEF_BINARY, "PRINT \"HI\""},
      {ZEF_BINARY, "PRINT \"HI\"\r"},
      {ZEF_BINARY, ""},
      {DEPAKT_BINARY, test_support::kDepaktCase.input},
      {DEPAKT_BINARY, test_support::kDepaktCase.input.substr(0, 33)},
      {ENPAKT_BINARY, test_support::kEnpaktCase.input.substr(0, 20)},
  };
  for (const Case& c : cases) {
    TempDir dir;
    TempDir marks;
    write_file(dir.file("in"), c.input);
    ChildSetup setup;
    setup.environment = {"LD_PRELOAD="s + FAULT_LIBRARY, "FAULT_AFTER_END=" + marks.file("again")};
    run_with_setup(c.binary, {"in", "out"}, dir.path(), setup);
    EXPECT_FALSE(fs::exists(marks.file("again"))) << c.binary << " on " << hex(c.input);
  }
}

}  // namespace
