// Opening the two files of a run that reads one file and writes another
// (ZEF, DEPAKT, ENPAKT), the same way for each tool: the input first, then
// the refusal of an output that is the input (under any name or through a
// link), the regular file the console writes or a read-only file, then the
// output. No output
// is touched before the input has opened and the two are known to differ.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "common/file_identity.h"

namespace common {

// The message a tool gives for each refusal.
struct RunFileMessages {
  const char* input_unopened;    // the input cannot be opened, or is a folder
  const char* same_file;         // the output is the input
  const char* console_file;      // the output is the regular file the console writes
  const char* output_unopened;   // the output cannot be opened, or its state cannot be learnt
  const char* output_read_only;  // the output is a read-only file, which the run must not replace
};

// Opens the input with `open_input`, which gives the open file's identity,
// or nothing when it cannot be opened; checks the output against it; opens
// the output with `open_output`, which gives false when it cannot. Gives the
// message of the first refusal, or nullptr when both files are open.
const char* open_run_files(
    const std::string& input_path,
    const std::function<std::optional<FileIdentity>(const std::string&)>& open_input,
    const std::string& output_path, const std::function<bool(const std::string&)>& open_output,
    const RunFileMessages& messages);

}  // namespace common
