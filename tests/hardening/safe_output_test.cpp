// The output of ZEF, DEPAKT and ENPAKT is replaced only when a run succeeds:
// every kind of failure, a signal included, leaves the output's folder as it
// was, byte for byte and mode for mode, with no temporary file left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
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
using hardening::run_with_setup;
using hardening::RunningChild;
using test_support::folder_listing;
using test_support::hex;
using test_support::last_line;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

using hardening::kDepakt;
using hardening::kEnpakt;
using hardening::kTools;
using hardening::kZef;
using hardening::Tool;

// A folder with the tool's input "in" and an older output "out" of mode 0640.
struct Folder {
  TempDir dir;
  Folder(const std::string& input, bool with_old_output = true) {
    write_file(dir.file("in"), input);
    if (with_old_output) {
      write_file(dir.file("out"), "an older output\n");
      fs::permissions(dir.file("out"), fs::perms(0640));
    }
  }
  std::string path() const { return dir.path(); }
};

ChildSetup with_console(ChildSetup::Console console) {
  ChildSetup setup;
  setup.console = console;
  return setup;
}

// Every failure class, with and without an older output: exit status 1, and
// the folder exactly as before.
TEST(SafeOutput, EveryFailureLeavesTheFolderAsItWas) {
  struct Case {
    const char* what;
    std::string input;
    ChildSetup setup;
  };
  ChildSetup sigpipe_ignored = with_console(ChildSetup::Console::broken_pipe);
  sigpipe_ignored.sigpipe_ignored = true;
  for (const Tool* tool : kTools) {
    std::vector<Case> cases = {
        {"console on /dev/full", tool->input, with_console(ChildSetup::Console::full)},
        {"console closed", tool->input, with_console(ChildSetup::Console::closed)},
        {"console a pipe nobody reads, SIGPIPE ignored", tool->input, sigpipe_ignored},
    };
    // Kept for the whole loop: each case points at its description.
    const auto failing_inputs = test_support::failing_inputs(*tool);
    for (const auto& [what, input] : failing_inputs) cases.push_back({what.c_str(), input, {}});
    for (const Case& c : cases) {
      for (const bool old_output : {true, false}) {
        Folder folder(c.input, old_output);
        const std::string before = folder_listing(folder.path());
        const ChildRun run = run_with_setup(tool->binary, {"in", "out"}, folder.path(), c.setup);
        const std::string what = tool->name + ", " + c.what + (old_output ? ", older output" : "");
        EXPECT_EQ(run.exit_status, 1) << what << "\n" << run.output;
        EXPECT_EQ(folder_listing(folder.path()), before) << what;
      }
    }
  }
}

// One counted call of a run, as the fault-injection library lists it.
struct TracedCall {
  int number;
  std::string name;
};

// The counted calls of a run of `tool` in `folder`, in order.
std::vector<TracedCall> traced_calls(const Tool& tool, const std::string& folder) {
  TempDir marks;
  const std::string trace = marks.file("trace");
  // The shell starts the program with the library and its trace on standard
  // error, so that the trace holds the program's calls alone.
  const ChildRun run =
      run_with_setup("/bin/sh",
                     {"-c", "LD_PRELOAD=\"$1\" FAULT_TRACE=1 exec \"$0\" in out 2>\"$2\"",
                      tool.binary, FAULT_LIBRARY, trace},
                     folder, {});
  EXPECT_EQ(run.exit_status, 0) << tool.name << "\n" << run.output;
  std::vector<TracedCall> calls;
  std::istringstream lines(read_file(trace));
  std::string line;
  while (std::getline(lines, line)) {
    TracedCall call;
    char name[32];
    if (std::sscanf(line.c_str(), "[%d %31[a-z0-9_]]", &call.number, name) == 2) {
      call.name = name;
      calls.push_back(call);
    }
  }
  return calls;
}

