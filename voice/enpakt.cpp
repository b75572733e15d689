// The compression run: the container steps around a loop over the encoder.
//
// A block of length L holds L - 2 samples. The run writes K = (L - 2) / 2 code
// bytes, each holding the codes of two samples in file order, the earlier one
// in the high nibble; an odd last sample is neither read nor coded. The codes
// start at the first data byte: no reference byte is written. The new length
// K + 2 counts the rate and pack bytes and the code bytes.
#include "voice/enpakt.h"

#include <algorithm>

#include "common/fatal_error.h"
#include "voice/adpcm.h"
#include "voice/adpcm_runs.h"
#include "voice/voc_container.h"

namespace voice {

namespace {

constexpr const char* kBanner =
    "ENPAKT - .VOC file compression utility\n"
    "Compresses the 8-bit PCM sound block of a .VOC file into 4-bit ADPCM codes.\n"
    "Version " VOICE_TOOLS_VERSION
    "\n"
    "Free software under the MIT licence.\n"
    "\n";
constexpr const char* kUsage = "USAGE: ENPAKT FILE1.VOC FILE2.VOC";
constexpr const char* kOpenLoopOption = "--open-loop";
constexpr const char* kPacked = ".VOC file is packed!";
constexpr const char* kBlockTooShort = ".VOC block is too short!";

// The encoder's input for a sample byte as read: 16 times the unsigned
// sample, not recentred; a sample missing at the end of the input (-1)
// becomes -16.
int scaled(int sample_byte) {
  return 16 * sample_byte;
}

// Writes `count` code bytes from 2 * `count` sample bytes. Gives true if the
// input ended first.
bool encode_block_samples(ByteInput& input, ByteOutput& output, AdpcmState& state,
                          std::int32_t count) {
  bool ended = false;
  std::size_t left = static_cast<std::size_t>(count);
  while (left > 0) {
    std::span<const std::uint8_t> samples = input.peek();
    std::span<std::uint8_t> codes = output.room(1);
    if (samples.size() >= 2) {
      const std::size_t n = std::min({left, samples.size() / 2, codes.size()});
      encode_sample_run(samples.data(), n, codes.data(), state);
      input.skip(2 * n);
      output.commit(n);
      left -= n;
      continue;
    }
    // A pair split across two buffer fills, or the end of the input.
    const int first_byte = input.get();
    const int second_byte = input.get();
    ended = ended || first_byte == kEndOfInput || second_byte == kEndOfInput;
    const unsigned first = adpcm_encode(state, scaled(first_byte));
    const unsigned second = adpcm_encode(state, scaled(second_byte));
    output.put(static_cast<std::uint8_t>(first << 4 | second));
    --left;
  }
  return ended;
}

}  // namespace

ConversionResult compress_sound_block(ByteInput& input, ByteOutput& output,
                                      const ConversionOptions&) {
  copy_voice_header(input, output);
  read_block_type(input, output);
  const BlockHead head = read_block_head(input);
  if (head.pack_byte != kPack8BitPcm) common::fatal_error(kPacked);
  // With L = 0 the formula gives a length of 1, which no written block has.
  if (head.length == 0) common::fatal_error(kBlockTooShort);

  const std::int32_t new_length = (head.length - 2) / 2 + 2;
  write_block_head(output, new_length, head.rate_byte, kPack4BitAdpcm);

  AdpcmState state;
  ConversionResult result;
  result.truncated = encode_block_samples(input, output, state, new_length - 2);

  write_terminator(output);
  return result;
}

const VoiceTool& enpakt_tool() {
  static const VoiceTool tool{kBanner, kUsage, compress_sound_block, kOpenLoopOption};
  return tool;
}

int run_enpakt(const std::vector<std::string>& args, std::ostream& console) {
  return run_voice_tool(enpakt_tool(), args, console);
}

}  // namespace voice
