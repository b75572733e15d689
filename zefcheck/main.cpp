// ZEFCHECK [options] script.zef ...: checks scenario scripts as ZEF would
// compile them, and reports every error and warning.
#include "common/program_entry.h"
#include "zefcheck/zefcheck.h"

namespace {

constexpr const char* kOutOfMemory = "ZEFCHECK: error: out of memory";

constexpr const char* kHelp =
    "Usage: ZEFCHECK [options] script.zef ...\n"
    "Checks scenario scripts as ZEF compiles them, without writing a scenario file,\n"
    "and reports every error ZEF would stop at and every warning, in gcc's form.\n"
    "  script.zef       a script to check; the findings go to standard error\n"
    "  -Wno-NAME        turns the warning NAME off\n"
    "  -WNAME           turns the warning NAME on again (all are on by default)\n"
    "  -Werror          treats warnings as errors\n"
    "  --graph          writes the flow of each script as a Graphviz graph (DOT) on\n"
    "                   standard output\n"
    "  --list-warnings  lists the warnings' names, each with what it is about\n"
    "  --               ends the options: every argument after it is a script\n";

constexpr common::Program kZefcheck{.name = "ZEFCHECK",
                                    .help = kHelp,
                                    .core = nullptr,
                                    .out_of_memory = kOutOfMemory,
                                    .core_with_findings = zefcheck::run_zefcheck,
                                    .takes_options = true};

}  // namespace

int main(int argc, char** argv) {
  return common::run_program(argc, argv, kZefcheck);
}