// The output's data reaches the disk before its name does: the program
// syncs the file before the call that puts it under the output's name, and
// a sync that fails fails the run with the folder as it was.
TEST(SafeOutput, DataIsSyncedBeforeTheOutputTakesItsName) {
#if defined(HARDENING_SANITIZED)
  GTEST_SKIP() << "the fault-injection library cannot be preloaded with the sanitizers";
#endif
  const std::set<std::string> naming = {"rename", "renameat", "renameat2", "linkat"};
  const std::set<std::string> syncing = {"fsync", "fdatasync"};
  for (const Tool* tool : kTools) {
    Folder traced(tool->input);
    const std::vector<TracedCall> calls = traced_calls(*tool, traced.path());
    int sync = 0;  // the number of the last sync before the output is named
    bool named = false;
    for (const TracedCall& call : calls) {
      if (naming.count(call.name) != 0) {
        named = true;
        break;
      }
      if (syncing.count(call.name) != 0) sync = call.number;
    }
    ASSERT_TRUE(named) << tool->name << ": no call puts the output under its name";
    ASSERT_NE(sync, 0) << tool->name << ": the output is named before its data is synced";

    Folder failing(tool->input);
    const std::string before = folder_listing(failing.path());
    ChildSetup setup;
    setup.environment = {"LD_PRELOAD="s + FAULT_LIBRARY, "FAULT_AT=" + std::to_string(sync)};
    const ChildRun run = run_with_setup(tool->binary, {"in", "out"}, failing.path(), setup);
    EXPECT_EQ(run.exit_status, 1) << tool->name << ": sync failed\n" << run.output;
    EXPECT_EQ(folder_listing(failing.path()), before) << tool->name;
  }
}

// A broken console pipe with SIGPIPE at its default ends the program by the
// signal, which removes the temporary file first.
TEST(SafeOutput, BrokenConsolePipeEndsTheRunBySigpipe) {
  for (const Tool* tool : kTools) {
    Folder folder(tool->input);
    const std::string before = folder_listing(folder.path());
    const ChildRun run = run_with_setup(tool->binary, {"in", "out"}, folder.path(),
                                        with_console(ChildSetup::Console::broken_pipe));
    EXPECT_EQ(run.exit_status, 128 + SIGPIPE) << tool->name;
    EXPECT_EQ(folder_listing(folder.path()), before) << tool->name;
  }
}

// The names given the wrong way round: the run fails and the user's source,
// named as the output, keeps every byte.
TEST(SafeOutput, SwappedNamesLeaveTheSource) {
  struct Case {
    const Tool* tool;
    const Tool* maker;  // the tool that makes the "input" from the source
  };
  // ZEF's own output, DEPAKT's input made by ENPAKT and ENPAKT's by DEPAKT.
  const Case cases[] = {{&kZef, &kZef}, {&kEnpakt, &kEnpakt}, {&kDepakt, &kDepakt}};
  for (const Case& c : cases) {
    TempDir dir;
    write_file(dir.file("source"), c.maker->input);
    ASSERT_EQ(run_with_setup(c.maker->binary, {"source", "made"}, dir.path(), {}).exit_status, 0);
    const std::string before = folder_listing(dir.path());
    const ChildRun run = run_with_setup(c.tool->binary, {"made", "source"}, dir.path(), {});
    EXPECT_EQ(run.exit_status, 1) << c.tool->name << "\n" << run.output;
    EXPECT_EQ(folder_listing(dir.path()), before) << c.tool->name;
    EXPECT_EQ(read_file(dir.file("source")), c.maker->input) << c.tool->name;
  }
}

// The modes of the file that takes the name: an existing output's mode is
// kept, a new one gets 0666 less the umask. Through a symbolic link, the
// link stays and the file it names is replaced, in its own folder.
TEST(SafeOutput, ModesAndSymbolicLinks) {
  for (const Tool* tool : kTools) {
    TempDir dir;
    fs::create_directory(dir.file("elsewhere"));
    write_file(dir.file("in"), tool->input);
    write_file(dir.file("kept"), "old");
    fs::permissions(dir.file("kept"), fs::perms(0604));
    write_file(dir.file("elsewhere/target"), "old");
    fs::permissions(dir.file("elsewhere/target"), fs::perms(0600));
    fs::create_symlink("elsewhere/target", dir.file("link"));
    fs::create_symlink("elsewhere/missing", dir.file("dangling"));

    const mode_t previous_umask = umask(027);
    for (const char* output : {"kept", "new", "link", "dangling"}) {
      const ChildRun run = run_with_setup(tool->binary, {"in", output}, dir.path(), {});
      EXPECT_EQ(run.exit_status, 0) << tool->name << " " << output << "\n" << run.output;
    }
    umask(previous_umask);

    auto mode = [&](const std::string& name) {
      return fs::symlink_status(dir.file(name)).permissions() & fs::perms::mask;
    };
    EXPECT_EQ(mode("kept"), fs::perms(0604)) << tool->name;
    EXPECT_EQ(mode("new"), fs::perms(0640)) << tool->name;
    EXPECT_EQ(mode("elsewhere/target"), fs::perms(0600)) << tool->name;
    EXPECT_EQ(mode("elsewhere/missing"), fs::perms(0640)) << tool->name;
    EXPECT_EQ(fs::read_symlink(dir.file("link")), "elsewhere/target") << tool->name;
    EXPECT_EQ(fs::read_symlink(dir.file("dangling")), "elsewhere/missing") << tool->name;
    for (const char* name : {"kept", "new", "elsewhere/target", "elsewhere/missing"}) {
      EXPECT_EQ(hex(read_file(dir.file(name))), hex(tool->expected_output))
          << tool->name << " " << name;
    }
    // Nothing but the files named: no temporary file in either folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 6)
        << folder_listing(dir.path());
    EXPECT_EQ(
        std::distance(fs::directory_iterator(dir.file("elsewhere")), fs::directory_iterator()), 2)
        << folder_listing(dir.file("elsewhere"));
  }
}

