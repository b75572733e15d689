// One run of a voice tool, shared by DEPAKT and ENPAKT.
//
// A run prints the banner, checks the command line, opens the input and then
// creates the output, and hands both to the tool's conversion. Every failure
// is one message on the console and exit status 1, and leaves the file under
// the output's name as it was before the run. A conversion that met the end
// of the input inside the sample data is such a failure too. A complete
// conversion may leave one notice line (sound it did not convert); the run
// still succeeds.
#pragma once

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
};

struct ConversionResult {
  bool truncated = false;  // the input ended inside the sample data to be read
  std::string notice;      // one line for the console after a complete run, or empty
};

// Converts the input's first sound into the output, from the header to the
// terminator. Refusals throw common::FatalError.
using Conversion = ConversionResult (*)(ByteInput& input, ByteOutput& output,
                                        const ConversionOptions& options);

struct VoiceTool {
  const char* banner;  // every line, each ending in a line feed, then an empty line
  const char* usage;
  Conversion convert;
  // The one option the tool takes before its two file names (it sets
  // ConversionOptions::open_loop), or nullptr.
  const char* option = nullptr;
};

inline constexpr const char* kUnableToOpenInput = "Unable to open input file";
inline constexpr const char* kUnableToOpenOutput = "Unable to open output file";
inline constexpr const char* kSameFile = "Input and output must be different files";
inline constexpr const char* kConsoleFile = "Output and console must be different files";
inline constexpr const char* kInputTruncated = "Input file is truncated!";
inline constexpr const char* kOutOfMemory = "Out of memory";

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
