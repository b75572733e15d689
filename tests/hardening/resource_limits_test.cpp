// The programs under the limits a system sets: threads that cannot be
// started and address-space limits around what a run needs. A run under a
// limit either succeeds with the right output or fails with exit status 1
// and the folder as it was; it never ends by a signal.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/hardening/child_process.h"
#include "tests/hardening/tool_fixtures.h"
#include "tests/support/folder_listing.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using hardening::ChildRun;
using hardening::ChildSetup;
using hardening::kDepakt;
using hardening::kHeader;
using hardening::kTools;
using hardening::run_with_setup;
using hardening::Tool;
using test_support::folder_listing;
using test_support::hex;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

using hardening::kNobody;

// A .VOC file of `codes` bytes of 4-bit codes, enough for DEPAKT to decode
// on several threads.
std::string packed_voc(std::size_t codes) {
  const std::size_t length = codes + 3;
  std::string voc = kHeader + "\x01"s;
  for (int shift = 0; shift < 24; shift += 8) voc += static_cast<char>((length >> shift) & 0xFF);
  voc += "\xA6\x01\x80"s;
  for (std::size_t i = 0; i < codes; ++i) voc += static_cast<char>((i * 0x9E) ^ (i >> 7));
  return voc + '\0';
}

// DEPAKT decodes a long block on several threads; when the system lets
// none or only some of them start, it decodes with those it has, down to
// the calling thread alone, and writes the same samples.
TEST(ResourceLimits, DepaktDecodesWithTheThreadsThatCanStart) {
  TempDir dir;
  write_file(dir.file("in"), packed_voc(3u << 20));
  ASSERT_EQ(run_with_setup(DEPAKT_BINARY, {"in", "expected"}, dir.path(), {}).exit_status, 0);
  const std::string expected = read_file(dir.file("expected"));

  struct Case {
    std::string what;
    ChildSetup setup;
  };
  std::vector<Case> cases;
#if !defined(HARDENING_SANITIZED)
  for (int first_failing = 1; first_failing <= 10; ++first_failing) {
    ChildSetup setup;
    setup.environment = {"LD_PRELOAD="s + FAULT_LIBRARY,
                         "FAULT_THREADS=" + std::to_string(first_failing)};
    cases.push_back({"thread " + std::to_string(first_failing) + " on cannot start", setup});
  }
  // Each thread's stack is mapped: 64 MiB of address space holds the
  // program but not the stacks of all its threads.
  ChildSetup address_space;
  address_space.limits = {{RLIMIT_AS, 64ul << 20}};
  cases.push_back({"64 MiB of address space", address_space});
#endif
  if (geteuid() == 0) {
    // One process for the user: no thread can start.
    ChildSetup processes;
    processes.as_user = kNobody;
    processes.limits = {{RLIMIT_NPROC, 1}};
    // The leak checker of a sanitized build needs a thread of its own.
    processes.environment = {"ASAN_OPTIONS=detect_leaks=0"};
    cases.push_back({"one process for the user", processes});
    fs::permissions(dir.path(), fs::perms(0777));
  }
  for (const Case& c : cases) {
    fs::remove(dir.file("out"));
    ChildRun run;
    try {
      run = run_with_setup(DEPAKT_BINARY, {"in", "out"}, dir.path(), c.setup);
    } catch (const std::runtime_error& error) {
      GTEST_SKIP() << "cannot start the programs as another user: " << error.what();
    }
    EXPECT_EQ(run.exit_status, 0) << c.what << "\n" << run.output;
    EXPECT_TRUE(read_file(dir.file("out")) == expected) << c.what << ": other samples";
  }
}

std::string last_line(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text.substr(text.rfind('\n') + 1);
}

constexpr int kNotStarted = -1;

// A run of `tool` on its input under an address-space limit of `limit`
// bytes, replacing an older output.
struct LimitedRun {
  int status;
  std::string last_line;
  std::string listing;  // the folder afterwards
  std::string before;   // and before
  std::string output;   // the output's bytes afterwards
};

LimitedRun run_limited(const Tool& tool, const std::string& input, unsigned long limit) {
  TempDir dir;
  write_file(dir.file("in"), input);
  write_file(dir.file("out"), "an older output\n");
  const std::string before = folder_listing(dir.path());
  ChildSetup setup;
  setup.limits = {{RLIMIT_AS, limit}};
  ChildRun run;
  try {
    run = run_with_setup(tool.binary, {"in", "out"}, dir.path(), setup);
  } catch (const std::runtime_error&) {
    // The system could not load the program under the limit.
    return {kNotStarted, "", "", "", ""};
  }
  return {run.exit_status, last_line(run.output), folder_listing(dir.path()), before,
          read_file(dir.file("out"))};
}

// Address-space limits from where a run just succeeds down to where the
// program can barely start, 64 KiB apart: each run succeeds, or reports
// out of memory (or an output it cannot open) with exit status 1 and the
// folder as before. None ends by a signal, and none leaves a file behind.
TEST(ResourceLimits, AddressSpaceLimitsAroundWhatARunNeeds) {
#if defined(HARDENING_SANITIZED)
  GTEST_SKIP() << "the sanitizers reserve far more address space than any limit tried here";
#endif
  for (const Tool* tool : kTools) {
    const std::string input = tool == &kDepakt ? packed_voc(3u << 20) : tool->input;
    std::string expected;
    {
      TempDir dir;
      write_file(dir.file("in"), input);
      ASSERT_EQ(run_with_setup(tool->binary, {"in", "out"}, dir.path(), {}).exit_status, 0);
      expected = read_file(dir.file("out"));
    }
    // The smallest limit, to 64 KiB, under which the run succeeds.
    unsigned long low = 1ul << 20;
    unsigned long high = 1ul << 30;
    ASSERT_EQ(run_limited(*tool, input, high).status, 0) << tool->name;
    while (high - low > (64ul << 10)) {
      const unsigned long middle = low + (high - low) / 2;
      (run_limited(*tool, input, middle).status == 0 ? high : low) = middle;
    }
    int failures = 0;
    for (unsigned long limit = high + (512ul << 10);
         limit + (4ul << 20) > high && limit > (1ul << 20); limit -= 64ul << 10) {
      const LimitedRun run = run_limited(*tool, input, limit);
      if (run.status == kNotStarted) break;
      const std::string what = tool->name + " under " + std::to_string(limit >> 10) + " KiB";
      if (run.status == 0) {
        EXPECT_TRUE(run.output == expected) << what << ": other output";
        continue;
      }
      ++failures;
      EXPECT_EQ(run.status, 1) << what << ": " << run.last_line;
      EXPECT_EQ(run.listing, run.before) << what;
    }
    EXPECT_GT(failures, 0) << tool->name << ": no run failed";
    testing::Test::RecordProperty(tool->name + " least address space KiB",
                                  std::to_string(high >> 10));
  }
}

}  // namespace
