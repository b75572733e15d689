// The frame around every program's core, shared by all the tools' mains.
//
// Before the core runs, any of the standard descriptors 0, 1 and 2 that is
// closed is opened on /dev/null, so no file the program opens can take its
// place (an output opened as descriptor 1 would receive the console's text).
// A standard output that was closed at start cannot show anything: the
// console is then marked as failed from the start, and the run ends with
// status 1 after the core has run. The core itself must check the console
// before it puts its output file in place, so such a run changes no file.
// A program that prints its findings on standard error (as a compiler does)
// has that stream kept to the same rules.
//
// `--help` or `--version` as the only argument prints the program's help or
// its version and exits 0 without running the core; with any other argument
// beside it, it is a file name like any other. A program that takes options
// reads them anywhere before a `--`. The frame adds the lines for the two to
// the program's help.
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

// The core of a program that writes its output on standard output and its
// findings and messages on standard error.
using ProgramCoreWithFindings = int (*)(const std::vector<std::string>& args, std::ostream& output,
                                        std::ostream& findings);

struct Program {
  const char* name;  // as it is typed: "ZEF"
  // The usage line and one line per argument, each ending in '\n'; the
  // frame adds the lines for --help and --version, aligned with the
  // description of the first argument.
  const char* help;
  ProgramCore core;
  const char* out_of_memory;  // the message for an allocation that failed
  // Set in place of `core` by a program with findings: out of memory is
  // then reported on standard error.
  ProgramCoreWithFindings core_with_findings = nullptr;
  // Options are read anywhere before `--`: --help or --version among them
  // asks for the help or the version.
  bool takes_options = false;
};

// The program's help with the frame's lines for --help and --version.
void write_help(const Program& program, std::ostream& out);

// Runs the program's core on main's arguments with standard output as the
// console (and standard error for findings) and gives the exit status to
// return from main.
int run_program(int argc, char** argv, const Program& program);

}  // namespace common
