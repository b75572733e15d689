// Windows: the program is started directly and its peak working set, which
// the system keeps for the ended process, is its peak memory. Windows has no
// other users to start it as: such a run fails, and the tests that need one
// skip.
#include <stdexcept>

#include "tests/hardening/child_process.h"
#include "tests/support/windows_process.h"

namespace hardening {

ChildRun run_child(const std::string& program, const std::vector<std::string>& args,
                   const std::string& working_dir, std::optional<uid_t> as_user) {
  if (as_user) throw std::runtime_error("Windows cannot start a program as another user id");
  test_support::WindowsRun run = test_support::run_windows_process(program, args, working_dir);
  return {test_support::console_text(run.output), run.exit_status, run.peak_memory_kib};
}

}  // namespace hardening