// A relative link is read against the folder that holds it, not the working
// folder: a run from elsewhere through d/link -> target replaces d/target
// (and through d/dangling -> missing makes d/missing), and the working
// folder gains nothing.
TEST(SafeOutput, RelativeLinkIsResolvedInItsOwnFolder) {
  for (const Tool* tool : kTools) {
    TempDir dir;
    fs::create_directory(dir.file("d"));
    write_file(dir.file("in"), tool->input);
    write_file(dir.file("d/target"), "old");
    fs::create_symlink("target", dir.file("d/link"));
    fs::create_symlink("missing", dir.file("d/dangling"));
    for (const char* output : {"d/link", "d/dangling"}) {
      const ChildRun run = run_with_setup(tool->binary, {"in", output}, dir.path(), {});
      EXPECT_EQ(run.exit_status, 0) << tool->name << " " << output << "\n" << run.output;
    }
    EXPECT_EQ(hex(read_file(dir.file("d/target"))), hex(tool->expected_output)) << tool->name;
    EXPECT_EQ(hex(read_file(dir.file("d/missing"))), hex(tool->expected_output)) << tool->name;
    EXPECT_EQ(fs::read_symlink(dir.file("d/link")), "target") << tool->name;
    EXPECT_EQ(fs::read_symlink(dir.file("d/dangling")), "missing") << tool->name;
    TempDir expected;
    write_file(expected.file("in"), tool->input);
    fs::create_directory(expected.file("d"));
    fs::permissions(expected.file("d"), fs::status(dir.file("d")).permissions());
    EXPECT_EQ(folder_listing(dir.path()), folder_listing(expected.path())) << tool->name;
  }
}

// A folder that takes no new file, holding an output that can be written:
// the output is written in place. A new output there cannot be made at all.
// Root may write anywhere, so the programs run as the user nobody.
TEST(SafeOutput, UnwritableFolderWithAWritableOutputIsWrittenInPlace) {
  using hardening::kNobody;
  if (geteuid() != 0) GTEST_SKIP() << "needs root to start the programs as another user";
  for (const Tool* tool : kTools) {
    TempDir dir;
    fs::permissions(dir.path(), fs::perms(0755));
    write_file(dir.file("in"), tool->input);
    write_file(dir.file("out"), "old");
    fs::permissions(dir.file("out"), fs::perms(0666));
    ChildSetup setup;
    setup.as_user = kNobody;
    ChildRun run;
    try {
      run = run_with_setup(tool->binary, {"in", "out"}, dir.path(), setup);
    } catch (const std::runtime_error& error) {
      GTEST_SKIP() << "cannot start the programs as another user: " << error.what();
    }
    EXPECT_EQ(run.exit_status, 0) << tool->name << "\n" << run.output;
    EXPECT_EQ(hex(read_file(dir.file("out"))), hex(tool->expected_output)) << tool->name;
    EXPECT_EQ(fs::status(dir.file("out")).permissions(), fs::perms(0666)) << tool->name;

    const ChildRun refused = run_with_setup(tool->binary, {"in", "new"}, dir.path(), setup);
    EXPECT_EQ(refused.exit_status, 1) << tool->name;
    EXPECT_NE(last_line(refused.output).find("open output file"), std::string::npos)
        << tool->name << ": " << refused.output;
    EXPECT_FALSE(fs::exists(dir.file("new"))) << tool->name;
  }
}

