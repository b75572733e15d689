// How the output file is put in place, seen through the real programs:
// folders that take no new file or keep every old one, the temporary file's
// mode, long names, the folder's sync, links planted while a program runs,
// and the old output's extended attributes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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
using hardening::kDepakt;
using hardening::kEnpakt;
using hardening::kHeader;
using hardening::kTools;
using hardening::kZef;
using hardening::run_with_setup;
using hardening::Tool;
using test_support::folder_listing;
using test_support::hex;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

using hardening::kNobody;

ino_t inode_of(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// A folder given the immutable or append-only flag for the life of the
// object (root only, on file systems that keep the flags).
class FlaggedFolder {
 public:
  FlaggedFolder(const std::string& path, int flag) : path_(path), flag_(flag) {
    ok_ = change(true);
  }
  ~FlaggedFolder() {
    if (ok_) change(false);
  }
  bool ok() const { return ok_; }

 private:
  bool change(bool on) {
    const int fd = open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    bool done = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | flag_ : flags & ~flag_;
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0) close(fd);
    return done;
  }
  std::string path_;
  int flag_;
  bool ok_ = false;
};

// A .VOC file of `samples` 8-bit samples, for ENPAKT.
std::string pcm_voc(std::size_t samples) {
  const std::size_t length = samples + 2;
  std::string voc = kHeader + "\x01"s;
  for (int shift = 0; shift < 24; shift += 8) voc += static_cast<char>((length >> shift) & 0xFF);
  voc += "\xA6\x00"s;
  for (std::size_t i = 0; i < samples; ++i) voc += static_cast<char>(0x80 + (i * 37) % 64);
  return voc + '\0';
}

// One kind of folder that lets no output be replaced by a new file.
struct LockedFolderKind {
  const char* what;
  int flag;                      // the folder's flag, or 0
  std::optional<uid_t> as_user;  // the user the programs run as
};

// In a folder that takes no new file, a writable output is written in place,
// but only after the whole run has succeeded: every failure, a file-size
// limit the output would pass included, leaves its bytes as they were.
TEST(ReplacedOutput, InPlaceWritingTouchesTheOutputOnlyAfterSuccess) {
  std::vector<LockedFolderKind> kinds;
  if (geteuid() == 0) {
    kinds.push_back({"immutable folder", FS_IMMUTABLE_FL, std::nullopt});
    kinds.push_back({"append-only folder", FS_APPEND_FL, std::nullopt});
    kinds.push_back({"folder without write permission, run as nobody", 0, kNobody});
  }
  if (kinds.empty()) GTEST_SKIP() << "needs root, to set folder flags or to run as another user";
  for (const LockedFolderKind& kind : kinds) {
    for (const Tool* tool : kTools) {
      struct Case {
        const char* what;
        std::string input;
        unsigned long file_size_limit;  // 0: none
        bool succeeds;
      };
      std::vector<Case> cases = {{"refused input", tool->refused_input, 0, false},
                                 {"success", tool->input, 0, true}};
      if (!tool->truncated_input.empty()) {
        cases.push_back({"truncated input", tool->truncated_input, 0, false});
      }
      if (tool == &kEnpakt) {
        // About 10 KB of output, over a limit of 4 KiB.
        cases.push_back({"file-size limit", pcm_voc(20000), 4096, false});
      }
      for (const Case& c : cases) {
        const std::string what = tool->name + ", " + kind.what + ", " + c.what;
        TempDir dir;
        fs::permissions(dir.path(), fs::perms(0755));
        write_file(dir.file("in"), c.input);
        write_file(dir.file("out"), "old");
        fs::permissions(dir.file("out"), fs::perms(0666));
        const ino_t inode = inode_of(dir.file("out"));
        ChildSetup setup;
        setup.as_user = kind.as_user;
        if (c.file_size_limit != 0) setup.limits = {{RLIMIT_FSIZE, c.file_size_limit}};
        ChildRun run;
        {
          FlaggedFolder flagged(dir.path(), kind.flag);
          if (kind.flag != 0 && !flagged.ok()) {
            GTEST_SKIP() << "the file system keeps no folder flags here";
          }
          try {
            run = run_with_setup(tool->binary, {"in", "out"}, dir.path(), setup);
          } catch (const std::runtime_error& error) {
            GTEST_SKIP() << "cannot start the programs as another user: " << error.what();
          }
        }
        EXPECT_EQ(run.exit_status, c.succeeds ? 0 : 1) << what << "\n" << run.output;
        EXPECT_EQ(hex(read_file(dir.file("out"))), hex(c.succeeds ? tool->expected_output : "old"))
            << what;
        EXPECT_EQ(inode_of(dir.file("out")), inode) << what << ": not written in place";
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2)
            << what << "\n"
            << folder_listing(dir.path());
      }
    }
  }
}

