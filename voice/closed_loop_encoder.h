// ENPAKT's default encoder: chooses every code against the state DEPAKT's
// decoder will have, and searches a few codes ahead.
//
// DEPAKT takes the first code byte of a block as a reference byte and does
// not decode it, starts its decoder at predictor 0 and step index 0 with the
// second byte, writes the mid level 128 in the reference byte's place, and
// decodes its last sample from the high nibble of the byte after the block
// (ENPAKT's terminator, code 0). For samples x0 .. x(2K-1) ENPAKT so writes:
//
//   byte 0          the reference byte: x0 itself (DEPAKT writes 128 there,
//                   whatever it holds)
//   bytes 1..K-1    the codes of x1 .. x(2K-2), two a byte: the code in
//                   nibble n (counted from 0 over the block) is the one that
//                   brings DEPAKT's decoder to x(n-1)
//   terminator      code 0 for DEPAKT, which gives x(2K-1) what follows
//
// This encoder writes bytes 1..K-1 from x1 .. x(2K-2); finish() takes
// x(2K-1) to weigh the terminator's code in the last choice.
//
// The search keeps the few best code sequences so far (survivors), each with
// the decoder state it leads to and its summed squared error on the 8-bit
// samples DEPAKT will write. Each survivor is extended by the code a plain
// quantiser picks and the next larger one of the same sign; the best
// extensions with distinct decoder states survive. The older half of the
// best survivor's history becomes final once the history is full; survivors
// that disagree with it are dropped, so every survivor always continues the
// codes already written. Memory is constant.
#pragma once

#include <cstddef>
#include <cstdint>

#include "voice/adpcm.h"

namespace voice {

class ClosedLoopEncoder {
 public:
  // Survivors kept, and codes tried per survivor and sample.
  static constexpr int kSurvivors = 4;
  static constexpr int kCandidates = 2;
  // A survivor's history holds 16 codes in 64 bits. Once it is full, the
  // older 8 of the best survivor's become final and are written (4 bytes):
  // a code is chosen at least 8 samples before it is written.
  static constexpr int kHistoryCodes = 16;
  static constexpr int kFinalCodes = 8;

  // Codes `count` samples in order, each the target of the next code, and
  // packs the final codes two a byte, the earlier one high, into `bytes`,
  // which has room for count / 2 + 1 bytes. Gives the number of bytes
  // written. The first code is the high nibble of the first byte.
  std::size_t encode(const std::uint8_t* samples, std::size_t count, std::uint8_t* bytes);

  // The forms of the search, each choosing the same codes: the plain one,
  // written one offer and one exchange at a time (the form the others are
  // proven against, and the one that runs off x86), and kernels in SSE2
  // lanes (every x86-64 processor) and in AVX2 lanes (most since 2013).
  enum class Kernel { kPlain, kSse2, kAvx2 };

  // Whether this build and this processor can run `kernel`.
  static bool can_run(Kernel kernel);

  // The fastest kernel that can run; encode uses it.
  static Kernel fastest_kernel();

  // encode with the given kernel, which must be one that can run.
  std::size_t encode(const std::uint8_t* samples, std::size_t count, std::uint8_t* bytes,
                     Kernel kernel);

  // Writes the codes still held back, for a sound whose last sample is
  // `last_sample` (decoded from the terminator's code 0), and gives the
  // number of bytes written: at most kHistoryCodes / 2, or 0 before
  // any sample was coded. After an odd number of samples the last byte's low
  // nibble is 0.
  std::size_t finish(int last_sample, std::uint8_t* bytes);

 private:
  std::size_t encode_plain(const std::uint8_t* samples, std::size_t count, std::uint8_t* bytes);
  std::size_t encode_sse2(const std::uint8_t* samples, std::size_t count, std::uint8_t* bytes);
  std::size_t encode_avx2(const std::uint8_t* samples, std::size_t count, std::uint8_t* bytes);

  // The survivors, in no order. A decoder state is one key: the predictor
  // (offset to be positive) above the row (16 * step index).
  struct Survivors {
    std::uint32_t state[kSurvivors];
    std::int32_t cost[kSurvivors];
    std::uint64_t history[kSurvivors];  // the latest codes, newest in the low nibble
  };

  // The cost of a survivor that must not be continued: far above any path's,
  // and still far from overflow after a sample's error is added.
  static constexpr std::int32_t kDeadCost = 1 << 28;

  // At the start one survivor, at the decoder's start state (predictor 0,
  // offset, and step index 0); the others lose to any path.
  Survivors live_ = {{2048u << 16, 0, 0, 0}, {0, kDeadCost, kDeadCost, kDeadCost}, {0, 0, 0, 0}};
  int codes_held_ = 0;  // chosen codes not yet written (fewer than kHistoryCodes)
};

}  // namespace voice
