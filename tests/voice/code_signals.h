// Code bytes of three kinds for the decoder tests, built with the one-sample
// coder so that every test compares the fast decoders with the plain one:
//
// - noise: uniformly random bytes; the step index hits 0 and 48 often;
// - speech-like: a voiced sound (harmonics of a 140 Hz pitch under a syllable
//   envelope, with near silence between syllables) through the open-loop
//   encoder;
// - closed loop: a voiced sound without pauses coded by choosing, at every
//   sample, the code whose decoded level comes nearest to it. Such codes keep
//   the step index away from its limits, so the effect of a long run on the
//   state seldom collapses to one constant (silence would: it walks the index
//   down to 0 from any start).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "voice/adpcm.h"

namespace voice_test {

enum class CodeKind { kNoise, kSpeechLike, kClosedLoop };

inline const char* name_of(CodeKind kind) {
  switch (kind) {
    case CodeKind::kNoise:
      return "noise";
    case CodeKind::kSpeechLike:
      return "speech-like";
    case CodeKind::kClosedLoop:
      return "closed-loop";
  }
  return "?";
}

inline constexpr CodeKind kCodeKinds[] = {CodeKind::kNoise, CodeKind::kSpeechLike,
                                          CodeKind::kClosedLoop};

// 8-bit unsigned samples of a speech-like sound at 8000 Hz: syllables of
// 250 ms, each followed by 150 ms of near silence unless `pauses` is false.
inline std::vector<std::uint8_t> speech_like_samples(std::size_t count, bool pauses = true) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> breath(-2.0, 2.0);
  std::vector<std::uint8_t> samples(count);
  for (std::size_t n = 0; n < count; ++n) {
    const double t = static_cast<double>(n) / 8000.0;
    const double in_syllable = std::fmod(t, 0.4);
    const double envelope = !pauses ? 0.6 + 0.4 * std::sin(2 * std::numbers::pi * t / 0.4)
                            : in_syllable < 0.25 ? std::sin(std::numbers::pi * in_syllable / 0.25)
                                                 : 0;
    double voice = 0;
    for (int harmonic = 1; harmonic <= 12; ++harmonic) {
      const double formant = harmonic * 140.0 < 1300.0 ? 1.0 : 0.3;
      voice += formant / harmonic * std::sin(2 * std::numbers::pi * 140.0 * harmonic * t);
    }
    const double level = 128 + 70 * envelope * voice / 2.5 + breath(random);
    samples[n] = static_cast<std::uint8_t>(std::lround(std::clamp(level, 0.0, 255.0)));
  }
  return samples;
}

inline std::uint8_t closed_loop_code(voice::AdpcmState& state, int target) {
  unsigned best = 0;
  int best_error = 1 << 30;
  for (unsigned code = 0; code < 16; ++code) {
    voice::AdpcmState trial = state;
    const int error = std::abs(voice::adpcm_decode(trial, code) - target);
    if (error < best_error) {
      best = code;
      best_error = error;
    }
  }
  voice::adpcm_decode(state, best);
  return static_cast<std::uint8_t>(best);
}

// `count` code bytes of the given kind.
inline std::vector<std::uint8_t> code_bytes(CodeKind kind, std::size_t count) {
  std::vector<std::uint8_t> codes(count);
  if (kind == CodeKind::kNoise) {
    std::mt19937 random(11);
    for (auto& code : codes) code = static_cast<std::uint8_t>(random());
    return codes;
  }
  const std::vector<std::uint8_t> samples =
      speech_like_samples(2 * count, kind == CodeKind::kSpeechLike);
  voice::AdpcmState state;
  for (std::size_t i = 0; i < count; ++i) {
    unsigned pair[2];
    for (int half = 0; half < 2; ++half) {
      const std::uint8_t sample = samples[2 * i + half];
      pair[half] = kind == CodeKind::kSpeechLike ? voice::adpcm_encode(state, 16 * sample)
                                                 : closed_loop_code(state, 16 * (sample - 128) + 8);
    }
    codes[i] = static_cast<std::uint8_t>(pair[0] << 4 | pair[1]);
  }
  return codes;
}

// The samples of the one-sample decoder, and the state it leaves.
struct Decoded {
  std::vector<std::uint8_t> samples;
  voice::AdpcmState state;
};

inline Decoded decode_one_by_one(const std::vector<std::uint8_t>& codes,
                                 voice::AdpcmState state = {}) {
  Decoded decoded{{}, state};
  decoded.samples.reserve(2 * codes.size());
  for (const std::uint8_t byte : codes) {
    for (const unsigned code : {unsigned{byte} >> 4, unsigned{byte} & 15u}) {
      decoded.samples.push_back(
          voice::sample_from_predictor(voice::adpcm_decode(decoded.state, code)));
    }
  }
  return decoded;
}

}  // namespace voice_test
