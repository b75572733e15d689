// DEPAKT: expands a .VOC file whose first sound block holds 4-bit ADPCM codes
// into one whose single sound block holds 8-bit unsigned PCM samples.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "voice/byte_stream.h"
#include "voice/voice_tool.h"

namespace voice {

// The largest packed block length whose expanded length 2L - 2 still fits
// the 3-byte length field.
inline constexpr std::int32_t kMaxPackedBlockLength = 8'388'608;

// The byte written in the place of the block's reference byte: the decoder's
// start level, since the decoder does not start from the reference byte.
inline constexpr std::uint8_t kReferenceStandIn = 128;

// Expands the input's first block into the output (see VoiceTool).
ConversionResult expand_sound_block(ByteInput& input, ByteOutput& output,
                                    const ConversionOptions& options);

const VoiceTool& depakt_tool();

// `DEPAKT FILE1.VOC FILE2.VOC`; `args` excludes the program name.
int run_depakt(const std::vector<std::string>& args, std::ostream& console);

}  // namespace voice