// An append-only folder takes new files but lets none be removed: a failed
// run must leave no file there, and a new output is made whole.
TEST(ReplacedOutput, AppendOnlyFolderKeepsNoTemporaryFile) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a folder append-only";
  for (const Tool* tool : kTools) {
    TempDir dir;
    write_file(dir.file("in"), tool->input);
    write_file(dir.file("bad"), tool->refused_input);
    const std::string before = folder_listing(dir.path());
    ChildRun failed;
    ChildRun made;
    {
      FlaggedFolder flagged(dir.path(), FS_APPEND_FL);
      if (!flagged.ok()) GTEST_SKIP() << "the file system keeps no folder flags here";
      failed = run_with_setup(tool->binary, {"bad", "new"}, dir.path(), {});
      EXPECT_EQ(folder_listing(dir.path()), before) << tool->name;
      made = run_with_setup(tool->binary, {"in", "new"}, dir.path(), {});
    }
    EXPECT_EQ(failed.exit_status, 1) << tool->name;
    EXPECT_EQ(made.exit_status, 0) << tool->name << "\n" << made.output;
    EXPECT_EQ(hex(read_file(dir.file("new"))), hex(tool->expected_output)) << tool->name;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3)
        << folder_listing(dir.path());
  }
}

// Runs `binary` under strace, tracing `calls` with descriptors shown as
// paths; gives the trace, or nothing where strace cannot run.
std::optional<std::string> traced_run(const std::string& binary, const std::string& folder,
                                      const std::string& calls, int& status) {
  const std::string trace = folder + "/../" + fs::path(folder).filename().string() + ".trace";
  // The leak checker of a sanitized build cannot run under a tracer.
  const std::string command =
      "cd '" + folder + "' && ASAN_OPTIONS=detect_leaks=0 strace -f -y -qq -e trace=" + calls +
      " -o '" + trace + "' '" + binary + "' in out >/dev/null 2>&1";
  const int result = std::system(command.c_str());
  std::ifstream file(trace);
  if (!file) return std::nullopt;
  std::stringstream text;
  text << file.rdbuf();
  fs::remove(trace);
  status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
  return text.str();
}

bool strace_works() {
  return std::system("strace -qq -e trace=none true >/dev/null 2>&1") == 0;
}

