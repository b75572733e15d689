// Runs a real program of the project in a child process and reports, beside
// its output and exit status, the child's own peak memory, optionally as an
// unprivileged user.
//
// The peak is the program's maximum resident set size as the kernel accounts
// it when the program is reaped (wait4's rusage, the per-child form of
// getrusage(RUSAGE_CHILDREN)), taken by the small peak_rss helper that starts
// it, so neither the test's own pages nor earlier children count.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace hardening {

#if defined(_WIN32)
using uid_t = unsigned;  // no user ids: only the current user runs programs
#else
using ::uid_t;
#endif

// The user the tests start a program as when a run must not be root's.
inline constexpr uid_t kNobody = 65534;

struct ChildRun {
  std::string output;  // standard output
  int exit_status = -1;
  long peak_rss_kib = 0;
};

// Runs `program` with `args` in `working_dir`, standard input closed. With
// `as_user`, the child gives up root for that user id (and its own group
// id) before it starts the program; the run fails if it cannot.
//
// A program started as another user must be reachable by that user: where
// the build lies in a folder that others cannot enter (a checkout in a
// 0700 home), a copy of the program in a shared temporary folder is started
// instead. Throws std::runtime_error, with the reason, if neither the
// program nor the working folder can be reached: tests skip then.
ChildRun run_child(const std::string& program, const std::vector<std::string>& args,
                   const std::string& working_dir, std::optional<uid_t> as_user = std::nullopt);

// How a program is started when its standard streams or environment matter.
struct ChildSetup {
  std::vector<std::string> environment;  // NAME=VALUE entries added to the test's own
  // Standard output: read by the test; closed; /dev/full; a pipe nobody
  // reads (its read end closed before the start); or the file console_file.
  enum class Console { captured, closed, full, broken_pipe, file } console = Console::captured;
  std::string console_file;
  bool input_closed = false;  // standard input closed rather than /dev/null
  bool error_closed = false;  // standard error closed
  bool sigpipe_ignored = false;
  std::optional<uid_t> as_user;  // give up root for this user (and its own group id)
  // Resource limits set in the child before the program starts: RLIMIT_AS,
  // RLIMIT_FSIZE ... and the value (soft and hard).
  std::vector<std::pair<int, unsigned long>> limits;
};

// A program started directly (no peak measurement), whose output can be read
// while it runs and which can be sent signals.
class RunningChild {
 public:
  RunningChild(const std::string& program, const std::vector<std::string>& args,
               const std::string& working_dir, const ChildSetup& setup = {});
  ~RunningChild();
  RunningChild(const RunningChild&) = delete;
  RunningChild& operator=(const RunningChild&) = delete;

  pid_t pid() const { return pid_; }
  // Reads standard output until it holds `text` (true) or ends (false).
  bool read_until(const std::string& text);
  // Reads `count` bytes of standard output and drops them; false if it ends
  // first.
  bool discard(std::size_t count);
  // Reads the rest of standard output and waits for the program's end. The
  // status is the exit status, or 128 + the signal that ended it.
  ChildRun wait();

 private:
  pid_t pid_ = -1;
  int output_fd_ = -1;
  std::string output_;
};

// Starts the program as RunningChild does and waits for its end.
ChildRun run_with_setup(const std::string& program, const std::vector<std::string>& args,
                        const std::string& working_dir, const ChildSetup& setup);

}  // namespace hardening
