/*
 * Starts programs in child processes and gathers their output and exit status, by two routes that
 * both fork, rearrange descriptors and exec. One starts a helper that runs the program and sends
 * back its peak memory over a second pipe. The other starts the program directly under chosen
 * streams, limits and environment, and leaves it running so the caller can read from it before
 * waiting. On both routes arguments are built before the fork, and the parent closes its write
 * ends and drains the output before it reaps the child. Setup failures in the child come back as
 * exit statuses, which the parent turns into exceptions.
 */
#include "tests/hardening/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>

#include "tests/support/run_program.h"

extern char** environ;

namespace hardening {

namespace {

namespace fs = std::filesystem;

// Whether every folder above `path` lets other users through, and `path`
// itself lets them in (a folder) or run it (a program).
bool reachable_by_others(const fs::path& path) {
  struct stat info {};
  // Only the permission bit for others counts, so a path open merely to its owner or group is
  // refused.
  if (stat(path.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) return false;
  const fs::path absolute = fs::absolute(path);
  for (fs::path folder = absolute.parent_path(); !folder.empty(); folder = folder.parent_path()) {
    if (stat(folder.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) return false;
    // The root folder is its own parent, so without this break the walk from /a/b through /a to /
    // would never end.
    if (folder == folder.parent_path()) break;
  }
  return true;
}

// `program` itself where another user can run it, else a copy of it in a
// temporary folder that everybody may enter.
std::string program_for_other_user(const std::string& program) {
  if (reachable_by_others(program)) return program;
  // Both live as long as the test process, so repeated runs of a program reuse one copy.
  static std::unique_ptr<test_support::TempDir> shared;
  static std::map<std::string, std::string> copies;
  if (!shared) {
    shared = std::make_unique<test_support::TempDir>();
    fs::permissions(shared->path(), fs::perms(0755));
  }
  // Opening the folder itself is not enough: a closed folder above it still keeps the other user
  // out.
  if (!reachable_by_others(shared->path())) {
    throw std::runtime_error("neither " + program + " nor the temporary folder " + shared->path() +
                             " can be reached by another user");
  }
  auto [place, added] = copies.try_emplace(program);
  if (added) {
    // The new entry is already counted here, so the first copy of tool is named 1-tool. The number
    // keeps apart programs that share a file name but lie in different folders.
    place->second =
        shared->file(std::to_string(copies.size()) + "-" + fs::path(program).filename().string());
    fs::copy_file(program, place->second, fs::copy_options::overwrite_existing);
    fs::permissions(place->second, fs::perms(0755));
  }
  return place->second;
}

// Unlike a program, the working folder is never copied, so an unreachable one ends the run. An
// empty name means the child stays in the current folder and is not checked.
void check_folder_for_other_user(const std::string& working_dir) {
  if (!working_dir.empty() && !reachable_by_others(working_dir)) {
    throw std::runtime_error("the folder " + working_dir + " cannot be reached by another user");
  }
}

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void start_program(std::vector<char*>& argv, const std::string& working_dir,
                                std::optional<uid_t> as_user, int output_fd, int peak_fd) {
  int null_fd = open("/dev/null", O_RDONLY);
  // Descriptor 3 is overwritten last, because null_fd or output_fd may itself be 3 and must be
  // duplicated first.
  if (null_fd < 0 || dup2(null_fd, 0) < 0 || dup2(output_fd, 1) < 0 || dup2(peak_fd, 3) < 0) {
    _exit(126);
  }
  if (!working_dir.empty() && chdir(working_dir.c_str()) != 0) _exit(126);
  if (as_user) {
    // The groups go first: once setuid has given up root, the process may no longer change them.
    if (setgroups(0, nullptr) != 0 || setgid(*as_user) != 0 || setuid(*as_user) != 0) _exit(126);
  }
  execv(argv[0], argv.data());
  // Reached only when execv fails, since a successful call does not return.
  _exit(127);
}

// Reads until end of file or an error, then closes `fd`, so the caller must not use it again.
std::string read_all(int fd) {
  std::string text;
  char buffer[65536];
  ssize_t n = 0;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, n);
  close(fd);
  return text;
}

}  // namespace

ChildRun run_child(const std::string& program, const std::vector<std::string>& args,
                   const std::string& working_dir, std::optional<uid_t> as_user) {
  std::vector<std::string> strings{PEAK_RSS_HELPER, program};
  if (as_user) {
    strings = {program_for_other_user(PEAK_RSS_HELPER), program_for_other_user(program)};
    check_folder_for_other_user(working_dir);
  }
  strings.insert(strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into `strings`, which must not grow or change from here until exec.
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  int output[2];
  int peak[2];
  if (pipe(output) != 0 || pipe(peak) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    close(output[0]);
    close(peak[0]);
    start_program(argv, working_dir, as_user, output[1], peak[1]);
  }
  // While the parent held a write end open, its own reads would never see the end of the output.
  close(output[1]);
  close(peak[1]);

  ChildRun run;
  // Draining comes before waitpid, since a child blocked on a full pipe would never exit.
  run.output = read_all(output[0]);
  const std::string peak_text = read_all(peak[0]);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) throw std::runtime_error("waitpid failed");
  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (run.exit_status >= 125 && run.exit_status <= 127) {
    throw std::runtime_error("could not start " + program);
  }
  // Parsed only after the status check: a failed start leaves no number here, and stol would throw
  // a less helpful error.
  run.peak_rss_kib = std::stol(peak_text);
  return run;
}

namespace {

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void start_with_setup(std::vector<char*>& argv, std::vector<char*>& env,
                                   const std::string& working_dir, const ChildSetup& setup,
                                   int output_fd) {
  int null_fd = open("/dev/null", O_RDONLY);
  int full_fd = open("/dev/full", O_WRONLY);
  if (null_fd < 0 || full_fd < 0 || dup2(null_fd, 0) < 0) _exit(126);
  switch (setup.console) {
    case ChildSetup::Console::captured:
      if (dup2(output_fd, 1) < 0) _exit(126);
      break;
    case ChildSetup::Console::full:
      if (dup2(full_fd, 1) < 0) _exit(126);
      break;
    case ChildSetup::Console::closed:
      close(1);
      break;
    case ChildSetup::Console::broken_pipe:
      if (dup2(output_fd, 1) < 0) _exit(126);
      break;
    case ChildSetup::Console::file: {
      // Opened before chdir and before the change of user, so a relative name is resolved in the
      // test's folder and with the test's rights.
      const int file_fd = open(setup.console_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (file_fd < 0 || dup2(file_fd, 1) < 0) _exit(126);
      if (file_fd > 2) close(file_fd);
      break;
    }
  }
  // Closed only after the opens above, which would otherwise be given the freed number 0.
  if (setup.input_closed) close(0);
  if (setup.error_closed) close(2);
  // If the test itself runs with a standard stream closed, these descriptors may be 0 to 2, and
  // closing them would undo the setup.
  if (null_fd > 2) close(null_fd);
  if (full_fd > 2) close(full_fd);
  if (output_fd > 2) close(output_fd);
  // An ignored signal stays ignored across exec, so the default is set explicitly in case the test
  // ignores SIGPIPE.
  signal(SIGPIPE, setup.sigpipe_ignored ? SIG_IGN : SIG_DFL);
  if (!working_dir.empty() && chdir(working_dir.c_str()) != 0) _exit(126);
  // Limits are set before root is given up, because raising a hard limit needs privilege.
  for (const auto& [resource, value] : setup.limits) {
    const struct rlimit limit { value, value };
    if (setrlimit(resource, &limit) != 0) _exit(126);
  }
  if (setup.as_user) {
    if (setgroups(0, nullptr) != 0 || setgid(*setup.as_user) != 0 || setuid(*setup.as_user) != 0) {
      _exit(126);
    }
  }
  execve(argv[0], argv.data(), env.data());
  _exit(127);
}

}  // namespace

RunningChild::RunningChild(const std::string& program, const std::vector<std::string>& args,
                           const std::string& working_dir, const ChildSetup& setup) {
  std::vector<std::string> strings{setup.as_user ? program_for_other_user(program) : program};
  if (setup.as_user) check_folder_for_other_user(working_dir);
  strings.insert(strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  // The added entries stand before the inherited ones, so a getenv that takes the first match
  // finds the test's value.
  std::vector<std::string> env_strings = setup.environment;
  for (char** e = environ; *e != nullptr; ++e) env_strings.emplace_back(*e);
  std::vector<char*> env;
  for (std::string& s : env_strings) env.push_back(s.data());
  env.push_back(nullptr);

  // Close-on-exec, so that no other program started meanwhile holds it open.
  int output[2];
  if (pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (setup.console == ChildSetup::Console::broken_pipe) {
    // With the read end gone before the fork, no process can read the pipe and the child's writes
    // fail. The /dev/null descriptor put in its place makes the parent's reads end at once.
    close(output[0]);
    output[0] = open("/dev/null", O_RDONLY | O_CLOEXEC);
  }
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    close(output[0]);
    start_with_setup(argv, env, working_dir, setup, output[1]);
  }
  close(output[1]);
  output_fd_ = output[0];
}

// Kills and reaps a program that wait() has not collected, so an abandoned test leaves neither a
// running process nor a zombie.
RunningChild::~RunningChild() {
  if (output_fd_ >= 0) close(output_fd_);
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool RunningChild::read_until(const std::string& text) {
  char buffer[4096];
  // The whole collected output is searched each time, so a text split between two reads is still
  // found. Bytes read beyond it stay in `output_` for wait().
  while (output_.find(text) == std::string::npos) {
    const ssize_t n = read(output_fd_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

// Counts only bytes still in the pipe, not those read_until has already taken. What is dropped
// here is missing from wait()'s output too.
bool RunningChild::discard(std::size_t count) {
  char buffer[65536];
  while (count > 0) {
    const ssize_t n = read(output_fd_, buffer, std::min(count, sizeof buffer));
    if (n <= 0) return false;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

ChildRun RunningChild::wait() {
  ChildRun run;
  run.output = output_ + read_all(output_fd_);
  output_fd_ = -1;
  int status = 0;
  if (waitpid(pid_, &status, 0) != pid_) throw std::runtime_error("waitpid failed");
  // Clearing the id keeps the destructor from signalling a process that has since been given the
  // same number.
  pid_ = -1;
  // A program killed by SIGKILL, signal 9, is reported as 128 + 9 = 137.
  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // start_with_setup exits with 126 when a setup step fails and 127 when exec does.
  if (run.exit_status == 126 || run.exit_status == 127) {
    throw std::runtime_error("could not start the program");
  }
  return run;
}

ChildRun run_with_setup(const std::string& program, const std::vector<std::string>& args,
                        const std::string& working_dir, const ChildSetup& setup) {
  RunningChild child(program, args, working_dir, setup);
  return child.wait();
}

}  // namespace hardening
