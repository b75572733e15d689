#include "common/program_entry.h"

#include <fcntl.h>
#if defined(_WIN32)
#include <io.h>
#endif
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <new>

#include "common/fatal_error.h"

namespace common {

namespace {

// Opens the null device on each closed descriptor from 0 to 2. Tells
// whether standard output was closed.
#if defined(_WIN32)
// Windows: a descriptor without a handle behind it (a program started
// without standard handles) gets NUL.
bool open_closed_standard_descriptors() {
  bool output_was_closed = false;
  for (int fd = 0; fd <= 2; ++fd) {
    const intptr_t handle = _get_osfhandle(fd);
    if (handle != -1 && handle != -2) continue;
    if (fd == 1) output_was_closed = true;
    const int opened = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
    if (opened < 0 || (opened != fd && _dup2(opened, fd) != 0)) _exit(1);
    if (opened != fd) _close(opened);
  }
  return output_was_closed;
}
#else
// open() takes the lowest free number, so doing them in order fills exactly
// the closed ones.
bool open_closed_standard_descriptors() {
  bool output_was_closed = false;
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == 1) output_was_closed = true;
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened != fd) {
      // Nothing else can be relied on: stop before any file is opened.
      _exit(1);
    }
  }
  return output_was_closed;
}
#endif

// `--help` or `--version` alone; anything else goes to the core.
bool print_information(const std::vector<std::string>& args, const Program& program,
                       std::ostream& console) {
  if (args.size() != 1) return false;
  if (args[0] == "--help") {
    console << program.help;
  } else if (args[0] == "--version") {
    console << program.name << ' ' << kVersion << '\n';
  } else {
    return false;
  }
  return true;
}

}  // namespace

const char* const kVersion = SCENARIO_TOOLS_VERSION;

int run_program(int argc, char** argv, const Program& program) {
  const bool output_was_closed = open_closed_standard_descriptors();
  std::ostream& console = std::cout;
  int status = 1;
  try {
    // The console is written through descriptor 1 directly, in large pieces.
    std::ios::sync_with_stdio(false);
    if (output_was_closed) console.setstate(std::ios::badbit);
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    status = print_information(args, program, console) ? 0 : program.core(args, console);
  } catch (const std::bad_alloc&) {
    // The core's objects are gone, its output left as it was. Printing
    // needs no new memory.
    console.flush();
    status = report_failure(console, program.out_of_memory);
    if (!console && !output_was_closed) {
      // The stream itself could not be set up: the descriptor still can.
      const bool written =
          write(STDOUT_FILENO, program.out_of_memory, std::strlen(program.out_of_memory)) >= 0 &&
          write(STDOUT_FILENO, "\n", 1) == 1;
      static_cast<void>(written);
    }
  }
  console.flush();
  if (!console) status = 1;
  return status;
}

}  // namespace common
