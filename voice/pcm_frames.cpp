/*
 * Turns interleaved integer or float samples into mono floats. PcmReader::read takes chunks from
 * its byte source and converts whole frames in place, while a frame that straddles chunks is first
 * gathered in frame_. The sample format is chosen once for a run of frames, so the inner loops are
 * compiled for one width. Bytes of an unfinished frame stay held between calls to read, and those
 * still held at the end are what partial_frame_bytes reports.
 */
#include "voice/pcm_frames.h"

#include <algorithm>
#include <cstring>

namespace voice {

namespace {

template <int kBits, bool kFloating>
float sample_value(const std::uint8_t* bytes) {
  switch (kBits) {
    case 8:
      // Unsigned bytes are centred on 128: 0 gives -1, 128 gives 0 and 255 gives 127/128.
      return static_cast<float>(bytes[0] - 128) * (1.0f / 128);
    case 16:
      return static_cast<float>(static_cast<std::int16_t>(bytes[0] | bytes[1] << 8)) *
             (1.0f / 32768);
    case 24: {
      // The three bytes go into the top of the word so that its sign bit is the sample's; the
      // shift back by 8 then extends it. FF FF FF becomes 0xFFFFFF00, which is -1 after the shift.
      const std::int32_t value = static_cast<std::int32_t>(
          static_cast<std::uint32_t>(bytes[0] << 8 | bytes[1] << 16 | bytes[2] << 24));
      return static_cast<float>(value >> 8) * (1.0f / 8388608);
    }
    default: {
      const std::uint32_t word = static_cast<std::uint32_t>(bytes[0]) | bytes[1] << 8 |
                                 bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
      if (kFloating) {
        float value;
        std::memcpy(&value, &word, sizeof value);
        // NaN reads as silence, so no comparison downstream meets it.
        return value == value ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
      }
      // A double holds any 32-bit integer exactly, so the value is rounded just once, on the way
      // to float.
      return static_cast<float>(static_cast<double>(static_cast<std::int32_t>(word)) *
                                (1.0 / 2147483648.0));
    }
  }
}

// The mono value of each of `frames` whole frames, the channels averaged.
template <int kBits, bool kFloating>
void frame_values(const std::uint8_t* bytes, std::size_t frames, int channels, float* values) {
  constexpr int kSampleBytes = kBits / 8;
  if (channels == 1) {
    for (std::size_t i = 0; i < frames; ++i) {
      values[i] = sample_value<kBits, kFloating>(bytes + i * kSampleBytes);
    }
    return;
  }
  const float scale = 1.0f / static_cast<float>(channels);
  for (std::size_t i = 0; i < frames; ++i) {
    const std::uint8_t* frame = bytes + i * kSampleBytes * static_cast<std::size_t>(channels);
    float sum = 0;
    for (int channel = 0; channel < channels; ++channel) {
      sum += sample_value<kBits, kFloating>(frame + channel * kSampleBytes);
    }
    values[i] = sum * scale;
  }
}

}  // namespace

void PcmReader::frame_values_of(const std::uint8_t* bytes, std::size_t frames,
                                float* values) const {
  const int channels = format_.channels;
  switch (format_.bits) {
    case 8:
      return frame_values<8, false>(bytes, frames, channels, values);
    case 16:
      return frame_values<16, false>(bytes, frames, channels, values);
    case 24:
      return frame_values<24, false>(bytes, frames, channels, values);
    default:
      if (format_.floating) return frame_values<32, true>(bytes, frames, channels, values);
      return frame_values<32, false>(bytes, frames, channels, values);
  }
}

std::size_t PcmReader::read(float* samples, std::size_t most) {
  const auto frame_bytes = static_cast<std::size_t>(format_.frame_bytes());
  std::size_t count = 0;
  while (count < most) {
    const std::span<const std::uint8_t> bytes = bytes_.peek();
    if (bytes.empty()) break;
    // A frame begun bytewise must also be finished bytewise, even when the next chunk is large, or
    // later frames would be read out of step. With 4-byte frames, a 10-byte chunk gives two frames
    // and leaves 2 bytes held.
    if (held_ > 0 || bytes.size() < frame_bytes) {
      // A frame split between chunks: gathered a byte at a time.
      frame_[held_++] = bytes[0];
      bytes_.take(1);
      if (static_cast<std::size_t>(held_) == frame_bytes) {
        frame_values_of(frame_, 1, samples + count++);
        held_ = 0;
      }
      continue;
    }
    // Both limits are at least 1 here, so the loop always advances, and `samples` is never
    // overrun.
    const std::size_t frames = std::min(bytes.size() / frame_bytes, most - count);
    frame_values_of(bytes.data(), frames, samples + count);
    count += frames;
    bytes_.take(frames * frame_bytes);
  }
  return count;
}

}  // namespace voice
