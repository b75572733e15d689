#include "common/program_entry.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <new>

#include "common/fatal_error.h"

namespace common {

namespace {

// Opens /dev/null on each closed descriptor from 0 to 2: open() takes the
// lowest free number, so doing them in order fills exactly the closed ones.
// Tells whether standard output was closed.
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

}  // namespace

int run_program(int argc, char** argv, ProgramCore core, const char* out_of_memory) {
  const bool output_was_closed = open_closed_standard_descriptors();
  std::ostream& console = std::cout;
  int status = 1;
  try {
    // The console is written through descriptor 1 directly, in large pieces.
    std::ios::sync_with_stdio(false);
    if (output_was_closed) console.setstate(std::ios::badbit);
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    status = core(args, console);
  } catch (const std::bad_alloc&) {
    // The core's objects are gone, its output left as it was. Printing
    // needs no new memory.
    console.flush();
    status = report_failure(console, out_of_memory);
    if (!console && !output_was_closed) {
      // The stream itself could not be set up: the descriptor still can.
      const bool written = write(STDOUT_FILENO, out_of_memory, std::strlen(out_of_memory)) >= 0 &&
                           write(STDOUT_FILENO, "\n", 1) == 1;
      static_cast<void>(written);
    }
  }
  console.flush();
  if (!console) status = 1;
  return status;
}

}  // namespace common
