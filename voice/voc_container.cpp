#include "voice/voc_container.h"

#include <algorithm>
#include <cstring>

#include "common/fatal_error.h"
#include "voice/block_rate.h"

namespace voice {

namespace {

constexpr int kLengthBytes = 3;

// Blocks that hold sound: sound data, continuation, silence, repeat start
// and end, and new-format sound. Markers (4) and text (5) do not; an
// extended block (8) describes the sound data block after it, which counts.
bool holds_sound(int type) {
  return type == 1 || type == 2 || type == 3 || type == 6 || type == 7 || type == 9;
}

// A block's 3-byte length, or -1 if the input ends inside it.
std::int32_t read_length(ByteInput& input) {
  std::int32_t length = 0;
  for (int shift = 0; shift < 8 * kLengthBytes; shift += 8) {
    const int byte = input.get();
    if (byte == kEndOfInput) return -1;
    length |= byte << shift;
  }
  return length;
}

// A little-endian value of `bytes` bytes, or -1 if the input ends inside it.
std::int64_t read_value(ByteInput& input, int bytes) {
  std::int64_t value = 0;
  for (int i = 0; i < bytes; ++i) {
    const int byte = input.get();
    if (byte == kEndOfInput) return -1;
    value |= static_cast<std::int64_t>(byte) << (8 * i);
  }
  return value;
}

// Skips `count` bytes; false if the input ends first.
bool skip_bytes(ByteInput& input, std::int64_t count) {
  while (count > 0) {
    const std::span<const std::uint8_t> bytes = input.peek();
    if (bytes.empty()) return false;
    const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(count, bytes.size()));
    input.skip(n);
    count -= static_cast<std::int64_t>(n);
  }
  return true;
}

}  // namespace

void read_header_bytes(ByteInput& input, HeaderBytes& header, int from, int count) {
  for (int i = from; i < from + count; ++i) header[i] = static_cast<std::uint8_t>(input.get());
}

bool is_wave_header(const HeaderBytes& header) {
  return std::memcmp(header.data(), "RIFF", 4) == 0 &&
         std::memcmp(header.data() + 8, "WAVE", 4) == 0;
}

namespace {

constexpr int kEndOfTextOffset = 19;
constexpr int kDataOffsetOffset = 20;
constexpr int kVersionOffset = 22;
constexpr int kCheckWordOffset = 24;

int word_at(const HeaderBytes& header, int offset) {
  return header[offset] | header[offset + 1] << 8;
}

// A header as .VOC writers make it: the end-of-text byte after the
// signature, and a check word that is the version's complement plus 0x1234.
bool is_valid_header(const HeaderBytes& header) {
  const int version = word_at(header, kVersionOffset);
  return header[kEndOfTextOffset] == 0x1A &&
         word_at(header, kCheckWordOffset) == ((~version + 0x1234) & 0xFFFF);
}

}  // namespace

void take_voice_header(const HeaderBytes& header, ByteInput& input, ByteOutput& output) {
  HeaderBytes written = header;
  const bool valid = is_valid_header(header);
  const int data_offset = valid ? word_at(header, kDataOffsetOffset) : kHeaderSize;
  if (valid && data_offset > kHeaderSize) {
    written[kDataOffsetOffset] = kHeaderSize;
    written[kDataOffsetOffset + 1] = 0;
  }
  for (std::uint8_t byte : written) output.put(byte);
  if (std::memcmp(header.data(), kVocSignature, sizeof kVocSignature - 1) != 0) {
    common::fatal_error(kNotVocFile);
  }
  // Bytes between the header and the first block: the input ending among
  // them leaves no block, which the first block's read then meets.
  if (data_offset > kHeaderSize) skip_bytes(input, data_offset - kHeaderSize);
}

void copy_voice_header(ByteInput& input, ByteOutput& output) {
  HeaderBytes header;
  read_header_bytes(input, header);
  take_voice_header(header, input, output);
}