// Writes `bytes` into a FIFO that a started program reads.
class FifoWriter {
 public:
  explicit FifoWriter(const std::string& path) : fd_(open(path.c_str(), O_WRONLY | O_CLOEXEC)) {}
  ~FifoWriter() { finish(); }
  void write(const std::string& bytes) {
    ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void finish() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

bool has_entry(const std::string& folder, const std::string& prefix) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with(prefix)) return true;
  }
  return false;
}

// Whether process `pid` holds a temporary file of `folder` open: an unnamed
// one (its name in /proc reads "#INODE (deleted)") or a named one, which
// starts with a dot.
bool holds_temporary(pid_t pid, const std::string& folder) {
  const std::string prefix = fs::canonical(folder).string() + "/";
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    const std::string target = fs::read_symlink(entry.path(), error).string();
    if (error || !target.starts_with(prefix)) continue;
    const std::string name = target.substr(prefix.size());
    if (name.starts_with(".") || name.ends_with(" (deleted)")) return true;
  }
  return false;
}

// True once the process has its temporary file; false if it has none
// within a minute.
bool wait_for_temporary(pid_t pid, const std::string& folder) {
  for (int i = 0; i < 60000 && !holds_temporary(pid, folder); ++i) usleep(1000);
  return holds_temporary(pid, folder);
}

// Two runs writing one output at the same time, their inputs held open
// half-read: each run finishes with one complete output of its own.
TEST(SafeOutput, TwoConcurrentWritersLeaveOneCompleteOutput) {
  TempDir dir;
  mkfifo(dir.file("first").c_str(), 0600);
  mkfifo(dir.file("second").c_str(), 0600);
  const std::string first_script = "PRINT \"FIRST\"\nRETURN\n";
  const std::string second_script = "PRINT \"SECOND RUN\"\nRESET\n";
  write_file(dir.file("alone1.zef"), first_script);
  write_file(dir.file("alone2.zef"), second_script);
  ASSERT_EQ(run_with_setup(ZEF_BINARY, {"alone1.zef", "first.scn"}, dir.path(), {}).exit_status, 0);
  ASSERT_EQ(run_with_setup(ZEF_BINARY, {"alone2.zef", "second.scn"}, dir.path(), {}).exit_status,
            0);

  RunningChild first(ZEF_BINARY, {"first", "out.scn"}, dir.path());
  FifoWriter first_input(dir.file("first"));
  RunningChild second(ZEF_BINARY, {"second", "out.scn"}, dir.path());
  FifoWriter second_input(dir.file("second"));
  first_input.write(first_script.substr(0, 10));
  second_input.write(second_script.substr(0, 10));
  // Both runs have their temporary file before either ends.
  ASSERT_TRUE(wait_for_temporary(first.pid(), dir.path()));
  ASSERT_TRUE(wait_for_temporary(second.pid(), dir.path()));

  first_input.write(first_script.substr(10));
  first_input.finish();
  EXPECT_EQ(first.wait().exit_status, 0);
  EXPECT_EQ(hex(read_file(dir.file("out.scn"))), hex(read_file(dir.file("first.scn"))));

  second_input.write(second_script.substr(10));
  second_input.finish();
  EXPECT_EQ(second.wait().exit_status, 0);
  EXPECT_EQ(hex(read_file(dir.file("out.scn"))), hex(read_file(dir.file("second.scn"))));
  EXPECT_FALSE(has_entry(dir.path(), ".out.scn.")) << folder_listing(dir.path());
}

// A signal while the input is still being read from a FIFO ends the program
// by that signal and leaves the folder as it was.
TEST(SafeOutput, SignalWhileReadingAFifo) {
  for (const Tool* tool : {&kZef, &kEnpakt}) {
    // A crash signal as well: its handler runs on a stack of its own. (In a
    // sanitized build the sanitizer reports crashes itself, with status 1.)
#if defined(HARDENING_SANITIZED)
    for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
#else
    for (const int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGSEGV, SIGBUS}) {
#endif
      Folder folder("");
      fs::remove(folder.dir.file("in"));
      mkfifo(folder.dir.file("in").c_str(), 0600);
      const std::string before = folder_listing(folder.path());
      ChildSetup no_core;  // a crash leaves no core file in the folder
      no_core.limits = {{RLIMIT_CORE, 0}};
      RunningChild child(tool->binary, {"in", "out"}, folder.path(), no_core);
      FifoWriter input(folder.dir.file("in"));
      input.write(tool->input.substr(0, tool->input.size() / 2));
      ASSERT_TRUE(wait_for_temporary(child.pid(), folder.path())) << tool->name;
      kill(child.pid(), signal_number);
      const ChildRun run = child.wait();
      const std::string what = tool->name + " " + strsignal(signal_number);
      EXPECT_EQ(run.exit_status, 128 + signal_number) << what;
      EXPECT_EQ(folder_listing(folder.path()), before) << what;
    }
  }
}

