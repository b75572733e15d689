#include "voice/pcm_frames.h"

#include <algorithm>
#include <cstring>

namespace voice {

namespace {

float sample_value(const std::uint8_t* bytes, const PcmFormat& format) {
  switch (format.bits) {
    case 8:
      return static_cast<float>(bytes[0] - 128) * (1.0f / 128);
    case 16:
      return static_cast<float>(static_cast<std::int16_t>(bytes[0] | bytes[1] << 8)) *
             (1.0f / 32768);
    case 24: {
      const std::int32_t value = static_cast<std::int32_t>(
          static_cast<std::uint32_t>(bytes[0] << 8 | bytes[1] << 16 | bytes[2] << 24));
      return static_cast<float>(value >> 8) * (1.0f / 8388608);
    }
    default: {
      const std::uint32_t word = static_cast<std::uint32_t>(bytes[0]) | bytes[1] << 8 |
                                 bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
      if (format.floating) {
        float value;
        std::memcpy(&value, &word, sizeof value);
        // NaN reads as silence, so no comparison downstream meets it.
        return value == value ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
      }
      return static_cast<float>(static_cast<double>(static_cast<std::int32_t>(word)) *
                                (1.0 / 2147483648.0));
    }
  }
}

}  // namespace

float PcmReader::frame_value(const std::uint8_t* frame) const {
  const int sample_bytes = format_.bits / 8;
  float sum = 0;
  for (int channel = 0; channel < format_.channels; ++channel) {
    sum += sample_value(frame + channel * sample_bytes, format_);
  }
  return format_.channels == 1 ? sum : sum / static_cast<float>(format_.channels);
}

std::size_t PcmReader::read(float* samples, std::size_t most) {
  const auto frame_bytes = static_cast<std::size_t>(format_.frame_bytes());
  std::size_t count = 0;
  while (count < most) {
    const std::span<const std::uint8_t> bytes = bytes_.peek();
    if (bytes.empty()) break;
    if (held_ > 0 || bytes.size() < frame_bytes) {
      // A frame split between chunks: gathered a byte at a time.
      frame_[held_++] = bytes[0];
      bytes_.take(1);
      if (static_cast<std::size_t>(held_) == frame_bytes) {
        samples[count++] = frame_value(frame_);
        held_ = 0;
      }
      continue;
    }
    const std::size_t frames = std::min(bytes.size() / frame_bytes, most - count);
    for (std::size_t i = 0; i < frames; ++i) {
      samples[count++] = frame_value(bytes.data() + i * frame_bytes);
    }
    bytes_.take(frames * frame_bytes);
  }
  return count;
}

}  // namespace voice
