// The compression run: the container steps around a loop over the encoder.
//
// A sound of S samples (a block of length L = S + 2, with its continuation
// blocks) gives K = S / 2 code bytes; an odd last sample is not coded. The
// new length K + 2 counts the rate and pack bytes and the code bytes.
//
// By default the codes are chosen closed-loop, for what DEPAKT will decode
// (see ClosedLoopEncoder): the first byte is a reference byte that DEPAKT
// skips. With --open-loop the open-loop codes are written, each from the
// difference to the previous input sample (adpcm_encode), never from what
// DEPAKT rebuilds: the codes of samples 1 and 2 in the first byte, and so on.
#include "voice/enpakt.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>

#include "common/fatal_error.h"
#include "common/version.h"
#include "voice/adpcm.h"
#include "voice/adpcm_runs.h"
#include "voice/block_rate.h"
#include "voice/closed_loop_encoder.h"
#include "voice/pcm_frames.h"
#include "voice/resampler.h"
#include "voice/sound_notices.h"
#include "voice/voc_container.h"
#include "voice/wave_file.h"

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
constexpr const char* kPacked = ".VOC file is packed!";
constexpr const char* kNewSound =
    "The sound is in a type 9 block (16-bit, stereo or another coding): convert it to 8-bit "
    "mono first";
// The line after kNewSound: what ENPAKT takes of that block.
constexpr const char* kNewSoundTaken =
    "ENPAKT takes 8-bit and 16-bit PCM, mono or stereo, from a type 9 block: this one holds "
    "another coding; sox in.voc -e unsigned -b 8 out.voc converts it";
constexpr const char* kTooManyChannels = "Please use RARUV to remove every field but voice data";

// The most samples a sound may have: S / 2 + 2 <= 8,388,608.
constexpr std::int64_t kMostSamples = 2 * (8'388'608 - 2) + 1;

// The open-loop encoder's input for a sample byte as read: 16 times the
// unsigned sample, not recentred; a sample missing at the end of the input
// (-1) becomes -16.
int scaled(int sample_byte) {
  return 16 * sample_byte;
}

