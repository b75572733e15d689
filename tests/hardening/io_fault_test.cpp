// The real binaries against hostile paths and failing files: every fault is
// one clear message and exit status 1, nothing is reported as success, and
// no existing file other than the named output changes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/hardening/child_process.h"
#include "tests/support/run_program.h"
#include "tests/support/voc_file.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using hardening::ChildRun;
using hardening::run_child;
using test_support::kVocHeader;
using test_support::last_line;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

using hardening::kNobody;

struct Program {
  std::string name;
  std::string binary;
  std::string input;           // a valid input
  std::string success_marker;  // printed only by a run that succeeded
  std::string cannot_open_input;
  std::string cannot_read_input;
  bool writes_a_file = true;  // false: ZEFLIST takes only an input and prints the listing

  std::vector<std::string> args(const std::string& in, const std::string& out) const {
    if (writes_a_file) return {in, out};
    return {in};
  }
};

const std::vector<Program> kPrograms = {
    {"ZEF", ZEF_BINARY, "PRINT \"HI\"\nRETURN\n", "Compilation Successful",
     "Cannot open input file!", "Cannot read input file!"},
    {"DEPAKT", DEPAKT_BINARY, kVocHeader + "\x01\x06\x00\x00\xA6\x01\x80\xF7\x73\x08\x00"s, "",
     "Unable to open input file", "Unable to read input file"},
    {"ENPAKT", ENPAKT_BINARY, kVocHeader + "\x01\x08\x00\x00\xA6\x00\x80\x80\x82\x87\x8C\x8A\x00"s,
     "", "Unable to open input file", "Unable to read input file"},
    {"ZEFLIST", ZEFLIST_BINARY, "\x09\x00\x04\x00"s, "", "Cannot open input file!",
     "Cannot read input file!", false},
};

// Every entry of a folder tree: its kind, its bytes or link target, and its
// modification time, so that any change shows.
using Snapshot = std::map<std::string, std::string>;

#if defined(_WIN32)
Snapshot snapshot(const std::string& folder) {
  Snapshot entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).generic_string();
    const fs::file_status status = entry.symlink_status();
    std::string state = std::to_string(static_cast<int>(status.type())) + " " +
                        std::to_string(static_cast<unsigned>(status.permissions())) + " " +
                        std::to_string(entry.last_write_time().time_since_epoch().count()) + " ";
    if (entry.is_symlink()) {
      state += "-> " + fs::read_symlink(entry.path()).generic_string();
    } else if (entry.is_regular_file()) {
      state += read_file(entry.path().string());
    }
    entries[name] = state;
  }
  return entries;
}
#else
Snapshot snapshot(const std::string& folder) {
  Snapshot entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    struct stat info {};
    lstat(entry.path().c_str(), &info);
    std::string state = std::to_string(info.st_mode) + " " + std::to_string(info.st_size) + " " +
                        std::to_string(info.st_mtim.tv_sec) + "." +
                        std::to_string(info.st_mtim.tv_nsec) + " ";
    if (entry.is_symlink()) {
      state += "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file() && (info.st_mode & S_IRUSR)) {
      state += read_file(entry.path().string());
    }
    entries[name] = state;
  }
  return entries;
}
#endif

// Devices (/dev/full, /proc/self/mem) that Windows lacks; a case that needs
// one is left out there.
bool system_lacks(const std::string& path) {
#if defined(_WIN32)
  return path.rfind("/dev/", 0) == 0 || path.rfind("/proc/", 0) == 0;
#else
  return path.rfind("/dev/", 0) == 0 && !fs::exists(path);
#endif
}

// What may differ between two snapshots: only `output`, if it is given.
void expect_only_output_changed(Snapshot before, Snapshot after, const std::string& output,
                                const std::string& what) {
  if (!output.empty()) {
    before.erase(output);
    after.erase(output);
  }
  EXPECT_EQ(before, after) << what << ": a file other than the named output changed";
}

// The folder each case runs in: the program's input, a folder, links to the
// input, and an unrelated file that must survive.
struct Workspace {
  TempDir dir;
  bool symlinks = false;
  explicit Workspace(const Program& program) {
    write_file(dir.file("in"), program.input);
    write_file(dir.file("bystander"), "must not change\n");
    fs::create_directory(dir.file("folder"));
    symlinks = test_support::make_symlink("in", dir.file("symlink"));
    fs::create_hard_link(dir.file("in"), dir.file("hardlink"));
  }
  std::string path() const { return dir.path(); }
};

