// ENPAKT: compresses a .VOC file whose first sound block holds 8-bit unsigned
// PCM samples into one whose single sound block holds 4-bit ADPCM codes, two
// a byte.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "voice/byte_stream.h"
#include "voice/voice_tool.h"

namespace voice {

// Compresses the input's first block into the output (see VoiceTool).
ConversionResult compress_sound_block(ByteInput& input, ByteOutput& output,
                                      const ConversionOptions& options);

const VoiceTool& enpakt_tool();

// `ENPAKT [--open-loop] FILE1.VOC FILE2.VOC`; `args` excludes the program name.
int run_enpakt(const std::vector<std::string>& args, std::ostream& console);

}  // namespace voice