namespace {

[[noreturn]] void refuse_no_sound_first() {
  common::fatal_error(std::string(kNotSoundData) + "\n" + kNotSoundDataHint);
}

// A block head that the input ends inside holds no sound either.
std::int64_t read_head_value(ByteInput& input, int bytes) {
  const std::int64_t value = read_value(input, bytes);
  if (value < 0) refuse_no_sound_first();
  return value;
}

// An extended block's contents (its length read): the time constant, the
// packing and the mode; then the sound data block it describes.
FirstSound read_extended_sound(ByteInput& input, std::int32_t length) {
  constexpr int kContents = 4;
  if (length < kContents) refuse_no_sound_first();
  FirstSound sound;
  sound.form = SoundForm::kExtended;
  const std::int64_t time_constant = read_head_value(input, 2);
  const int pack_byte = static_cast<int>(read_head_value(input, 1));
  sound.channels = static_cast<int>(read_head_value(input, 1)) + 1;
  if (!skip_bytes(input, length - kContents)) refuse_no_sound_first();
  // The time constant counts the samples of every channel.
  sound.rate_hz = 256'000'000.0 / static_cast<double>(65536 - time_constant) / sound.channels;
  if (input.get() != kSoundDataBlock) refuse_no_sound_first();
  // The sound data block's own rate and pack bytes are superseded.
  sound.head = read_block_head(input);
  sound.head.rate_byte = kEndOfInput;
  sound.head.pack_byte = pack_byte;
  return sound;
}

// A new-format block's head (its length read): the rate, bits a sample,
// channels, the coding and four reserved bytes.
FirstSound read_new_format_sound(ByteInput& input, std::int32_t length) {
  constexpr int kHead = 12;
  FirstSound sound;
  sound.form = SoundForm::kNewFormat;
  sound.rate_hz = static_cast<double>(read_head_value(input, 4));
  sound.bits = static_cast<int>(read_head_value(input, 1));
  sound.channels = static_cast<int>(read_head_value(input, 1));
  const int coding = static_cast<int>(read_head_value(input, 2));
  read_head_value(input, 4);
  sound.head.pack_byte = coding;
  if (length < kHead) refuse_no_sound_first();
  std::int64_t data = length - kHead;
  // sox counts 4 head bytes where there are 12: its data runs 8 bytes past
  // the length, up to the terminator that ends the file. Taken where the
  // input's size shows exactly that.
  constexpr int kSoxShortfall = 8;
  const std::optional<std::uint64_t> left = input.bytes_left();
  if (left && *left == static_cast<std::uint64_t>(data + kSoxShortfall + 1)) data += kSoxShortfall;
  sound.head.length = static_cast<std::int32_t>(std::min<std::int64_t>(data + 2, kMaxBlockLength));
  return sound;
}

}  // namespace

FirstSound find_first_sound(ByteInput& input) {
  for (;;) {
    const int type = input.get();
    if (type == kSoundDataBlock) {
      FirstSound sound;
      sound.head = read_block_head(input);
      return sound;
    }
    if (type != kTextBlock && type != kMarkerBlock && type != kExtendedBlock &&
        type != kNewSoundBlock) {
      refuse_no_sound_first();
    }
    const std::int32_t length = read_length(input);
    if (length < 0) refuse_no_sound_first();
    if (type == kExtendedBlock) return read_extended_sound(input, length);
    if (type == kNewSoundBlock) return read_new_format_sound(input, length);
    if (!skip_bytes(input, length)) refuse_no_sound_first();
  }
}

BlockHead read_block_head(ByteInput& input) {
  BlockHead head;
  for (int shift = 0; shift < 8 * kLengthBytes; shift += 8) {
    int byte = input.get();
    if (byte == kEndOfInput) break;
    head.length |= byte << shift;
  }
  head.rate_byte = input.get();
  head.pack_byte = input.get();
  return head;
}

void write_block_head(ByteOutput& output, std::int32_t new_length, int rate_byte, int pack_byte) {
  for (int shift = 0; shift < 8 * kLengthBytes; shift += 8) {
    output.put(static_cast<std::uint8_t>(new_length >> shift));
  }
  output.put(static_cast<std::uint8_t>(rate_byte));
  output.put(static_cast<std::uint8_t>(pack_byte));
}

void rewrite_block_length(ByteOutput& output, std::int32_t new_length) {
  std::uint8_t bytes[kLengthBytes];
  for (int i = 0; i < kLengthBytes; ++i)
    bytes[i] = static_cast<std::uint8_t>(new_length >> (8 * i));
  output.overwrite(kBlockLengthOffset, bytes);
}

void write_terminator(ByteOutput& output) {
  output.put(kTerminatorBlock);
}

std::span<const std::uint8_t> SoundData::peek() {
  while (!ended_) {
    if (left_in_block_ > 0) {
      const std::span<const std::uint8_t> bytes = input_.peek();
      if (!bytes.empty()) {
        return bytes.first(
            static_cast<std::size_t>(std::min<std::int64_t>(bytes.size(), left_in_block_)));
      }
      if (in_first_block_) first_block_missing_ = left_in_block_;
      byte_after_ = kEndOfInput;
      ended_ = true;
    } else if (!enter_continuation()) {
      ended_ = true;
    }
  }
  return {};
}

