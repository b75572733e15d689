// The expansion run: the container steps around a loop over the decoder.
//
// The first data byte of the input block is a reference byte: it is read but
// not decoded, and one byte stands in its place, so the decoder starts from
// its own start state at the second data byte. A block of length L then holds
// L - 3 code bytes, 2L - 6 codes, and the run writes 2L - 5 samples: the last
// one comes from the high nibble of the byte after the block (the terminator,
// the next block's type, or the end of the input, which reads as code 15).
// The new length 2L - 2 counts the rate and pack bytes, the stand-in byte and
// the samples.
#include "voice/depakt.h"

#include <algorithm>
#include <cstring>

#include "common/fatal_error.h"
#include "voice/adpcm.h"
#include "voice/adpcm_runs.h"
#include "voice/code_reader.h"
#include "voice/voc_container.h"

namespace voice {

namespace {

constexpr const char* kBanner =
    "DEPAKT - .VOC file decompression utility\n"
    "Expands the 4-bit ADPCM sound block of a .VOC file into 8-bit PCM samples.\n"
    "Version " VOICE_TOOLS_VERSION
    "\n"
    "Free software under the MIT licence.\n"
    "\n";
constexpr const char* kUsage = "USAGE: DEPAKT FILE1.VOC FILE2.VOC";
constexpr const char* kNotPacked = ".VOC file is not packed!";
constexpr const char* kNotTwoToOne = ".VOC file must be 2 to 1 compression!\n";
constexpr const char* kBlockTooShort = ".VOC block is too short!";
constexpr const char* kBlockTooLong = ".VOC block is too long!";

// Rate byte, pack byte and reference byte.
constexpr std::int32_t kMinPackedBlockLength = 3;
constexpr int kBitsPerCode = 4;

// Decodes `count` code bytes from the input. With the code reader empty and 4
// bits a code, reading the codes bit by bit is the same as taking each byte's
// two nibbles. Gives true if the input ended first; each missing byte then
// reads as 0xFF, two codes 15, as it would through the bit reader.
bool decode_block_codes(ByteInput& input, ByteOutput& output, AdpcmState& state,
                        std::int32_t count) {
  static_assert(kBitsPerCode == 4);
  std::uint8_t missing[256];
  std::memset(missing, 0xFF, sizeof missing);
  bool ended = false;
  std::size_t left = static_cast<std::size_t>(count);
  while (left > 0) {
    std::span<const std::uint8_t> codes = ended ? std::span(missing) : input.peek();
    if (codes.empty()) {
      ended = true;
      continue;
    }
    std::span<std::uint8_t> samples = output.room(2);
    const std::size_t n = std::min({left, codes.size(), samples.size() / 2});
    decode_code_run(codes.data(), n, samples.data(), state);
    if (!ended) input.skip(n);
    output.commit(2 * n);
    left -= n;
  }
  return ended;
}

}  // namespace

ConversionResult expand_sound_block(ByteInput& input, ByteOutput& output,
                                    const ConversionOptions&) {
  copy_voice_header(input, output);
  read_block_type(input, output);
  const BlockHead head = read_block_head(input);
  if (head.pack_byte == kPack8BitPcm) common::fatal_error(kNotPacked);
  if (head.pack_byte != kPack4BitAdpcm) common::fatal_error(kNotTwoToOne);
  // Shorter blocks have no room for the reference byte; longer ones would
  // need an output length beyond the 3-byte field.
  if (head.length < kMinPackedBlockLength) common::fatal_error(kBlockTooShort);
  if (head.length > kMaxPackedBlockLength) common::fatal_error(kBlockTooLong);

  const std::int32_t new_length = (head.length - 2) * (head.pack_byte + 1) + 2;
  write_block_head(output, new_length, head.rate_byte, kPack8BitPcm);

  const bool reference_missing = input.get() == kEndOfInput;
  output.put(kReferenceStandIn);

  AdpcmState state;
  const std::int32_t code_count = new_length - 3;
  const bool codes_missing = decode_block_codes(input, output, state, code_count / 2);
  // The odd last code: the high nibble of the first byte after the block.
  // Its absence is no truncation: the block itself is complete.
  CodeReader reader(input);
  output.put(sample_from_predictor(adpcm_decode(state, reader.read_code(kBitsPerCode))));

  write_terminator(output);
  ConversionResult result;
  result.truncated = reference_missing || codes_missing;
  return result;
}

const VoiceTool& depakt_tool() {
  static const VoiceTool tool{kBanner, kUsage, expand_sound_block};
  return tool;
}

int run_depakt(const std::vector<std::string>& args, std::ostream& console) {
  return run_voice_tool(depakt_tool(), args, console);
}

}  // namespace voice
