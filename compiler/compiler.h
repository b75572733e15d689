// The ZEF compiler's entry points.
//
// compile_script is the whole program but for argv: the argument check, the
// files, both passes, the end checks and the summary. compile_source is the
// core it runs, on a script and a scenario file given as objects, so tests
// and fuzzers can compile in memory. Both print everything to `console` and
// return the exit status: 0 after "Compilation Successful", 1 after a failure.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "compiler/byte_source.h"
#include "compiler/scenario_file.h"

namespace zef {

// `args` are the command-line arguments after the program name.
int compile_script(const std::vector<std::string>& args, std::ostream& console);

int compile_source(ByteSource& script, ScenarioFile& scenario, std::ostream& console);

}  // namespace zef
