// Which kernel runs the search, and the end of a sound. The kernel files
// that a build compiles are named by the build (VOICE_SSE2_KERNEL,
// VOICE_AVX2_KERNEL), each with its own target flags; whether the processor
// can run one is asked here, in code built for every processor.
#include "voice/closed_loop_encoder.h"

#include <algorithm>

namespace voice {

namespace {

// The predictor after `code` from a decoder state.
int decoded_predictor(std::uint32_t state, unsigned code) {
  const int predictor = predictor_of(state) + kDecoderSteps.difference[row_of(state) + code];
  return std::clamp(predictor, -2048, 2047);
}

}  // namespace

bool ClosedLoopEncoder::can_run(Kernel kernel) {
  switch (kernel) {
    case Kernel::kPlain:
      return true;
    case Kernel::kSse2:
#if defined(VOICE_SSE2_KERNEL)
      return true;
#else
      return false;
#endif
    case Kernel::kAvx2:
#if defined(VOICE_AVX2_KERNEL)
      return __builtin_cpu_supports("avx2");
#else
      return false;
#endif
  }
  return false;
}

ClosedLoopEncoder::Kernel ClosedLoopEncoder::fastest_kernel() {
  static const Kernel fastest = can_run(Kernel::kAvx2)   ? Kernel::kAvx2
                                : can_run(Kernel::kSse2) ? Kernel::kSse2
                                                         : Kernel::kPlain;
  return fastest;
}

std::size_t ClosedLoopEncoder::encode(const std::uint8_t* samples, std::size_t count,
                                      std::uint8_t* bytes) {
  return encode(samples, count, bytes, fastest_kernel());
}

std::size_t ClosedLoopEncoder::encode(const std::uint8_t* samples, std::size_t count,
                                      std::uint8_t* bytes, Kernel kernel) {
  switch (kernel) {
#if defined(VOICE_AVX2_KERNEL)
    case Kernel::kAvx2:
      return search_avx2(search_, samples, count, bytes);
#endif
#if defined(VOICE_SSE2_KERNEL)
    case Kernel::kSse2:
      return search_sse2(search_, samples, count, bytes);
#endif
    default:
      return search_plain(search_, samples, count, bytes);
  }
}

std::size_t ClosedLoopEncoder::encode_full(const std::int16_t* targets, std::size_t count,
                                           std::uint8_t* bytes) {
  return encode_full(targets, count, bytes, fastest_kernel());
}

std::size_t ClosedLoopEncoder::encode_full(const std::int16_t* targets, std::size_t count,
                                           std::uint8_t* bytes, Kernel kernel) {
  switch (kernel) {
#if defined(VOICE_AVX2_KERNEL)
    case Kernel::kAvx2:
      return search_avx2_full(search_, targets, count, bytes);
#endif
#if defined(VOICE_SSE2_KERNEL)
    case Kernel::kSse2:
      return search_sse2_full(search_, targets, count, bytes);
#endif
    default:
      return search_plain_full(search_, targets, count, bytes);
  }
}

std::size_t ClosedLoopEncoder::finish(int last_sample, std::uint8_t* bytes) {
  return finish_with([&](int predictor) { return level_of(predictor) - (last_sample - 128); },
                     bytes);
}

std::size_t ClosedLoopEncoder::finish_full(int last_target, std::uint8_t* bytes) {
  return finish_with([&](int predictor) { return predictor - last_target; }, bytes);
}

template <class Error>
std::size_t ClosedLoopEncoder::finish_with(Error terminator_error, std::uint8_t* bytes) {
  // The terminator's code 0 decodes into the last sample: count its error.
  int best = 0;
  std::int32_t best_cost = 0;
  for (int s = 0; s < kSurvivors; ++s) {
    const int error = terminator_error(decoded_predictor(search_.state[s], 0));
    const std::int32_t cost = search_.cost[s] + error * error;
    if (s == 0 || cost < best_cost) {
      best = s;
      best_cost = cost;
    }
  }
  // The codes held, oldest first, two a byte; an odd last one with a low
  // nibble 0.
  std::size_t written = 0;
  for (int k = search_.codes_held - 1; k >= 0; k -= 2) {
    const std::uint64_t history = search_.history[best];
    const unsigned high = static_cast<unsigned>(history >> (4 * k)) & 15;
    const unsigned low = k > 0 ? static_cast<unsigned>(history >> (4 * (k - 1))) & 15 : 0;
    bytes[written++] = static_cast<std::uint8_t>(high << 4 | low);
  }
  *this = ClosedLoopEncoder();
  return written;
}

}  // namespace voice
