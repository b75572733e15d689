// The expansion run: the container steps around a loop over the decoder.
//
// The first data byte of the sound is a reference byte: it is read but not
// decoded, and one byte stands in its place, so the decoder starts from its
// own start state at the second data byte. A sound of D data bytes (a block
// of length L = D + 2, with its continuation blocks) then holds D - 1 code
// bytes, 2D - 2 codes, and the run writes 2D - 1 samples: the last one comes
// from the high nibble of the byte after the sound (the terminator, the next
// block's type, or the end of the input, which reads as code 15). The new
// length 2D + 2 counts the rate and pack bytes, the stand-in byte and the
// samples. Each code byte holds two codes, the high nibble first; the pair
// decoder takes them a byte at a time, and adpcm_decode the odd last code.
#include "voice/depakt.h"

#include <algorithm>
#include <cstring>

#include "common/fatal_error.h"
#include "common/version.h"
#include "voice/adpcm.h"
#include "voice/code_pipeline.h"
#include "voice/pair_decoder.h"
#include "voice/voc_container.h"

namespace voice {

namespace {

constexpr const char* kBanner =
    "DEPAKT - .VOC file decompression utility\n"
    "Expands the 4-bit ADPCM sound block of a .VOC file into 8-bit PCM samples.\n"
    "Version " SCENARIO_TOOLS_VERSION
    "\n"
    "Free software under the MIT licence.\n"
    "\n";
constexpr const char* kUsage = "USAGE: DEPAKT FILE1.VOC FILE2.VOC";
constexpr const char* kNotPacked = ".VOC file is not packed!";
constexpr const char* kNotTwoToOne = ".VOC file must be 2 to 1 compression!\n";
constexpr const char* kNewSound =
    "The sound is in a type 9 block (16-bit, stereo or another coding): DEPAKT expands only "
    "4-bit ADPCM blocks";

// Rate byte, pack byte and reference byte.
constexpr std::int32_t kMinPackedBlockLength = 3;

// Decodes the code bytes of the sound with `threads` (see decode_code_stream),
// then a byte 0xFF (two codes 15: an ended input reads as all ones) for each
// code byte of the first block that the input lacks.
void decode_sound_codes(SoundData& sound, bool reference_present, ByteOutput& output,
                        AdpcmState& state, unsigned threads) {
  CodeSourceOf<SoundData> codes(sound);
  decode_code_stream(codes, output, state, threads);
  std::uint8_t ended[256];
  std::memset(ended, 0xFF, sizeof ended);
  const std::int64_t missing = sound.missing_from_first_block() - (reference_present ? 0 : 1);
  for (std::int64_t left = missing; left > 0;) {
    std::span<std::uint8_t> samples = output.room(2);
    const std::size_t n = static_cast<std::size_t>(
        std::min<std::int64_t>({left, static_cast<std::int64_t>(sizeof ended),
                                static_cast<std::int64_t>(samples.size() / 2)}));
    decode_code_pairs(ended, n, samples.data(), state);
    output.commit(2 * n);
    left -= static_cast<std::int64_t>(n);
  }
}

}  // namespace

ConversionResult expand_sound_block(ByteInput& input, ByteOutput& output,
                                    const ConversionOptions& options) {
  copy_voice_header(input, output);
  read_block_type(input, output, kNewSound);
  const BlockHead head = read_block_head(input);
  if (head.pack_byte == kPack8BitPcm) common::fatal_error(kNotPacked);
  if (head.pack_byte != kPack4BitAdpcm) common::fatal_error(kNotTwoToOne);
  // Shorter blocks have no room for the reference byte; longer ones would
  // need an output length beyond the 3-byte field.
  if (head.length < kMinPackedBlockLength) common::fatal_error(kBlockTooShort);
  if (head.length > kMaxPackedBlockLength) common::fatal_error(kBlockTooLong);

  const std::int32_t new_length = (head.length - 2) * (head.pack_byte + 1) + 2;
  write_block_head(output, new_length, head.rate_byte, kPack8BitPcm);

  // The sound's data bytes: the first block's and its continuations', the
  // reference byte first. Their count D gives the length 2D + 2.
  SoundData sound(input, head.length - 2, kMaxPackedBlockLength - 2, kBlockTooLong);
  const bool reference_present = !sound.peek().empty();
  if (reference_present) sound.take(1);
  output.put(kReferenceStandIn);

  AdpcmState state;
  const unsigned threads = options.decoding_threads != 0
                               ? options.decoding_threads
                               : decoding_threads(static_cast<std::size_t>(head.length - 3));
  decode_sound_codes(sound, reference_present, output, state, threads);
  // The odd last code: the high nibble of the first byte after the sound.
  // Its absence is no truncation: the sound itself is complete.
  const int byte_after = sound.byte_after();
  const unsigned last_code =
      static_cast<unsigned>(byte_after == kEndOfInput ? 0xFF : byte_after) >> 4;
  output.put(sample_from_predictor(adpcm_decode(state, last_code)));
  write_terminator(output);

  const std::int64_t data_bytes = sound.bytes_taken() + sound.missing_from_first_block();
  const auto sound_length = static_cast<std::int32_t>(2 * data_bytes + 2);
  if (sound_length != new_length) rewrite_block_length(output, sound_length);

  ConversionResult result;
  result.truncated = sound.missing_from_first_block() > 0;
  result.notice = unconverted_sound_notice(sound.count_unconverted_sound_blocks());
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
