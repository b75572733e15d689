/*
 * Runs its checks in a fixed order and returns at the first refusal, so that open_output, which
 * may create or empty a file, comes last.
 */
#include "common/run_files.h"

#include "common/replaced_file.h"

namespace common {

const char* open_run_files(
    const std::string& input_path,
    const std::function<std::optional<FileIdentity>(const std::string&)>& open_input,
    const std::string& output_path, const std::function<bool(const std::string&)>& open_output,
    const RunFileMessages& messages) {
  const std::optional<FileIdentity> input = open_input(input_path);
  if (!input) return messages.input_unopened;
  // Compared with the open input, so no other name or link for it passes.
  switch (find_output_clash(*input, output_path)) {
    // From here on a refusal leaves the input open; closing it is up to the caller.
    case OutputClash::input:
      return messages.same_file;
    case OutputClash::console:
      return messages.console_file;
    case OutputClash::unknown:
      return messages.output_unopened;
    case OutputClash::none:
      break;
  }
  // A missing path or a folder gives false here and goes on to open_output.
  if (is_read_only_file(output_path)) return messages.output_read_only;
  if (!open_output(output_path)) return messages.output_unopened;
  return nullptr;
}

}  // namespace common