// A line without end, `ZEF /dev/zero out.scn`: its echo streams on in
// constant memory until the run is interrupted, which leaves the folder as
// it was.
TEST(SafeOutput, EndlessLineRunsInConstantMemoryUntilInterrupted) {
  Folder folder("");
  const std::string before = folder_listing(folder.path());
  RunningChild child(ZEF_BINARY, {"/dev/zero", "out"}, folder.path());
  ASSERT_TRUE(child.discard(256u << 20));
  std::ifstream status("/proc/" + std::to_string(child.pid()) + "/status");
  std::string line;
  long peak_kib = -1;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) peak_kib = std::stol(line.substr(6));
  }
  kill(child.pid(), SIGINT);
  const ChildRun run = child.wait();
  EXPECT_EQ(run.exit_status, 128 + SIGINT);
  EXPECT_EQ(folder_listing(folder.path()), before);
  ASSERT_GT(peak_kib, 0) << "no peak memory in /proc";
  testing::Test::RecordProperty("endless_line_peak_rss_kib", std::to_string(peak_kib));
#if !defined(HARDENING_SANITIZED)
  EXPECT_LT(peak_kib, 64 * 1024) << "after 256 MiB of one line";
#endif
}

// Standard descriptors closed at start: a closed input or error changes
// nothing; a closed output cannot show the run, which then fails and touches
// no file, rather than the output landing on descriptor 1.
TEST(SafeOutput, ClosedStandardDescriptors) {
  for (const Tool* tool : kTools) {
    Folder normal(tool->input);
    const ChildRun expected = run_with_setup(tool->binary, {"in", "out"}, normal.path(), {});
    ASSERT_EQ(expected.exit_status, 0);

    ChildSetup input_and_error;
    input_and_error.input_closed = true;
    input_and_error.error_closed = true;
    Folder quiet(tool->input);
    const ChildRun run = run_with_setup(tool->binary, {"in", "out"}, quiet.path(), input_and_error);
    EXPECT_EQ(run.exit_status, 0) << tool->name;
    EXPECT_EQ(run.output, expected.output) << tool->name;
    EXPECT_EQ(hex(read_file(quiet.dir.file("out"))), hex(tool->expected_output)) << tool->name;

    ChildSetup input_and_output = with_console(ChildSetup::Console::closed);
    input_and_output.input_closed = true;
    Folder closed(tool->input);
    const std::string before = folder_listing(closed.path());
    EXPECT_EQ(
        run_with_setup(tool->binary, {"in", "out"}, closed.path(), input_and_output).exit_status, 1)
        << tool->name;
    EXPECT_EQ(folder_listing(closed.path()), before) << tool->name;
  }
}

// An output that is the regular file the console writes is refused, under
// any of its names.
TEST(SafeOutput, OutputThatIsTheConsoleFileIsRefused) {
  struct Message {
    const Tool* tool;
    const char* text;
  };
  const Message messages[] = {{&kZef, "Output and console are the same file!"},
                              {&kDepakt, "Output and console must be different files"},
                              {&kEnpakt, "Output and console must be different files"}};
  for (const Message& m : messages) {
    for (const char* output : {"/dev/stdout", "/proc/self/fd/1", "console"}) {
      TempDir dir;
      write_file(dir.file("in"), m.tool->input);
      ChildSetup setup = with_console(ChildSetup::Console::file);
      setup.console_file = dir.file("console");
      const ChildRun run = run_with_setup(m.tool->binary, {"in", output}, dir.path(), setup);
      EXPECT_EQ(run.exit_status, 1) << m.tool->name << " " << output;
      EXPECT_EQ(last_line(read_file(dir.file("console"))), m.text) << m.tool->name << " " << output;
    }
  }
}

}  // namespace
