// ZEFCHECK's entry point: ZEFCHECK [options] script.zef ...
//
// Checks each script as ZEF would compile it, without writing a scenario
// file, and prints every error and warning in gcc's form on `err`; --graph
// writes the flow of each script as Graphviz DOT on `out`. Returns the exit
// status: 1 when any script has an error (or a warning, with -Werror), or
// the command line is wrong; 0 otherwise.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace zefcheck {

// `args` are the command-line arguments after the program name.
int run_zefcheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace zefcheck
