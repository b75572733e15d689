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
                       std::ostream& console) {
  std::optional<std::string> message;
  bool truncated = false;
  try {
    truncated = tool.convert(input, output);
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
  if (!message && truncated) message = kInputTruncated;
  if (message) return report(console, *message);
  console.flush();
  return 0;
}

int run_voice_tool(const VoiceTool& tool, const std::vector<std::string>& args,
                   std::ostream& console) {
  console << tool.banner;
  if (args.size() != 2) return report(console, tool.usage);
  const std::string& input_path = args[0];
  const std::string& output_path = args[1];

  // Large buffers: kept off the stack.
  auto input = std::make_unique<FileInput>();
  if (!input->open(input_path)) return report(console, kUnableToOpenInput);
  // Creating the output empties it, so it must not be the input under
  // another name or through a link.
  if (common::same_file(input_path, output_path)) return report(console, kSameFile);
  auto output = std::make_unique<FileOutput>();
  if (!output->open(output_path)) return report(console, kUnableToOpenOutput);
  return convert_voice_file(tool, *input, *output, console);
}

}  // namespace voice
