// The .VOC file shape that both voice tools read and write.
//
// The tools understand one shape only: a 26-byte header, then at once one
// sound data block, whose sample data they convert. All values are
// little-endian.
//
//   offset  size   field
//   0       26     header: copied unchanged, never interpreted
//   26      1      block type: 1 (sound data); anything else is refused
//   27      3      length L: bytes in the block after this field (rate byte,
//                  pack byte and sample data), unsigned 24-bit
//   30      1      rate byte: the block's sample-rate code, copied unchanged
//   31      1      pack byte: 0 = 8-bit unsigned PCM, one sample a byte;
//                  1 = 4-bit ADPCM, two codes a byte, high nibble first
//   32      L - 2  sample data
//   32+L-2  1      terminator block: the byte 0 (written, never looked for)
//
// Each tool copies the header, reads and checks the block head, writes a new
// head whose length counts exactly the bytes it then writes, converts the
// samples and closes with the terminator. Nothing after the first block's
// data reaches the output. Since the output is created before the input is
// read, a refusal here leaves 26 bytes (bad block type) or 27 bytes (bad pack
// byte or length) in the output.
#pragma once

#include <cstdint>

#include "voice/byte_stream.h"

namespace voice {

inline constexpr int kHeaderSize = 26;
inline constexpr int kBlockTypeOffset = 26;
inline constexpr int kBlockLengthOffset = 27;
inline constexpr int kRateByteOffset = 30;
inline constexpr int kPackByteOffset = 31;
inline constexpr int kSampleDataOffset = 32;

inline constexpr int kSoundDataBlock = 1;
inline constexpr int kPack8BitPcm = 0;
inline constexpr int kPack4BitAdpcm = 1;
inline constexpr std::uint8_t kTerminatorBlock = 0;

// The largest value the 3-byte length field holds.
inline constexpr std::int32_t kMaxBlockLength = 0xFFFFFF;

inline constexpr const char* kNotSoundData =
    "Please use RARUV to remove every field but voice data";

// The head of the input's first block, as read. The rate and pack bytes keep
// the value the byte read gave: 0..255, or kEndOfInput.
struct BlockHead {
  std::int32_t length = 0;
  int rate_byte = kEndOfInput;
  int pack_byte = kEndOfInput;
};

// Copies the 26 header bytes. A byte missing at the end of the input is
// written as 0xFF, the low 8 bits of the end-of-input value.
void copy_voice_header(ByteInput& input, ByteOutput& output);

// Reads the block type and writes it; anything but a sound data block
// (the end of the input included) is refused through fatal_error.
void read_block_type(ByteInput& input, ByteOutput& output);

// Reads the length, the rate byte and the pack byte. Length bytes missing at
// the end of the input count as 0.
BlockHead read_block_head(ByteInput& input);

// Writes the low three bytes of `new_length`, the rate byte and the pack byte.
void write_block_head(ByteOutput& output, std::int32_t new_length, int rate_byte, int pack_byte);

void write_terminator(ByteOutput& output);

}  // namespace voice
