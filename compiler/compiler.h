// The ZEF compiler's entry points.
//
// compile_script is the whole program but for argv: the argument check, the
// files, both passes, the end checks and the summary. compile_source is the
// core it runs, on a script and a scenario file given as objects, so tests,
// fuzzers and the other tools can compile in memory. Both print everything
// to `console`; compile_source also returns what happened, so that no caller
// has to read the console back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "compiler/byte_source.h"
#include "compiler/compile_error.h"
#include "compiler/scenario_file.h"

namespace zef {

struct CompileResult {
  int status = 0;  // the exit status: 0 after "Compilation Successful", 1 after a failure
  // After a failure: the message as printed (the last line of the console),
  // the script line it arose on (from 1; 0 when it concerns no line, as a
  // failure to write the file after pass one), the column of that line as
  // written (from 1; 0 when it concerns the whole line) and the name it is
  // about, if any (the unknown variable or label, the first word that is no
  // keyword, the label defined twice, the condition).
  std::string message;
  // The same without the ending that announces the run's end (" -
  // Aborting!"), and its kind: none for a failure outside the script, such
  // as a file that cannot be written.
  std::string text;
  std::optional<ErrorKind> kind;
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  std::string name;
  // After a success: the summary's two figures.
  std::uint32_t length = 0;
  std::size_t label_count = 0;
};

// The names a compiled script gives: each label that has an offset, with
// that offset, and each EQU name in force, with its value, in order of first
// mention. The IF blocks' own labels are among the labels; the letter
// variables are not among the equates. Each comment line, without its
// leading blanks, comes with the offset of the record the next statement
// writes (the file's length for a comment after the last record), in script
// order.
struct ScriptNames {
  std::vector<std::pair<std::string, std::uint32_t>> labels;
  std::vector<std::pair<std::string, std::uint16_t>> equates;
  std::vector<std::pair<std::string, std::uint32_t>> comments;
};

// `args` are the command-line arguments after the program name. Returns the
// exit status.
int compile_script(const std::vector<std::string>& args, std::ostream& console);

// After a success, `names` (when given) receives the script's names.
CompileResult compile_source(ByteSource& script, ScenarioFile& scenario, std::ostream& console,
                             ScriptNames* names = nullptr);

}  // namespace zef
