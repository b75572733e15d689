// peak_rss PROGRAM [ARGS...]: runs PROGRAM with the same standard streams,
// waits for it and writes its peak resident set size in KiB to file
// descriptor 3. Exits with the program's status.
//
// The tests start programs through this small process because a child's
// peak memory counts the pages it shares with its parent at the fork: a test
// that has just built a file of many megabytes would add them to the figure.
// Forked from this helper, the program starts from the helper's few pages.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) return 125;
  pid_t pid = fork();
  if (pid < 0) return 125;
  if (pid == 0) {
    close(3);
    execv(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid) return 125;
  const std::string peak = std::to_string(usage.ru_maxrss) + "\n";
  if (write(3, peak.data(), peak.size()) != static_cast<ssize_t>(peak.size())) return 125;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