// No other user can ever open the temporary file: it is unnamed, or made
// with mode 0600 and given its final mode only when it is complete.
TEST(ReplacedOutput, TemporaryFileIsNeverOpenToOthers) {
  if (!strace_works()) GTEST_SKIP() << "needs strace, allowed to trace here";
  for (const Tool* tool : kTools) {
    for (const bool old_output : {true, false}) {
      TempDir dir;
      write_file(dir.file("in"), tool->input);
      if (old_output) {
        write_file(dir.file("out"), "old");
        fs::permissions(dir.file("out"), fs::perms(0600));
      }
      int status = -1;
      const auto trace = traced_run(tool->binary, dir.path(), "open,openat,creat", status);
      ASSERT_TRUE(trace) << "strace left no trace";
      ASSERT_EQ(status, 0) << *trace;
      // Every file the run creates, and the mode it is created with.
      int creates = 0;
      std::istringstream lines(*trace);
      for (std::string line; std::getline(lines, line);) {
        if (line.find("O_CREAT") == std::string::npos &&
            line.find("O_TMPFILE") == std::string::npos)
          continue;
        ++creates;
        const bool unnamed = line.find("O_TMPFILE") != std::string::npos;
        const std::size_t mode_at = line.rfind(", 0");
        ASSERT_NE(mode_at, std::string::npos) << line;
        const unsigned mode = std::stoul(line.substr(mode_at + 2), nullptr, 8);
        EXPECT_TRUE(unnamed || (mode & 077) == 0)
            << tool->name << (old_output ? ", old output" : ", new output") << ": " << line;
      }
      EXPECT_EQ(creates, 1) << *trace;
      if (old_output) {
        EXPECT_EQ(fs::status(dir.file("out")).permissions(), fs::perms(0600)) << tool->name;
      }
    }
  }
}

// The folder is synced after the output's name has changed, so a power cut
// cannot bring the old file back after a run reported as a success.
TEST(ReplacedOutput, FolderIsSyncedAfterTheNameChanges) {
  if (!strace_works()) GTEST_SKIP() << "needs strace, allowed to trace here";
  for (const Tool* tool : kTools) {
    for (const bool old_output : {true, false}) {
      TempDir dir;
      write_file(dir.file("in"), tool->input);
      if (old_output) write_file(dir.file("out"), "old");
      int status = -1;
      const auto trace = traced_run(tool->binary, dir.path(),
                                    "fsync,fdatasync,rename,renameat,renameat2,linkat", status);
      ASSERT_TRUE(trace) << "strace left no trace";
      ASSERT_EQ(status, 0) << *trace;
      const std::string folder = fs::canonical(dir.path()).string();
      // The last call that changed a name in the folder.
      std::size_t named = std::string::npos;
      for (const char* call : {"rename", "linkat("}) {
        const std::size_t at = trace->rfind(call);
        if (at != std::string::npos && (named == std::string::npos || at > named)) named = at;
      }
      ASSERT_NE(named, std::string::npos) << *trace;
      const std::size_t synced = trace->find("fsync(", named);
      ASSERT_NE(synced, std::string::npos) << tool->name << ": no sync after the name changed\n"
                                           << *trace;
      const std::string sync_line = trace->substr(synced, trace->find('\n', synced) - synced);
      EXPECT_NE(sync_line.find("<" + folder + ">"), std::string::npos) << sync_line;
    }
  }
}

// Names up to the longest a folder entry takes, new and replaced: the
// temporary file's name must fit as well.
TEST(ReplacedOutput, LongestOutputNamesAreWritten) {
  for (const Tool* tool : kTools) {
    for (const std::size_t length : {238u, 250u, 255u}) {
      for (const bool old_output : {false, true}) {
        TempDir dir;
        const std::string name(length, 'n');
        write_file(dir.file("in"), tool->input);
        if (old_output) write_file(dir.file(name), "old");
        const ChildRun run = run_with_setup(tool->binary, {"in", name}, dir.path(), {});
        const std::string what = tool->name + ", " + std::to_string(length) + " bytes" +
                                 (old_output ? ", replaced" : ", new");
        EXPECT_EQ(run.exit_status, 0) << what << "\n" << run.output;
        EXPECT_EQ(hex(read_file(dir.file(name))), hex(tool->expected_output)) << what;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2)
            << what;
      }
    }
  }
}

