// Interleaved PCM sample frames read as mono samples.
//
// ENPAKT takes sound in several forms beside 8-bit mono .VOC blocks: 8-bit
// stereo (extended blocks), 8- and 16-bit mono or stereo (new-format
// blocks), and WAV files of 8-, 16- and 24-bit integers or 32-bit floats.
// Each is read here as one stream of mono samples in [-1, 1): the channels
// of a frame are averaged. 8-bit samples are unsigned, wider ones signed,
// all little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace voice {

// Bytes of a sound, in order, from wherever they are held (blocks of a .VOC
// file, the data chunk of a WAV file).
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The next bytes at hand; empty once the sound has ended.
  virtual std::span<const std::uint8_t> peek() = 0;
  virtual void take(std::size_t count) = 0;
};

// Mono samples in [-1, 1), in chunks.
class MonoSource {
 public:
  virtual ~MonoSource() = default;
  // Up to `most` samples into `samples`; 0 once the sound has ended.
  virtual std::size_t read(float* samples, std::size_t most) = 0;
};

struct PcmFormat {
  int bits = 8;           // 8, 16, 24 or 32
  bool floating = false;  // 32-bit IEEE floats
  int channels = 1;
  int frame_bytes() const { return bits / 8 * channels; }
};

class PcmReader : public MonoSource {
 public:
  PcmReader(ByteSource& bytes, PcmFormat format) : bytes_(bytes), format_(format) {}
  std::size_t read(float* samples, std::size_t most) override;

  // After the end: the bytes of an incomplete frame the sound ended in.
  int partial_frame_bytes() const { return held_; }

 private:
  // The mono values of `frames` whole frames at `bytes`.
  void frame_values_of(const std::uint8_t* bytes, std::size_t frames, float* values) const;

  ByteSource& bytes_;
  PcmFormat format_;
  std::uint8_t frame_[64] = {};  // a frame split between two chunks of bytes
  int held_ = 0;
};

}  // namespace voice
