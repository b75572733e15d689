/*
 * Reads the head of a WAV file, hands out its sample data piece by piece, and writes the 44-byte
 * head of a mono PCM WAV file. read_wave_head expects the input just past the 12-byte RIFF/WAVE
 * start and leaves it at the first sample byte, where WaveData goes on. On output, write_wave_head
 * comes first and rewrite_wave_sizes puts the final data length into it. An unusable head ends in
 * fatal_error, while sample data that stops early only sets a flag.
 */
#include "voice/wave_file.h"

#include <algorithm>
#include <cstring>

#include "common/fatal_error.h"

namespace voice {

namespace {

constexpr int kCodingPcm = 1;
constexpr int kCodingFloat = 3;
constexpr int kCodingExtensible = 0xFFFE;
constexpr int kWaveHeadSize = 44;

// A little-endian value of `bytes` bytes; the input ending inside it
// refuses the file.
std::uint32_t read_word(ByteInput& input, int bytes) {
  std::uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) {
    const int byte = input.get();
    if (byte == kEndOfInput) common::fatal_error(kNotReadableWave);
    // Low byte first: 0x44 then 0xAC gives 0xAC44, 44100. The 32-bit value has room for four bytes
    // at most.
    value |= static_cast<std::uint32_t>(byte) << (8 * i);
  }
  return value;
}

// Loops because peek gives only the bytes at hand, which may be fewer than `count`.
void skip(ByteInput& input, std::uint64_t count) {
  while (count > 0) {
    const std::span<const std::uint8_t> bytes = input.peek();
    if (bytes.empty()) common::fatal_error(kNotReadableWave);
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count, bytes.size()));
    input.skip(n);
    count -= n;
  }
}

// Consumes the whole chunk body, pad byte included, so that the caller's next read falls on a
// chunk tag.
PcmFormat read_format_chunk(ByteInput& input, std::uint32_t size, double& rate_hz) {
  constexpr std::uint32_t kBasicSize = 16;
  constexpr std::uint32_t kExtensibleSize = 40;
  if (size < kBasicSize) common::fatal_error(kNotReadableWave);
  int coding = static_cast<int>(read_word(input, 2));
  PcmFormat format;
  format.channels = static_cast<int>(read_word(input, 2));
  rate_hz = read_word(input, 4);
  read_word(input, 4);  // bytes a second
  const std::uint32_t block_align = read_word(input, 2);
  format.bits = static_cast<int>(read_word(input, 2));
  std::uint32_t read = kBasicSize;
  // An extensible chunk shorter than 40 bytes keeps its 0xFFFE coding and is refused below as
  // unsupported.
  if (coding == kCodingExtensible && size >= kExtensibleSize) {
    read_word(input, 2);  // size of the extension
    read_word(input, 2);  // valid bits: the container's bits are what is read
    read_word(input, 4);  // channel mask: every channel is mixed down
    // The sub-format's first two bytes hold the real coding, which replaces 0xFFFE.
    coding = static_cast<int>(read_word(input, 2));
    skip(input, 14);  // the rest of the sub-format's GUID
    read = kExtensibleSize;
  }
  // Chunks are padded to an even length: a size of 18 skips 2 more bytes, a size of 19 skips 4.
  skip(input, size - read + (size & 1));
  format.floating = coding == kCodingFloat;
  const bool integer = coding == kCodingPcm && (format.bits == 8 || format.bits == 16 ||
                                                format.bits == 24 || format.bits == 32);
  const bool floating = format.floating && format.bits == 32;
  // The block align must equal the computed frame size, or samples would be read from the wrong
  // offsets.
  if ((!integer && !floating) || format.channels < 1 || format.channels > 8 || rate_hz < 1 ||
      block_align != static_cast<std::uint32_t>(format.frame_bytes())) {
    common::fatal_error(kUnsupportedWave);
  }
  return format;
}

void put_word(ByteOutput& output, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) output.put(static_cast<std::uint8_t>(value >> (8 * i)));
}

void put_tag(ByteOutput& output, const char* tag) {
  for (int i = 0; i < 4; ++i) output.put(static_cast<std::uint8_t>(tag[i]));
}

}  // namespace

WaveSound read_wave_head(ByteInput& input) {
  WaveSound sound;
  bool have_format = false;
  for (;;) {
    char tag[4];
    for (char& c : tag) {
      const int byte = input.get();
      if (byte == kEndOfInput) common::fatal_error(kNotReadableWave);
      c = static_cast<char>(byte);
    }
    const std::uint32_t size = read_word(input, 4);
    if (std::memcmp(tag, "fmt ", 4) == 0) {
      sound.format = read_format_chunk(input, size, sound.rate_hz);
      have_format = true;
    } else if (std::memcmp(tag, "data", 4) == 0) {
      if (!have_format) common::fatal_error(kNotReadableWave);
      // Taken as the chunk states it, without checking that the input holds that much.
      sound.data_bytes = size;
      return sound;
    } else {
      // Widened to 64 bits first: a size of 0xFFFFFFFF plus its pad byte would wrap to 0 in 32.
      skip(input, static_cast<std::uint64_t>(size) + (size & 1));
    }
  }
}

std::span<const std::uint8_t> WaveData::peek() {
  if (left_ <= 0) return {};
  const std::span<const std::uint8_t> bytes = input_.peek();
  if (bytes.empty()) {
    // Set only while bytes are still owed, so a caller can tell a cut file from a normal end.
    ended_early_ = true;
    return {};
  }
  return bytes.first(static_cast<std::size_t>(std::min<std::int64_t>(left_, bytes.size())));
}

// `count` must not exceed what the last peek gave, which is already capped at the data chunk's
// end.
void WaveData::take(std::size_t count) {
  input_.skip(count);
  left_ -= static_cast<std::int64_t>(count);
}

void write_wave_head(ByteOutput& output, std::int64_t rate_hz, int bits, std::uint32_t data_bytes) {
  const int frame_bytes = bits / 8;
  put_tag(output, "RIFF");
  // The RIFF size leaves out its own tag and size field: 1000 data bytes give 1036.
  put_word(output, data_bytes + kWaveHeadSize - 8, 4);
  put_tag(output, "WAVE");
  put_tag(output, "fmt ");
  put_word(output, 16, 4);
  put_word(output, kCodingPcm, 2);
  put_word(output, 1, 2);
  put_word(output, static_cast<std::uint32_t>(rate_hz), 4);
  put_word(output, static_cast<std::uint32_t>(rate_hz * frame_bytes), 4);
  put_word(output, static_cast<std::uint32_t>(frame_bytes), 2);
  put_word(output, static_cast<std::uint32_t>(bits), 2);
  put_tag(output, "data");
  put_word(output, data_bytes, 4);
}

void rewrite_wave_sizes(ByteOutput& output, std::uint32_t data_bytes) {
  auto word = [](std::uint32_t value) {
    return std::array<std::uint8_t, 4>{
        static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
        static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  };
  // Offsets 4 and 40 are where write_wave_head put the two sizes, so its head must begin the
  // output.
  output.overwrite(4, word(data_bytes + kWaveHeadSize - 8));
  output.overwrite(40, word(data_bytes));
}

// Fills all kHeaderSize bytes: the 19 characters of kVocSignature, then 7 fixed bytes.
HeaderBytes standard_voice_header() {
  return {'C', 'r', 'e', 'a', 't', 'i', 'v',  'e',  ' ',  'V',  'o',  'i',  'c',
          'e', ' ', 'F', 'i', 'l', 'e', 0x1A, 0x1A, 0x00, 0x0A, 0x01, 0x29, 0x11};
}

}  // namespace voice
