// The frame around every program's core, shared by all the tools' mains.
//
// Before the core runs, any of the standard descriptors 0, 1 and 2 that is
// closed is opened on /dev/null, so no file the program opens can take its
// place (an output opened as descriptor 1 would receive the console's text).
// A standard output that was closed at start cannot show anything: the
// console is then marked as failed from the start, and the run ends with
// status 1 after the core has run. The core itself must check the console
// before it puts its output file in place, so such a run changes no file.
//
// `--help` or `--version` as the only argument prints the program's help or
// its version and exits 0 without running the core; with any other argument
// beside it, it is a file name like any other.
//
// Out of memory anywhere in the core is one message and status 1; the core's
// objects are unwound first, so its output file is left as it was. A console
// that could not be written, at any time, makes the status 1.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace common {

// A program's core: the arguments after the program name, and the console.
// Gives the exit status.
using ProgramCore = int (*)(const std::vector<std::string>& args, std::ostream& console);

struct Program {
  const char* name;  // as it is typed: "ZEF"
  const char* help;  // the usage line and one line per argument, each ending in '\n'
  ProgramCore core;
  const char* out_of_memory;  // the message for an allocation that failed
};

// The version of every program of the project.
extern const char* const kVersion;

// Runs the program's core on main's arguments with standard output as the
// console and gives the exit status to return from main.
int run_program(int argc, char** argv, const Program& program);

}  // namespace common