// The old output's extended attributes, its ACL among them, are given to the
// file that replaces it.
TEST(ReplacedOutput, AclAndExtendedAttributesAreKept) {
  if (std::system("setfacl --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs setfacl";
  for (const Tool* tool : kTools) {
    TempDir dir;
    write_file(dir.file("in"), tool->input);
    write_file(dir.file("out"), "old");
    fs::permissions(dir.file("out"), fs::perms(0640));
    const std::string note = "recorded on Tuesday";
    if (setxattr(dir.file("out").c_str(), "user.note", note.data(), note.size(), 0) != 0) {
      GTEST_SKIP() << "the file system keeps no extended attributes here";
    }
    const std::string acl = "cd '" + dir.path() + "' && setfacl -m u:nobody:rw out";
    ASSERT_EQ(std::system(acl.c_str()), 0);
    const std::string show = "cd '" + dir.path() + "' && getfacl -cp out > ../acl.txt";
    ASSERT_EQ(std::system(show.c_str()), 0);
    const std::string before = read_file(dir.path() + "/../acl.txt");

    const ChildRun run = run_with_setup(tool->binary, {"in", "out"}, dir.path(), {});
    ASSERT_EQ(run.exit_status, 0) << tool->name << "\n" << run.output;
    EXPECT_EQ(hex(read_file(dir.file("out"))), hex(tool->expected_output)) << tool->name;
    ASSERT_EQ(std::system(show.c_str()), 0);
    const std::string after = read_file(dir.path() + "/../acl.txt");
    fs::remove(dir.path() + "/../acl.txt");
    EXPECT_NE(after.find("user:nobody:rw-"), std::string::npos) << tool->name << "\n" << after;
    EXPECT_EQ(after, before) << tool->name;
    char value[64] = {};
    const ssize_t size = getxattr(dir.file("out").c_str(), "user.note", value, sizeof value);
    EXPECT_EQ(std::string(value, size > 0 ? static_cast<std::size_t>(size) : 0), note)
        << tool->name;
  }
}

// In a shared folder (sticky, writable by all), another user plants a link
// at the output's name, naming a file of the user who runs the program, at
// every moment of the run in turn. The system refuses to follow such links
// (fs.protected_symlinks); the program must not follow them by hand either:
// the victim's file keeps its bytes, and the run either replaces the link
// with its output or is refused.
TEST(ReplacedOutput, LinkPlantedByAnotherUserDuringTheRunIsNotFollowed) {
#if defined(HARDENING_SANITIZED)
  GTEST_SKIP() << "the fault-injection library cannot be preloaded with the sanitizers";
#endif
  if (geteuid() != 0) GTEST_SKIP() << "needs root to plant a link as another user";
  if (read_file("/proc/sys/fs/protected_symlinks").substr(0, 1) != "1") {
    GTEST_SKIP() << "needs fs.protected_symlinks = 1 (the kernel's own rule for shared folders)";
  }
  for (const Tool* tool : kTools) {
    bool fired = true;
    for (int n = 1; fired && n < 500; ++n) {
      TempDir shared;
      TempDir own;
      TempDir marks;
      fs::permissions(shared.path(), fs::perms(01777));
      write_file(shared.file("in"), tool->input);
      write_file(own.file("victim"), "precious");
      ChildSetup setup;
      setup.environment = {"LD_PRELOAD="s + FAULT_LIBRARY,
                           "FAULT_PLANT=" + std::to_string(n),
                           "FAULT_PLANT_LINK=" + shared.file("out"),
                           "FAULT_PLANT_TARGET=" + own.file("victim"),
                           "FAULT_PLANT_OWNER=" + std::to_string(kNobody),
                           "FAULT_FIRED=" + marks.file("fired")};
      const ChildRun run = run_with_setup(tool->binary, {"in", "out"}, shared.path(), setup);
      fired = fs::exists(marks.file("fired"));
      const std::string what = tool->name + ", link planted before call " + std::to_string(n);
      EXPECT_EQ(read_file(own.file("victim")), "precious") << what << "\n" << run.output;
      if (run.exit_status == 0) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(shared.file("out")))) << what;
        EXPECT_EQ(hex(read_file(shared.file("out"))), hex(tool->expected_output)) << what;
      } else {
        EXPECT_EQ(run.exit_status, 1) << what << "\n" << run.output;
      }
    }
    EXPECT_FALSE(fired) << tool->name << ": the sweep never ended";
  }
}

}  // namespace