// The open-loop codes: pairs of samples in file order, from the
// first one, two codes a byte. Gives the number of samples of the sound;
// an odd last one is not coded. The first block's samples that the input
// lacks are coded as -1.
template <class Sound>
std::int64_t encode_open_loop(Sound& sound, ByteOutput& output) {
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
// The encoder's calls for 8-bit samples and for values on the 12-bit scale.
std::size_t encode_run(ClosedLoopEncoder& encoder, const std::uint8_t* samples, std::size_t count,
                       std::uint8_t* bytes) {
  return encoder.encode(samples, count, bytes);
}
std::size_t encode_run(ClosedLoopEncoder& encoder, const std::int16_t* values, std::size_t count,
                       std::uint8_t* bytes) {
  return encoder.encode_full(values, count, bytes);
}
std::size_t finish_run(ClosedLoopEncoder& encoder, std::uint8_t last, std::uint8_t* bytes) {
  return encoder.finish(last, bytes);
}
std::size_t finish_run(ClosedLoopEncoder& encoder, std::int16_t last, std::uint8_t* bytes) {
  return encoder.finish_full(last, bytes);
}
// The reference byte, and a sample the input lacks (silence), in each form.
std::uint8_t reference_byte(std::uint8_t sample) {
  return sample;
}
std::uint8_t reference_byte(std::int16_t value) {
  return static_cast<std::uint8_t>((value >> 4) + 128);
}
template <class Sample>
constexpr Sample kSilence = std::is_same_v<Sample, std::uint8_t> ? Sample{128} : Sample{0};

template <class Sound>
std::int64_t encode_closed_loop(Sound& sound, ByteOutput& output) {
  using Sample = std::remove_cv_t<typename decltype(sound.peek())::element_type>;
  constexpr std::size_t kRoomKept = ClosedLoopEncoder::kHistoryCodes / 2 + 1;
  ClosedLoopEncoder encoder;
  bool reference_written = false;
  // The latest two samples are held back: the last of an even count is the
  // terminator's, and the last of an odd count is not coded.
  Sample held[2] = {0, 0};
  std::size_t held_count = 0;
  auto code = [&](const Sample* samples, std::size_t count) {
    while (count > 0) {
      std::span<std::uint8_t> bytes = output.room(kRoomKept + 1);
      const std::size_t n = std::min(count, 2 * (bytes.size() - kRoomKept));
      output.commit(encode_run(encoder, samples, n, bytes.data()));
      samples += n;
      count -= n;
    }
  };
  auto take_sample = [&](Sample sample) {
    if (!reference_written) {
      output.put(reference_byte(sample));  // DEPAKT does not decode it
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

  for (std::span<const Sample> samples = sound.peek(); !samples.empty(); samples = sound.peek()) {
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
  for (std::int64_t left = sound.missing_from_first_block(); left > 0; --left)
    take_sample(kSilence<Sample>);
  if (total < 2) return total;
  // Of an odd count the last sample is dropped; the one before it is then
  // the terminator's.
  if (total % 2 == 1) --held_count;
  if (held_count == 2) code(held, 1);
  std::span<std::uint8_t> bytes = output.room(kRoomKept);
  output.commit(finish_run(encoder, held[held_count - 1], bytes.data()));
  return total;
}

// The sound's mono samples in the form an encoder takes, with the interface
// of SoundData; `Sample` is std::uint8_t (8-bit unsigned bytes, for the
// classic codes) or std::int16_t (values on the predictor's 12-bit scale, for
// the closed-loop search on sound of more than 8 bits: ClosedLoopEncoder's
// _full forms). More than the most samples a block holds is refused.
template <class Sample>
class MonoSamples {
 public:
  explicit MonoSamples(MonoSource& source) : source_(source) {}

  std::span<const Sample> peek() {
    if (next_ == end_ && !ended_) fill();
    return {next_, end_};
  }
  void take(std::size_t count) { next_ += count; }
  std::int64_t bytes_taken() const { return made_ - (end_ - next_); }
  std::int64_t missing_from_first_block() const { return 0; }

 private:
  // Rounded to the nearest, ties to even: lrint is one instruction.
  static Sample converted(float value) {
    if constexpr (std::is_same_v<Sample, std::uint8_t>) {
      return static_cast<Sample>(std::clamp(std::lrint(value * 128) + 128, 0L, 255L));
    } else {
      return static_cast<Sample>(std::clamp(std::lrint(value * 2048), -2048L, 2047L));
    }
  }

  void fill() {
    const std::size_t count = source_.read(values_, kChunk);
    if (count == 0) {
      ended_ = true;
      return;
    }
    for (std::size_t i = 0; i < count; ++i) samples_[i] = converted(values_[i]);
    made_ += static_cast<std::int64_t>(count);
    if (made_ > kMostSamples) common::fatal_error(kBlockTooLong);
    next_ = samples_;
    end_ = samples_ + count;
  }

  static constexpr std::size_t kChunk = 16 * 1024;
  MonoSource& source_;
  float values_[kChunk];
  Sample samples_[kChunk];
  const Sample* next_ = samples_;
  const Sample* end_ = samples_;
  bool ended_ = false;
  std::int64_t made_ = 0;
};

// SoundData as a ByteSource, for the PCM reader.
class SoundBytes : public ByteSource {
 public:
  explicit SoundBytes(SoundData& sound) : sound_(sound) {}
  std::span<const std::uint8_t> peek() override { return sound_.peek(); }
  void take(std::size_t count) override { sound_.take(count); }

 private:
  SoundData& sound_;
};

// The samples an encoder wrote, and what the run must then say of them.
std::int64_t encode(auto& samples, ByteOutput& output, const ConversionOptions& options) {
  return options.open_loop ? encode_open_loop(samples, output)
                           : encode_closed_loop(samples, output);
}

// The end of every run: the terminator, the length that counts the bytes
// written, and the odd last sample announced.
void finish_block(ByteOutput& output, std::int64_t samples, std::int64_t samples_present,
                  std::int32_t written_length, double rate_hz, ConversionResult& result) {
  // DEPAKT needs a code byte at least, its reference byte.
  if (samples < 2) common::fatal_error(kBlockTooShort);
  write_terminator(output);
  const auto sound_length = static_cast<std::int32_t>(samples / 2 + 2);
  if (sound_length != written_length) rewrite_block_length(output, sound_length);
  // An odd last sample that the input lacks was never there to lose.
  if (samples % 2 == 1 && samples_present == samples) {
    announce_loss(result, odd_sample_line(rate_hz));
  }
}

// The rate a PCM sound is written at: the one asked for with --rate, its
// own where a block holds it, or else the closest a block holds.
std::int64_t rate_to_write(double rate_hz, const ConversionOptions& options) {
  if (options.rate_hz != 0) return closest_block_rate(options.rate_hz);
  const auto whole = static_cast<std::int64_t>(std::llround(rate_hz));
  return closest_block_rate(whole);
}

bool same_rate(double rate_hz, std::int64_t block_rate) {
  return std::fabs(rate_hz - static_cast<double>(block_rate)) < 0.5;
}

// Encodes a PCM sound of any form at hand (the type byte written): mixed down
// to mono, resampled where its rate is not one a block holds, rounded to
// 8 bits. `expected_samples` is the length the head is written with.
void compress_pcm(ByteSource& bytes, const PcmFormat& format, double rate_hz,
                  std::int64_t expected_samples, ByteOutput& output,
                  const ConversionOptions& options, ConversionResult& result) {
  const std::int64_t rate = rate_to_write(rate_hz, options);
  const bool resample = !same_rate(rate_hz, rate);
  if (resample && !can_resample()) {
    const std::string to = std::to_string(rate);
    common::fatal_error(
        "The sound's rate is not one a .VOC block holds, and this build of ENPAKT "
        "cannot resample: make it " +
        to + " Hz first, with sox in.wav -r " + to + " out.wav");
  }
  const auto head_length = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(expected_samples / 2 + 2, 2, kMaxBlockLength));
  write_block_head(output, head_length, rate_byte_of(rate), kPack4BitAdpcm);

  PcmReader reader(bytes, format);
  std::optional<Resampler> resampler;
  if (resample) resampler.emplace(reader, rate_hz, static_cast<double>(rate));
  MonoSource& mono = resampler ? static_cast<MonoSource&>(*resampler) : reader;
  // Sound of more than 8 bits (or resampled) is coded against its full
  // precision; the open-loop codes take 8-bit samples.
  std::int64_t count = 0;
  if ((format.bits > 8 || resample) && !options.open_loop) {
    MonoSamples<std::int16_t> values(mono);
    count = encode_closed_loop(values, output);
  } else {
    MonoSamples<std::uint8_t> samples(mono);
    count = encode(samples, output, options);
  }

  if (format.channels > 1) result.notices.push_back(mixed_down_line(format.channels));
  if (resample) result.notices.push_back(resampled_line(rate_hz, rate));
  finish_block(output, count, count, head_length, static_cast<double>(rate), result);
  if (reader.partial_frame_bytes() > 0) {
    announce_loss(result, partial_frame_line(reader.partial_frame_bytes()));
  }
}

// The losses after a .VOC file's sound: a continuation block cut short, and
// sound blocks after it. `bytes_a_sample` is the sound's frame size.
void announce_voc_losses(SoundData& sound, double bytes_a_sample, double rate_hz,
                         ConversionResult& result) {
  if (sound.cut_continuation_bytes() > 0) {
    const auto samples = static_cast<std::int64_t>(
        static_cast<double>(sound.cut_continuation_bytes()) / bytes_a_sample);
    announce_loss(result, cut_continuation_line(samples, static_cast<double>(samples) / rate_hz));
  }
  const SoundData::Unconverted unconverted =
      sound.count_unconverted_sound(1 / bytes_a_sample, rate_hz);
  if (unconverted.blocks > 0) {
    result.notices.push_back(unconverted_sound_notice(unconverted.blocks));
    announce_loss(result, blocks_left_out_line(unconverted.samples, unconverted.seconds));
  }
}

// A length field that sox wrapped: a sound of more samples than the 24-bit
// field counts, whose data runs on to the end of the input (or to a
// terminator just before it). Refused as too long, with the limit at its
// rate and the sox command that splits the file.
void refuse_wrapped_length(ByteInput& input, const BlockHead& head) {
  constexpr std::int64_t kWrap = std::int64_t{1} << 24;
  const std::optional<std::uint64_t> left = input.bytes_left();
  if (!left) return;
  const std::int64_t data = head.length - 2;
  const auto bytes = static_cast<std::int64_t>(*left);
  for (std::int64_t after : {bytes, bytes - 1}) {
    const std::int64_t beyond = after - data;
    if (beyond < kWrap || beyond % kWrap != 0) continue;
    const double rate = rate_of_rate_byte(head.rate_byte);
    const auto most_seconds = static_cast<std::int64_t>(static_cast<double>(kMostSamples) / rate);
    common::fatal_error(
        std::string(kBlockTooLong) + "\nThe block's 24-bit length has wrapped: its sound is " +
        amount_of_sound(after, static_cast<double>(after) / rate) + ", and a block holds at most " +
        amount_of_sound(kMostSamples, static_cast<double>(kMostSamples) / rate) +
        "; split it with sox in.voc part.voc trim 0 " + std::to_string(most_seconds) +
        " : newfile : restart");
  }
}

// A sound data block of 8-bit samples (the type byte written).
void compress_sound_data(ByteInput& input, ByteOutput& output, const BlockHead& head,
                         const ConversionOptions& options, ConversionResult& result) {
  if (head.pack_byte != kPack8BitPcm) common::fatal_error(kPacked);
  refuse_wrapped_length(input, head);
  // With L = 0 the formula gives a length of 1, which no written block has.
  if (head.length == 0) common::fatal_error(kBlockTooShort);
  const double rate_hz = rate_of_rate_byte(head.rate_byte);

  // The sound's samples: the first block's (L - 2 of them, none for L = 1)
  // and its continuations'. S samples give S / 2 code bytes and the length
  // S / 2 + 2, which DEPAKT takes up to kMaxPackedBlockLength.
  SoundData sound(input, std::max(head.length - 2, 0), kMostSamples, kBlockTooLong);
  if (options.rate_hz != 0 && !same_rate(rate_hz, rate_to_write(rate_hz, options))) {
    SoundBytes bytes(sound);
    compress_pcm(bytes, PcmFormat{}, rate_hz, head.length - 2, output, options, result);
    result.truncated = sound.missing_from_first_block() > 0;
  } else {
    const std::int32_t new_length = (head.length - 2) / 2 + 2;
    write_block_head(output, new_length, head.rate_byte, kPack4BitAdpcm);
    const std::int64_t samples = encode(sound, output, options);
    finish_block(output, samples, sound.bytes_taken(), new_length, rate_hz, result);
    // Only samples that were to be coded count: an odd last one is not.
    result.truncated = sound.bytes_taken() < samples / 2 * 2;
  }
  announce_voc_losses(sound, 1, rate_hz, result);
}

// An extended or new-format block of 8- or 16-bit PCM (the type byte
// written).
void compress_pcm_block(ByteInput& input, ByteOutput& output, const FirstSound& first,
                        const ConversionOptions& options, ConversionResult& result) {
  PcmFormat format;
  format.bits = first.bits;
  format.channels = first.channels;
  SoundData sound(input, first.head.length - 2, std::numeric_limits<std::int64_t>::max(),
                  kBlockTooLong);
  SoundBytes bytes(sound);
  compress_pcm(bytes, format, first.rate_hz, (first.head.length - 2) / format.frame_bytes(), output,
               options, result);
  result.truncated = sound.missing_from_first_block() > 0;
  announce_voc_losses(sound, format.frame_bytes(), first.rate_hz, result);
}

// Writers that stream a WAV file cannot go back to its data size and leave a
// value that says nothing: 0 or 0xFFFFFFFF (ffmpeg), or the most whole frames
// below 0x7FFFF000 (sox). The data then runs to the end of the file; a real
// data chunk of that size holds more than a block anyway.
bool is_streamed_size(std::uint32_t data_bytes, int frame_bytes) {
  constexpr std::uint32_t kSoxStreamed = 0x7FFFF000;
  const auto frame = static_cast<std::uint32_t>(frame_bytes);
  return data_bytes == 0 || data_bytes == 0xFFFFFFFF || data_bytes == kSoxStreamed / frame * frame;
}

// A WAV file whose first 12 bytes have been read: the standard header and a
// sound block of its sound.
void compress_wave(ByteInput& input, ByteOutput& output, const ConversionOptions& options,
                   ConversionResult& result) {
  const WaveSound sound = read_wave_head(input);
  const bool to_the_end = is_streamed_size(sound.data_bytes, sound.format.frame_bytes());
  for (std::uint8_t byte : standard_voice_header()) output.put(byte);
  output.put(kSoundDataBlock);
  WaveData data(input, to_the_end ? 0xFFFFFFFF : sound.data_bytes);
  compress_pcm(data, sound.format, sound.rate_hz, sound.data_bytes / sound.format.frame_bytes(),
               output, options, result);
  result.truncated = !to_the_end && data.bytes_missing() > 0;
}

bool is_taken_pcm(const FirstSound& sound) {
  constexpr int kCoding8BitUnsigned = 0;
  constexpr int kCoding16BitSigned = 4;
  return (sound.channels == 1 || sound.channels == 2) &&
         ((sound.head.pack_byte == kCoding8BitUnsigned && sound.bits == 8) ||
          (sound.head.pack_byte == kCoding16BitSigned && sound.bits == 16));
}

}  // namespace

ConversionResult compress_sound_block(ByteInput& input, ByteOutput& output,
                                      const ConversionOptions& options) {
  ConversionResult result;
  HeaderBytes header;
  read_header_bytes(input, header, 0, 12);
  if (is_wave_header(header)) {
    compress_wave(input, output, options, result);
    return result;
  }
  read_header_bytes(input, header, 12, kHeaderSize - 12);
  take_voice_header(header, input, output);
  const FirstSound sound = find_first_sound(input);
  if (sound.form == SoundForm::kNewFormat && !is_taken_pcm(sound)) {
    common::fatal_error(std::string(kNewSound) + "\n" + kNewSoundTaken);
  }
  if (sound.form == SoundForm::kExtended && sound.channels > 2) {
    common::fatal_error(std::string(kTooManyChannels) + "\n" + kNotSoundDataHint);
  }
  output.put(kSoundDataBlock);
  if (sound.form == SoundForm::kSoundData) {
    compress_sound_data(input, output, sound.head, options, result);
    return result;
  }
  if (sound.head.pack_byte != kPack8BitPcm && sound.form == SoundForm::kExtended) {
    common::fatal_error(kPacked);
  }
  FirstSound pcm = sound;
  if (sound.form == SoundForm::kExtended) pcm.bits = 8;
  compress_pcm_block(input, output, pcm, options, result);
  return result;
}

const VoiceTool& enpakt_tool() {
  static const VoiceTool tool{kBanner, kUsage, compress_sound_block,
                              kOpenLoopOption | kStrictOption | kRateOption};
  return tool;
}

int run_enpakt(const std::vector<std::string>& args, std::ostream& console) {
  return run_voice_tool(enpakt_tool(), args, console);
}

}  // namespace voice
