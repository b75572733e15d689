#include "voice/voice_tool.h"

#include <memory>
#include <optional>

#include "common/fatal_error.h"
#include "common/file_identity.h"

namespace voice {

namespace {

int report(std::ostream& console, const std::string& message) {
  console << message << '\n';
  console.flush();
  return 1;
}

}  // namespace

int convert_voice_file(const VoiceTool& tool, ByteInput& input, ByteOutput& output,
                       std::ostream& console, const ConversionOptions& options) {
  std::optional<std::string> message;
  ConversionResult result;
  try {
    result = tool.convert(input, output, options);
  } catch (const common::FatalError& error) {
    message = error.what();
  }
  // The output is closed after a refusal too, so the bytes already written
  // reach it. A failed write is reported unless a refusal came first.
  try {
    output.close();
  } catch (const common::FatalError& error) {
    if (!message) message = error.what();
  }
  if (!message && result.truncated) message = kInputTruncated;
  if (message) return report(console, *message);
  if (!result.notice.empty()) console << result.notice << '\n';
  console.flush();
  return 0;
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
  if (args.size() - first_file != 2) return report(console, tool.usage);
  const std::string& input_path = args[first_file];
  const std::string& output_path = args[first_file + 1];

  // Large buffers: kept off the stack.
  auto input = std::make_unique<FileInput>();
  if (!input->open(input_path)) return report(console, kUnableToOpenInput);
  // Creating the output empties it, so it must not be the input under
  // another name or through a link.
  if (common::same_file(input_path, output_path)) return report(console, kSameFile);
  auto output = std::make_unique<FileOutput>();
  if (!output->open(output_path)) return report(console, kUnableToOpenOutput);
  return convert_voice_file(tool, *input, *output, console, options);
}

}  // namespace voice
