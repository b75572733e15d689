// RIFF/WAVE files: ENPAKT reads their sound, DEPAKT writes its samples as one.
//
// A WAV file is "RIFF", the size of the rest, "WAVE", then chunks (a 4-byte
// name, a 4-byte size, the contents padded to an even size). The "fmt "
// chunk gives the coding (1 integer PCM, 3 floats, 0xFFFE extensible, whose
// sub-format's first two bytes are 1 or 3 again), the channels, the rate
// and the bits a sample; the "data" chunk holds the frames. All values are
// little-endian; 8-bit samples are unsigned, wider ones signed.
#pragma once

#include <cstdint>

#include "voice/byte_stream.h"
#include "voice/pcm_frames.h"
#include "voice/voc_container.h"

namespace voice {

inline constexpr const char* kNotReadableWave =
    "Not a WAV file ENPAKT reads: it needs a \"fmt \" chunk before its \"data\" chunk";
inline constexpr const char* kUnsupportedWave =
    "The WAV file's sound is not 8-, 16- or 24-bit integer or 32-bit float PCM";

struct WaveSound {
  PcmFormat format;
  double rate_hz = 0;
  std::uint32_t data_bytes = 0;  // as the data chunk's size says
};

// Reads the chunks of a WAV file whose first 12 bytes ("RIFF", size,
// "WAVE") have been read, up to the contents of its data chunk. Refuses
// through fatal_error a file without a format chunk before its data, or with
// a coding other than the ones above.
WaveSound read_wave_head(ByteInput& input);

// The data chunk's bytes: at most `bytes`, fewer if the input ends first.
class WaveData : public ByteSource {
 public:
  WaveData(ByteInput& input, std::uint32_t bytes) : input_(input), left_(bytes) {}
  std::span<const std::uint8_t> peek() override;
  void take(std::size_t count) override;
  std::int64_t bytes_missing() const { return ended_early_ ? left_ : 0; }

 private:
  ByteInput& input_;
  std::int64_t left_;
  bool ended_early_ = false;
};

// The 44-byte head of a mono integer-PCM WAV file of `data_bytes` bytes.
void write_wave_head(ByteOutput& output, std::int64_t rate_hz, int bits, std::uint32_t data_bytes);

// Rewrites the two sizes of a head written by write_wave_head.
void rewrite_wave_sizes(ByteOutput& output, std::uint32_t data_bytes);

// The standard .VOC header (version 1.10, blocks from byte 26), for a file
// made from a WAV file.
HeaderBytes standard_voice_header();

}  // namespace voice