bool SoundData::enter_continuation() {
  in_first_block_ = false;
  byte_after_ = input_.get();
  stopped_at_block_ = byte_after_ != kContinuationBlock && byte_after_ != kEndOfInput;
  if (byte_after_ != kContinuationBlock) return false;
  const std::int32_t length = read_length(input_);
  if (length < 0) return false;
  // A length past the end of the input: trailing bytes, not sound.
  const std::optional<std::uint64_t> left = input_.bytes_left();
  if (left && *left < static_cast<std::uint64_t>(length)) {
    cut_continuation_bytes_ = static_cast<std::int64_t>(*left);
    return false;
  }
  if (taken_ + length > most_bytes_) common::fatal_error(too_long_message_);
  left_in_block_ = length;
  return true;
}

namespace {

// Samples a byte holds in a sound data block of `pack_byte`: 8, 4, 2.6 and 2
// bits a sample.
double samples_a_byte(int pack_byte) {
  switch (pack_byte) {
    case 1:
      return 2;
    case 2:
      return 3;
    case 3:
      return 4;
    default:
      return 1;
  }
}

// What one block after the sound holds, from its contents as read.
struct BlockSound {
  bool sound = false;
  double samples = 0;
  double rate = 0;
  bool counted = true;  // false: the sound data block an extended block described
};

}  // namespace

SoundData::Unconverted SoundData::count_unconverted_sound(double samples_per_byte, double rate) {
  int type = stopped_at_block_ ? byte_after_ : kTerminatorType;
  stopped_at_block_ = false;
  Unconverted unconverted;
  // An extended block's channels and rate, for the sound data block after it.
  int extended_channels = 0;
  double extended_rate = 0;
  while (type != kTerminatorType && type != kEndOfInput) {
    const std::int32_t length = read_length(input_);
    if (length < 0) break;
    std::int64_t read = 0;  // of the block's contents
    auto value = [&](int bytes) {
      read += bytes;
      return read <= length ? read_value(input_, bytes) : -1;
    };
    BlockSound block;
    if (type == kSoundDataBlock && length >= 2) {
      const std::int64_t rate_byte = value(1);
      const std::int64_t pack_byte = value(1);
      if (pack_byte < 0) break;
      samples_per_byte = samples_a_byte(static_cast<int>(pack_byte));
      rate = rate_of_rate_byte(static_cast<int>(rate_byte));
      const bool described = extended_channels > 0;
      if (described) {
        samples_per_byte /= extended_channels;
        rate = extended_rate;
      }
      block = {true, (length - 2) * samples_per_byte, rate, !described};
    } else if (type == kContinuationBlock) {
      block = {true, length * samples_per_byte, rate};
    } else if (type == kSilenceBlock && length >= 3) {
      const std::int64_t count = value(2);
      const std::int64_t rate_byte = value(1);
      if (rate_byte < 0) break;
      block = {true, static_cast<double>(count + 1),
               rate_of_rate_byte(static_cast<int>(rate_byte))};
    } else if (type == kExtendedBlock && length >= 4) {
      const std::int64_t time_constant = value(2);
      value(1);
      const std::int64_t mode = value(1);
      if (mode < 0) break;
      extended_channels = static_cast<int>(mode) + 1;
      extended_rate =
          256'000'000.0 / static_cast<double>(65536 - time_constant) / extended_channels;
      block.sound = true;
    } else if (type == kNewSoundBlock && length >= 12) {
      const std::int64_t hz = value(4);
      const std::int64_t bits = value(1);
      const std::int64_t channels = value(1);
      if (channels < 0) break;
      samples_per_byte = bits > 0 && channels > 0 ? 8.0 / static_cast<double>(bits * channels) : 0;
      rate = static_cast<double>(hz);
      block = {true, (length - 12) * samples_per_byte, rate};
    } else {
      // Repeats, and blocks too short for their head, add no samples.
      block.sound = holds_sound(type) || type == kExtendedBlock;
    }
    if (type != kExtendedBlock) extended_channels = 0;
    if (!skip_bytes(input_, length - std::min<std::int64_t>(read, length))) break;
    if (block.sound) {
      if (block.counted) ++unconverted.blocks;
      const auto samples = static_cast<std::int64_t>(block.samples);
      unconverted.samples += samples;
      if (block.rate > 0) unconverted.seconds += static_cast<double>(samples) / block.rate;
    }
    type = input_.get();
  }
  return unconverted;
}

std::string unconverted_sound_notice(int blocks) {
  if (blocks == 0) return "";
  if (blocks == 1) return "1 sound block after the first was not converted";
  return std::to_string(blocks) + " sound blocks after the first were not converted";
}

}  // namespace voice
