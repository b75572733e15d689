#include "voice/voice_tool.h"

#include <memory>
#include <optional>

#include "common/fatal_error.h"
#include "common/run_files.h"

namespace voice {

int convert_voice_file(const VoiceTool& tool, ByteInput& input, ByteOutput& output,
                       std::ostream& console, const ConversionOptions& options) {
  std::optional<std::string> message;
  ConversionResult result;
  try {
    result = tool.convert(input, output, options);
  } catch (const common::FatalError& error) {
    message = error.what();
  }
  // The output is closed after a refusal too; a failed write is reported
  // unless a refusal came first.
  try {
    output.close();
  } catch (const common::FatalError& error) {
    if (!message) message = error.what();
  }
  if (!message && result.truncated) message = kInputTruncated;
  // The output takes its name only after the whole run, the console
  // included, has worked; any failure leaves the old file as it was.
  if (!message) {
    if (!result.notice.empty()) console << result.notice << '\n';
    console.flush();
    if (!console) {
      output.abandon();
      return 1;
    }
    try {
      output.commit();
      return 0;
    } catch (const common::FatalError& error) {
      message = error.what();
    }
  }
  output.abandon();
  return common::report_failure(console, *message);
}

int run_voice_tool(const VoiceTool& tool, const std::vector<std::string>& args,
                   std::ostream& console) {
  console << tool.banner;
  ConversionOptions options;
  std::size_t first_file = 0;
  if (tool.option != nullptr && args.size() == 3 && args[0] == tool.option) {
    options.open_loop = true;
    first_file = 1;
  }
  if (args.size() - first_file != 2) return common::report_failure(console, tool.usage);
  const std::string& input_path = args[first_file];
  const std::string& output_path = args[first_file + 1];

  // Large buffers: kept off the stack.
  auto input = std::make_unique<FileInput>();
  auto output = std::make_unique<FileOutput>();
  auto open_input = [&](const std::string& path) -> std::optional<common::FileIdentity> {
    if (!input->open(path)) return std::nullopt;
    return input->identity();
  };
  auto open_output = [&](const std::string& path) { return output->open(path); };
  if (const char* refusal = common::open_run_files(
          input_path, open_input, output_path, open_output,
          {kUnableToOpenInput, kSameFile, kConsoleFile, kUnableToOpenOutput})) {
    return common::report_failure(console, refusal);
  }
  return convert_voice_file(tool, *input, *output, console, options);
}

}  // namespace voice
