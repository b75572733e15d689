#include "voice/voc_container.h"

#include "common/fatal_error.h"

namespace voice {

void copy_voice_header(ByteInput& input, ByteOutput& output) {
  for (int i = 0; i < kHeaderSize; ++i) output.put(static_cast<std::uint8_t>(input.get()));
}

void read_block_type(ByteInput& input, ByteOutput& output) {
  int type = input.get();
  if (type != kSoundDataBlock) common::fatal_error(kNotSoundData);
  output.put(static_cast<std::uint8_t>(type));
}

BlockHead read_block_head(ByteInput& input) {
  BlockHead head;
  for (int shift = 0; shift < 24; shift += 8) {
    int byte = input.get();
    if (byte == kEndOfInput) break;
    head.length |= byte << shift;
  }
  head.rate_byte = input.get();
  head.pack_byte = input.get();
  return head;
}

void write_block_head(ByteOutput& output, std::int32_t new_length, int rate_byte, int pack_byte) {
  for (int shift = 0; shift < 24; shift += 8) {
    output.put(static_cast<std::uint8_t>(new_length >> shift));
  }
  output.put(static_cast<std::uint8_t>(rate_byte));
  output.put(static_cast<std::uint8_t>(pack_byte));
}

void write_terminator(ByteOutput& output) {
  output.put(kTerminatorBlock);
}

}  // namespace voice
