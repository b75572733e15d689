// Runs a real program of the project, as a user would from a shell, and
// captures what it printed and its exit status. The CLI tests use it to check
// the binaries themselves rather than the in-process cores.
#pragma once

#include <string>
#include <vector>

namespace test_support {

struct ProgramResult {
  std::string output;  // everything written to standard output
  int exit_status = -1;
};

// Starts `program` with `args` (not including argv[0]) in `working_dir`
// (empty: the current folder), standard input closed, and waits for it.
ProgramResult run_program(const std::string& program, const std::vector<std::string>& args,
                          const std::string& working_dir = "");

// The device that discards what is written to it.
#if defined(_WIN32)
inline constexpr const char* kNullDevice = "NUL";
#else
inline constexpr const char* kNullDevice = "/dev/null";
#endif

// Makes `link` a symbolic link to `target`; false where the system (or its
// C++ library, as MinGW's) makes none. Tests leave the cases that need one
// out then, and say so.
bool make_symlink(const std::string& target, const std::string& link);

// Whole-file helpers for fixtures.
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);

// A fresh, empty folder for one test, removed again by the destructor.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// "01 02 AB" style rendering, used in failure messages of byte comparisons.
std::string hex(const std::string& bytes);

// The last line of a program's output that is not empty, without its line
// feed: the one message of a failed run.
std::string last_line(std::string text);

}  // namespace test_support
