// The compression run: the container steps around a loop over the encoder.
//
// A sound of S samples (a block of length L = S + 2, with its continuation
// blocks) gives K = S / 2 code bytes; an odd last sample is not coded. The
// new length K + 2 counts the rate and pack bytes and the code bytes.
//
// By default the codes are chosen closed-loop, for what DEPAKT will decode
// (see ClosedLoopEncoder): the first byte is a reference byte that DEPAKT
// skips. With --open-loop the classic codes are written: the codes of
// samples 1 and 2 in the first byte, and so on, from the open-loop encoder
// adpcm_encode.
#include "voice/enpakt.h"

#include <algorithm>

#include "common/fatal_error.h"
#include "common/version.h"
#include "voice/adpcm.h"
#include "voice/adpcm_runs.h"
#include "voice/closed_loop_encoder.h"
#include "voice/voc_container.h"

namespace voice {

namespace {

constexpr const char* kBanner =
    "ENPAKT - .VOC file compression utility\n"
    "Compresses the 8-bit PCM sound block of a .VOC file into 4-bit ADPCM codes.\n"
    "Version " SCENARIO_TOOLS_VERSION
    "\n"
    "Free software under the MIT licence.\n"
    "\n";
constexpr const char* kUsage = "USAGE: ENPAKT FILE1.VOC FILE2.VOC";
constexpr const char* kOpenLoopOption = "--open-loop";
constexpr const char* kPacked = ".VOC file is packed!";
constexpr const char* kNewSound =
    "The sound is in a type 9 block (16-bit, stereo or another coding): convert it to 8-bit "
    "mono first";

// The most samples a sound may have: S / 2 + 2 <= 8,388,608.
constexpr std::int64_t kMostSamples = 2 * (8'388'608 - 2) + 1;

// The open-loop encoder's input for a sample byte as read: 16 times the
// unsigned sample, not recentred; a sample missing at the end of the input
// (-1) becomes -16.
int scaled(int sample_byte) {
  return 16 * sample_byte;
}

// The classic open-loop codes: pairs of samples in file order, from the
// first one, two codes a byte. Gives the number of samples of the sound;
// an odd last one is not coded. The first block's samples that the input
// lacks are coded as -1.
std::int64_t encode_open_loop(SoundData& sound, ByteOutput& output) {
  AdpcmState state;
  int held = kEndOfInput;  // the first sample of a pair split between runs
  bool holding = false;
  auto put_pair = [&](int first, int second) {
    const unsigned high = adpcm_encode(state, scaled(first));
    output.put(static_cast<std::uint8_t>(high << 4 | adpcm_encode(state, scaled(second))));
  };
  for (std::span<const std::uint8_t> samples = sound.peek(); !samples.empty();
       samples = sound.peek()) {
    std::size_t used = 0;
    if (holding) {
      put_pair(held, samples[0]);
      holding = false;
      used = 1;
    }
    std::span<std::uint8_t> codes = output.room(1);
    const std::size_t pairs = std::min((samples.size() - used) / 2, codes.size());
    encode_sample_run(samples.data() + used, pairs, codes.data(), state);
    output.commit(pairs);
    used += 2 * pairs;
    if (samples.size() - used == 1) {
      held = samples[used++];
      holding = true;
    }
    sound.take(used);
  }
  const std::int64_t missing = sound.missing_from_first_block();
  const std::int64_t total = sound.bytes_taken() + missing;
  // The pairs still owed: the held sample and the missing ones (-1).
  for (std::int64_t left = total / 2 * 2 - (sound.bytes_taken() - holding); left > 0; left -= 2) {
    put_pair(holding ? held : kEndOfInput, kEndOfInput);
    holding = false;
  }
  return total;
}

// The closed-loop codes (see ClosedLoopEncoder): the reference byte, then the
// codes of the second to the last but one sample of an even count. Gives the
// number of samples of the sound. The first block's samples that the input
// lacks are coded as silence.
std::int64_t encode_closed_loop(SoundData& sound, ByteOutput& output) {
  constexpr std::size_t kRoomKept = ClosedLoopEncoder::kHistoryCodes / 2 + 1;
  ClosedLoopEncoder encoder;
  bool reference_written = false;
  // The latest two samples are held back: the last of an even count is the
  // terminator's, and the last of an odd count is not coded.
  std::uint8_t held[2] = {0, 0};
  std::size_t held_count = 0;
  auto code = [&](const std::uint8_t* samples, std::size_t count) {
    while (count > 0) {
      std::span<std::uint8_t> bytes = output.room(kRoomKept + 1);
      const std::size_t n = std::min(count, 2 * (bytes.size() - kRoomKept));
      output.commit(encoder.encode(samples, n, bytes.data()));
      samples += n;
      count -= n;
    }
  };
  auto take_sample = [&](std::uint8_t sample) {
    if (!reference_written) {
      output.put(sample);  // DEPAKT does not decode it
      reference_written = true;
      return;
    }
    if (held_count == 2) {
      code(held, 1);
      held[0] = held[1];
      held_count = 1;
    }
    held[held_count++] = sample;
  };

  for (std::span<const std::uint8_t> samples = sound.peek(); !samples.empty();
       samples = sound.peek()) {
    std::size_t used = 0;
    if (!reference_written || samples.size() < 2) {
      take_sample(samples[0]);
      used = 1;
    } else {
      code(held, held_count);
      code(samples.data(), samples.size() - 2);
      held[0] = samples[samples.size() - 2];
      held[1] = samples[samples.size() - 1];
      held_count = 2;
      used = samples.size();
    }
    sound.take(used);
  }
  const std::int64_t total = sound.bytes_taken() + sound.missing_from_first_block();
  for (std::int64_t left = sound.missing_from_first_block(); left > 0; --left) take_sample(128);
  if (total < 2) return total;
  // Of an odd count the last sample is dropped; the one before it is then
  // the terminator's.
  if (total % 2 == 1) --held_count;
  if (held_count == 2) code(held, 1);
  std::span<std::uint8_t> bytes = output.room(kRoomKept);
  output.commit(encoder.finish(held[held_count - 1], bytes.data()));
  return total;
}

}  // namespace

ConversionResult compress_sound_block(ByteInput& input, ByteOutput& output,
                                      const ConversionOptions& options) {
  copy_voice_header(input, output);
  read_block_type(input, output, kNewSound);
  const BlockHead head = read_block_head(input);
  if (head.pack_byte != kPack8BitPcm) common::fatal_error(kPacked);
  // With L = 0 the formula gives a length of 1, which no written block has.
  if (head.length == 0) common::fatal_error(kBlockTooShort);

  const std::int32_t new_length = (head.length - 2) / 2 + 2;
  write_block_head(output, new_length, head.rate_byte, kPack4BitAdpcm);

  // The sound's samples: the first block's (L - 2 of them, none for L = 1)
  // and its continuations'. S samples give S / 2 code bytes and the length
  // S / 2 + 2, which DEPAKT takes up to kMaxPackedBlockLength.
  SoundData sound(input, std::max(head.length - 2, 0), kMostSamples, kBlockTooLong);
  const std::int64_t samples =
      options.open_loop ? encode_open_loop(sound, output) : encode_closed_loop(sound, output);
  // DEPAKT needs a code byte at least, its reference byte.
  if (samples < 2) common::fatal_error(kBlockTooShort);
  write_terminator(output);

  const auto sound_length = static_cast<std::int32_t>(samples / 2 + 2);
  if (sound_length != new_length) rewrite_block_length(output, sound_length);

  ConversionResult result;
  // Only samples that were to be coded count: an odd last one is not.
  result.truncated = sound.bytes_taken() < samples / 2 * 2;
  result.notice = unconverted_sound_notice(sound.count_unconverted_sound_blocks());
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