// Each fault, for each program: status 1, no success, nothing else touched.
TEST(IoFaults, EveryFaultFailsCleanlyAndTouchesNoOtherFile) {
  struct Fault {
    const char* name;
    std::string input;
    std::string output;  // empty: a fault of the input alone
    bool output_may_change;
  };
  const Fault faults[] = {
      {"output on a full device", "in", "/dev/full", false},
      {"output in a missing folder", "in", "missing/out", false},
      {"output is a folder", "in", "folder", false},
      {"input is missing", "none", "", false},
      {"input is a folder", "folder", "", false},
      {"input fails at read time", "/proc/self/mem", "", true},
      {"output is the input", "in", "in", false},
      {"output is the input through ./", "in", "./in", false},
      {"output is the input through a folder and ..", "in", "folder/../in", false},
      {"output is a symbolic link to the input", "in", "symlink", false},
      {"input is a symbolic link to the output", "symlink", "in", false},
      {"output is a hard link to the input", "in", "hardlink", false},
  };
  for (const Program& program : kPrograms) {
    for (const Fault& fault : faults) {
      if (!program.writes_a_file && !fault.output.empty()) continue;
      if (system_lacks(fault.input) || system_lacks(fault.output)) {
        std::cout << "not on this system: " << fault.name << "\n";
        continue;
      }
      const std::string output = fault.output.empty() ? "out" : fault.output;
      Workspace space(program);
      if (!space.symlinks && (fault.input == "symlink" || fault.output == "symlink")) continue;
      const std::string what = program.name + ", " + fault.name;
      const Snapshot before = snapshot(space.path());
      const ChildRun run =
          run_child(program.binary, program.args(fault.input, output), space.path());
      EXPECT_EQ(run.exit_status, 1) << what << "\n" << run.output;
      const std::string message = last_line(run.output);
      EXPECT_FALSE(message.empty()) << what << ": no message";
      if (!program.success_marker.empty()) {
        EXPECT_EQ(run.output.find(program.success_marker), std::string::npos) << what;
      }
      expect_only_output_changed(before, snapshot(space.path()),
                                 fault.output_may_change ? output : "", what);
    }
  }
}

// An input that opens but cannot be read is reported as a read failure.
TEST(IoFaults, InputThatFailsAtReadTimeIsAReadError) {
  if (system_lacks("/proc/self/mem")) GTEST_SKIP() << "needs /proc/self/mem, which fails at read";
  for (const Program& program : kPrograms) {
    TempDir dir;
    const ChildRun run =
        run_child(program.binary, program.args("/proc/self/mem", "out"), dir.path());
    EXPECT_EQ(last_line(run.output), program.cannot_read_input) << program.name;
    EXPECT_EQ(run.exit_status, 1) << program.name;
  }
}

// A file without read permission. Root reads it anyway, so when the tests
// run as root the programs are started as the unprivileged user nobody.
TEST(IoFaults, UnreadableInputCannotBeOpened) {
#if defined(_WIN32)
  GTEST_SKIP() << "needs POSIX permissions and another user to withhold read access";
#else
  std::optional<hardening::uid_t> user;
  if (geteuid() == 0) user = kNobody;
  for (const Program& program : kPrograms) {
    Workspace space(program);
    fs::permissions(space.path(), fs::perms::all);  // nobody may create the output
    write_file(space.dir.file("locked"), program.input);
    fs::permissions(space.dir.file("locked"), fs::perms::none);
    const Snapshot before = snapshot(space.path());

    ChildRun run;
    try {
      run = run_child(program.binary, program.args("locked", "out"), space.path(), user);
    } catch (const std::runtime_error& error) {
      GTEST_SKIP() << "cannot start the programs as an unprivileged user: " << error.what();
    }
    EXPECT_EQ(last_line(run.output), program.cannot_open_input) << program.name;
    EXPECT_EQ(run.exit_status, 1) << program.name;
    EXPECT_FALSE(fs::exists(space.dir.file("out"))) << program.name << " created its output";
    expect_only_output_changed(before, snapshot(space.path()), "", program.name);

    // The same user reads a readable input: the refusal above was the
    // permission, not the way the program was started.
    const ChildRun control =
        run_child(program.binary, program.args("in", "out"), space.path(), user);
    EXPECT_EQ(control.exit_status, 0) << program.name << "\n" << control.output;
  }
#endif
}

}  // namespace
