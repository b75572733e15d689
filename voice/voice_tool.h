// One run of a voice tool, shared by DEPAKT and ENPAKT.
//
// A run prints the banner, checks the command line, opens the input and then
// creates the output, and hands both to the tool's conversion. Every failure
// is one message on the console and exit status 1, and leaves the file under
// the output's name as it was before the run. A conversion that met the end
// of the input inside the sample data is such a failure too. A complete
// conversion may leave notice lines (sound it mixed down or resampled, and
// each loss of sound, with how much was left out); the run still succeeds,
// unless --strict makes any loss a failure.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "voice/byte_stream.h"

namespace voice {

// What the command line asked of a conversion beyond the two file names.
struct ConversionOptions {
  bool open_loop = false;  // ENPAKT --open-loop
  // DEPAKT's decoding threads through the pipeline; 0 lets it choose by the
  // block's length. The output is the same for every number (tests run
  // several).
  unsigned decoding_threads = 0;
  bool strict = false;       // --strict: any loss of sound fails the run
  bool wave_output = false;  // DEPAKT: a WAV file (by the output's name, or --wav)
  bool sixteen_bit = false;  // DEPAKT --16: 16-bit samples from the 12-bit predictor
  std::int64_t rate_hz = 0;  // ENPAKT --rate HZ, or 0
};

struct ConversionResult {
  bool truncated = false;            // the input ended inside the sample data to be read
  std::vector<std::string> notices;  // lines for the console after a complete run
  bool sound_lost = false;           // a notice says that sound was left out
};

// The options a tool takes before its two file names.
enum ToolOption : unsigned {
  kOpenLoopOption = 1,  // --open-loop
  kStrictOption = 2,    // --strict
  kRateOption = 4,      // --rate HZ
  kSixteenOption = 8,   // --16
  kFormOptions = 16,    // --voc, --wav
};

// Converts the input's first sound into the output, from the header to the
// terminator. Refusals throw common::FatalError.
using Conversion = ConversionResult (*)(ByteInput& input, ByteOutput& output,
                                        const ConversionOptions& options);

struct VoiceTool {
  const char* banner;  // every line, each ending in a line feed, then an empty line
  const char* usage;
  Conversion convert;
  unsigned options = 0;  // ToolOption flags
};

inline constexpr const char* kUnableToOpenInput = "Unable to open input file";
inline constexpr const char* kUnableToOpenOutput = "Unable to open output file";
inline constexpr const char* kOutputReadOnly = "Output file is read-only";
inline constexpr const char* kSameFile = "Input and output must be different files";
inline constexpr const char* kConsoleFile = "Output and console must be different files";
inline constexpr const char* kInputTruncated = "Input file is truncated!";
inline constexpr const char* kOutOfMemory = "Out of memory";
// A tool without --wav writes .VOC files only: a name ending in .wav would
// hold .VOC bytes that WAV readers refuse.
inline constexpr const char* kVocOutputOnly =
    "The output is a .VOC file: give it a name that does not end in .wav";
inline constexpr const char* kStrictLoss = "Sound was left out, and --strict makes that a failure";

// The whole run on the command line's arguments (program name excluded).
// Gives the exit status: 0 after a complete run, 1 after any failure.
int run_voice_tool(const VoiceTool& tool, const std::vector<std::string>& args,
                   std::ostream& console);

// The run from the header copy on, over streams that are already open; used
// by run_voice_tool and, on memory streams, by tests and fuzzers. Closes the
// output, and commits it only when the run succeeded. Gives the exit status; prints at most one
// message or notice.
int convert_voice_file(const VoiceTool& tool, ByteInput& input, ByteOutput& output,
                       std::ostream& console, const ConversionOptions& options = {});

}  // namespace voice
