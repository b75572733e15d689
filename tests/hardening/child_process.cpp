#include "tests/hardening/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace hardening {

namespace {

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void start_program(std::vector<char*>& argv, const std::string& working_dir,
                                std::optional<uid_t> as_user, int output_fd, int peak_fd) {
  int null_fd = open("/dev/null", O_RDONLY);
  if (null_fd < 0 || dup2(null_fd, 0) < 0 || dup2(output_fd, 1) < 0 || dup2(peak_fd, 3) < 0) {
    _exit(126);
  }
  if (!working_dir.empty() && chdir(working_dir.c_str()) != 0) _exit(126);
  if (as_user) {
    if (setgroups(0, nullptr) != 0 || setgid(*as_user) != 0 || setuid(*as_user) != 0) _exit(126);
  }
  execv(argv[0], argv.data());
  _exit(127);
}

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
  strings.insert(strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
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
  close(output[1]);
  close(peak[1]);

  ChildRun run;
  run.output = read_all(output[0]);
  const std::string peak_text = read_all(peak[0]);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) throw std::runtime_error("waitpid failed");
  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (run.exit_status >= 125 && run.exit_status <= 127) {
    throw std::runtime_error("could not start " + program);
  }
  run.peak_rss_kib = std::stol(peak_text);
  return run;
}

}  // namespace hardening
