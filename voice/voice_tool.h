// One run of a voice tool, shared by DEPAKT and ENPAKT.
//
// A run prints the banner, checks the command line, opens the input and then
// creates the output, and hands both to the tool's conversion. Every failure
// is one message on the console and exit status 1; bytes already written stay
// in the output. A conversion that met the end of the input inside the sample
// data still writes its whole output, then reports the truncation.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "voice/byte_stream.h"

namespace voice {

// Converts the input's first sound block into the output, from the header to
// the terminator. Refusals throw common::FatalError. Gives true when the input
// ended inside the sample data that the conversion had to read.
using Conversion = bool (*)(ByteInput& input, ByteOutput& output);

struct VoiceTool {
  const char* banner;  // every line, each ending in a line feed, then an empty line
  const char* usage;
  Conversion convert;
};

inline constexpr const char* kUnableToOpenInput = "Unable to open input file";
inline constexpr const char* kUnableToOpenOutput = "Unable to open output file";
inline constexpr const char* kSameFile = "Input and output must be different files";
inline constexpr const char* kInputTruncated = "Input file is truncated!";

// The whole run on the command line's arguments (program name excluded).
// Gives the exit status: 0 after a complete run, 1 after any failure.
int run_voice_tool(const VoiceTool& tool, const std::vector<std::string>& args,
                   std::ostream& console);

// The run from the header copy on, over streams that are already open; used
// by run_voice_tool and, on memory streams, by tests and fuzzers. Closes the
// output. Gives the exit status; prints at most one message.
int convert_voice_file(const VoiceTool& tool, ByteInput& input, ByteOutput& output,
                       std::ostream& console);

}  // namespace voice
