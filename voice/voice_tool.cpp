#include "voice/voice_tool.h"

#include <algorithm>
#include <cctype>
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
  if (!message || options.strict) {
    for (const std::string& line : result.notices) console << line << '\n';
  }
  if (!message && options.strict && result.sound_lost) message = kStrictLoss;
  // The output takes its name only after the whole run, the console
  // included, has worked; any failure leaves the old file as it was.
  if (!message) {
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

namespace {

bool ends_with_wav(const std::string& path) {
  if (path.size() < 4) return false;
  std::string suffix = path.substr(path.size() - 4);
  for (char& c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return suffix == ".wav";
}

// A rate given with --rate: whole hertz, 1 to 1,000,000.
std::optional<std::int64_t> parse_rate(const std::string& text) {
  if (text.empty() || text.size() > 7) return std::nullopt;
  std::int64_t hz = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    hz = hz * 10 + (c - '0');
  }
  if (hz < 1 || hz > 1'000'000) return std::nullopt;
  return hz;
}

// Takes the options in front of the two file names; false for a command line
// the tool does not take. An argument counts as an option only while more
// than two arguments are left, so any two arguments are file names.
bool parse_options(const VoiceTool& tool, const std::vector<std::string>& args,
                   ConversionOptions& options, std::size_t& first_file) {
  std::optional<bool> form;
  std::vector<std::string> seen;
  std::size_t i = 0;
  while (args.size() - i > 2) {
    const std::string& arg = args[i];
    // An option given twice, or --voc with --wav, is a mistake.
    const std::string key = arg == "--wav" ? "--voc" : arg;
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) return false;
    seen.push_back(key);
    if ((tool.options & kOpenLoopOption) && arg == "--open-loop") {
      options.open_loop = true;
    } else if ((tool.options & kStrictOption) && arg == "--strict") {
      options.strict = true;
    } else if ((tool.options & kSixteenOption) && arg == "--16") {
      options.sixteen_bit = true;
    } else if ((tool.options & kFormOptions) && (arg == "--wav" || arg == "--voc")) {
      form = arg == "--wav";
    } else if ((tool.options & kRateOption) && arg == "--rate" && args.size() - i > 3) {
      const std::optional<std::int64_t> hz = parse_rate(args[++i]);
      if (!hz) return false;
      options.rate_hz = *hz;
    } else {
      return false;
    }
    ++i;
  }
  if (args.size() - i != 2) return false;
  first_file = i;
  if (tool.options & kFormOptions) options.wave_output = form.value_or(ends_with_wav(args[i + 1]));
  return true;
}

}  // namespace

int run_voice_tool(const VoiceTool& tool, const std::vector<std::string>& args,
                   std::ostream& console) {
  console << tool.banner;
  ConversionOptions options;
  std::size_t first_file = 0;
  if (args.size() < 2 || !parse_options(tool, args, options, first_file)) {
    return common::report_failure(console, tool.usage);
  }
  const std::string& input_path = args[first_file];
  const std::string& output_path = args[first_file + 1];
  if (!(tool.options & kFormOptions) && ends_with_wav(output_path)) {
    return common::report_failure(console, kVocOutputOnly);
  }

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
          {kUnableToOpenInput, kSameFile, kConsoleFile, kUnableToOpenOutput, kOutputReadOnly})) {
    return common::report_failure(console, refusal);
  }
  return convert_voice_file(tool, *input, *output, console, options);
}

}  // namespace voice
