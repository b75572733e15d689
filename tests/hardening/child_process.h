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
#include <vector>

namespace hardening {

struct ChildRun {
  std::string output;  // standard output
  int exit_status = -1;
  long peak_rss_kib = 0;
};

// Runs `program` with `args` in `working_dir`, standard input closed. With
// `as_user`, the child gives up root for that user id (and its own group
// id) before it starts the program; the run fails if it cannot.
ChildRun run_child(const std::string& program, const std::vector<std::string>& args,
                   const std::string& working_dir, std::optional<uid_t> as_user = std::nullopt);

}  // namespace hardening
