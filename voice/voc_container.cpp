#include "voice/voc_container.h"

#include <algorithm>
#include <cstring>

#include "common/fatal_error.h"

namespace voice {

namespace {

constexpr int kLengthBytes = 3;

// Blocks that hold sound: sound data, continuation, silence, repeat start
// and end, extended, and new-format sound. Markers (4) and text (5) do not.
bool holds_sound(int type) {
  return type == 1 || type == 2 || type == 3 || type == 6 || type == 7 || type == 8 || type == 9;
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

void copy_voice_header(ByteInput& input, ByteOutput& output) {
  char header[kHeaderSize];
  for (char& byte : header) {
    byte = static_cast<char>(input.get());
    output.put(static_cast<std::uint8_t>(byte));
  }
  if (std::memcmp(header, kVocSignature, sizeof kVocSignature - 1) != 0) {
    common::fatal_error(kNotVocFile);
  }
}

void read_block_type(ByteInput& input, ByteOutput& output, const char* new_sound_message) {
  int type = input.get();
  if (type == kNewSoundBlock) common::fatal_error(new_sound_message);
  if (type != kSoundDataBlock) common::fatal_error(kNotSoundData);
  output.put(static_cast<std::uint8_t>(type));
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
  if (left && *left < static_cast<std::uint64_t>(length)) return false;
  if (taken_ + length > most_bytes_) common::fatal_error(too_long_message_);
  left_in_block_ = length;
  return true;
}

int SoundData::count_unconverted_sound_blocks() {
  int type = stopped_at_block_ ? byte_after_ : kTerminatorType;
  stopped_at_block_ = false;
  int count = 0;
  while (type != kTerminatorType && type != kEndOfInput) {
    const std::int32_t length = read_length(input_);
    if (length < 0 || !skip_bytes(input_, length)) break;
    if (holds_sound(type)) ++count;
    type = input_.get();
  }
  return count;
}

std::string unconverted_sound_notice(int blocks) {
  if (blocks == 0) return "";
  if (blocks == 1) return "1 sound block after the first was not converted";
  return std::to_string(blocks) + " sound blocks after the first were not converted";
}

}  // namespace voice
