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
#include <cmath>
#include <cstring>

#include "common/fatal_error.h"
#include "common/version.h"
#include "voice/adpcm.h"
#include "voice/block_rate.h"
#include "voice/code_pipeline.h"
#include "voice/pair_decoder.h"
#include "voice/sound_notices.h"
#include "voice/voc_container.h"
#include "voice/wave_file.h"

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
constexpr const char* kSixteenNeedsWave =
    "--16 writes 16-bit WAV files: name the output .wav or add --wav";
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

// --16: the codes decoded to the 12-bit predictors a buffer at a time, each
// written as a 16-bit sample (the predictor times 16); a code byte of the
// first block that the input lacks decodes as two codes 15, as in 8 bits.
void decode_sound_codes_16(SoundData& sound, bool reference_present, ByteOutput& output,
                           AdpcmState& state) {
  constexpr std::size_t kBufferBytes = 256;
  std::int16_t predictors[2 * kBufferBytes];
  auto decode = [&](const std::uint8_t* codes, std::size_t count) {
    decode_code_pairs_to_predictors(codes, count, predictors, state);
    for (std::size_t i = 0; i < 2 * count; ++i) {
      const int sample = 16 * predictors[i];
      output.put(static_cast<std::uint8_t>(sample));
      output.put(static_cast<std::uint8_t>(sample >> 8));
    }
  };
  for (std::span<const std::uint8_t> bytes = sound.peek(); !bytes.empty(); bytes = sound.peek()) {
    const std::size_t n = std::min(bytes.size(), kBufferBytes);
    decode(bytes.data(), n);
    sound.take(n);
  }
  std::uint8_t ended[kBufferBytes];
  std::memset(ended, 0xFF, sizeof ended);
  const std::int64_t missing = sound.missing_from_first_block() - (reference_present ? 0 : 1);
  for (std::int64_t left = missing; left > 0;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(left, kBufferBytes));
    decode(ended, n);
    left -= static_cast<std::int64_t>(n);
  }
}

// The first sound, if DEPAKT takes it: a sound data block. Other forms are
// refused with the message that says why.
BlockHead first_packed_block(ByteInput& input) {
  const FirstSound sound = find_first_sound(input);
  if (sound.form == SoundForm::kNewFormat) common::fatal_error(kNewSound);
  if (sound.form == SoundForm::kExtended) {
    if (sound.head.pack_byte == kPack8BitPcm) common::fatal_error(kNotPacked);
    common::fatal_error(std::string(kNotSoundData) + "\n" + kNotSoundDataHint);
  }
  return sound.head;
}

}  // namespace

ConversionResult expand_sound_block(ByteInput& input, ByteOutput& output,
                                    const ConversionOptions& options) {
  if (options.sixteen_bit && !options.wave_output) common::fatal_error(kSixteenNeedsWave);
  // A WAV output gets no .VOC header: it is checked and skipped all the same.
  MemoryOutput unused_header;
  copy_voice_header(input, options.wave_output ? static_cast<ByteOutput&>(unused_header) : output);
  const BlockHead head = first_packed_block(input);
  if (!options.wave_output) output.put(kSoundDataBlock);
  if (head.pack_byte == kPack8BitPcm) common::fatal_error(kNotPacked);
  if (head.pack_byte != kPack4BitAdpcm) common::fatal_error(kNotTwoToOne);
  // Shorter blocks have no room for the reference byte; longer ones would
  // need an output length beyond the 3-byte field.
  if (head.length < kMinPackedBlockLength) common::fatal_error(kBlockTooShort);
  if (head.length > kMaxPackedBlockLength) common::fatal_error(kBlockTooLong);

  const std::int32_t new_length = (head.length - 2) * (head.pack_byte + 1) + 2;
  const double rate_hz = rate_of_rate_byte(head.rate_byte);
  const int sample_bytes = options.sixteen_bit ? 2 : 1;
  // The samples are new length - 2.
  auto wave_data_bytes = [&](std::int64_t length) {
    return static_cast<std::uint32_t>((length - 2) * sample_bytes);
  };
  if (options.wave_output) {
    write_wave_head(output, std::llround(rate_hz), 8 * sample_bytes, wave_data_bytes(new_length));
  } else {
    write_block_head(output, new_length, head.rate_byte, kPack8BitPcm);
  }

  // The sound's data bytes: the first block's and its continuations', the
  // reference byte first. Their count D gives the length 2D + 2.
  SoundData sound(input, head.length - 2, kMaxPackedBlockLength - 2, kBlockTooLong);
  const bool reference_present = !sound.peek().empty();
  if (reference_present) sound.take(1);
  if (options.sixteen_bit) {
    output.put(0);  // the 16-bit form of the start level 128
    output.put(0);
  } else {
    output.put(kReferenceStandIn);
  }

  AdpcmState state;
  if (options.sixteen_bit) {
    decode_sound_codes_16(sound, reference_present, output, state);
  } else {
    const unsigned threads = options.decoding_threads != 0
                                 ? options.decoding_threads
                                 : decoding_threads(static_cast<std::size_t>(head.length - 3));
    decode_sound_codes(sound, reference_present, output, state, threads);
  }
  // The odd last code: the high nibble of the first byte after the sound.
  // Its absence is no truncation: the sound itself is complete.
  const int byte_after = sound.byte_after();
  const unsigned last_code =
      static_cast<unsigned>(byte_after == kEndOfInput ? 0xFF : byte_after) >> 4;
  const int last = adpcm_decode(state, last_code);
  if (options.sixteen_bit) {
    output.put(static_cast<std::uint8_t>(16 * last));
    output.put(static_cast<std::uint8_t>(16 * last >> 8));
  } else {
    output.put(sample_from_predictor(last));
  }
  if (!options.wave_output) write_terminator(output);

  const std::int64_t data_bytes = sound.bytes_taken() + sound.missing_from_first_block();
  const auto sound_length = static_cast<std::int32_t>(2 * data_bytes + 2);
  if (sound_length != new_length) {
    if (options.wave_output) {
      rewrite_wave_sizes(output, wave_data_bytes(sound_length));
    } else {
      rewrite_block_length(output, sound_length);
    }
  }

  ConversionResult result;
  result.truncated = sound.missing_from_first_block() > 0;
  if (sound.cut_continuation_bytes() > 0) {
    const std::int64_t samples = 2 * sound.cut_continuation_bytes();
    announce_loss(result, cut_continuation_line(samples, static_cast<double>(samples) / rate_hz));
  }
  const SoundData::Unconverted unconverted = sound.count_unconverted_sound(2, rate_hz);
  if (unconverted.blocks > 0) {
    result.notices.push_back(unconverted_sound_notice(unconverted.blocks));
    announce_loss(result, blocks_left_out_line(unconverted.samples, unconverted.seconds));
  }
  return result;
}

const VoiceTool& depakt_tool() {
  static const VoiceTool tool{kBanner, kUsage, expand_sound_block,
                              kStrictOption | kSixteenOption | kFormOptions};
  return tool;
}

int run_depakt(const std::vector<std::string>& args, std::ostream& console) {
  return run_voice_tool(depakt_tool(), args, console);
}

}  // namespace voice
