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

#include "voice/closed_loop_search.h"

namespace voice {

class ClosedLoopEncoder {
 public:
  static constexpr int kSurvivors = ClosedLoopSearch::kSurvivors;
  static constexpr int kCandidates = ClosedLoopSearch::kCandidates;
  static constexpr int kHistoryCodes = ClosedLoopSearch::kHistoryCodes;
  static constexpr int kFinalCodes = ClosedLoopSearch::kFinalCodes;

  // Codes `count` samples in order, each the target of the next code, and
  // packs the final codes two a byte, the earlier one high, into `bytes`,
  // which has room for count / 2 + 1 bytes. Gives the number of bytes
  // written. The first code is the high nibble of the first byte.
  std::size_t encode(const std::uint8_t* samples, std::size_t count, std::uint8_t* bytes);

  // The forms of the search, each choosing the same codes: the plain one
  // (what runs off x86), and kernels in SSE2 lanes (every x86-64 processor)
  // and in AVX2 lanes (most since 2013), each in a file of its own
  // (closed_loop_search*.cpp).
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

  // The same for sound of more than 8 bits, as values on the predictor's
  // 12-bit scale (-2048..2047): the codes are chosen against the values
  // themselves, not against an 8-bit copy of them.
  std::size_t encode_full(const std::int16_t* targets, std::size_t count, std::uint8_t* bytes);
  std::size_t encode_full(const std::int16_t* targets, std::size_t count, std::uint8_t* bytes,
                          Kernel kernel);
  std::size_t finish_full(int last_target, std::uint8_t* bytes);

 private:
  // Writes the held codes of the best survivor, counting the terminator's
  // error as `terminator_error` gives it for a predictor.
  template <class Error>
  std::size_t finish_with(Error terminator_error, std::uint8_t* bytes);

  ClosedLoopSearch search_ = kSearchStart;
};

}  // namespace voice
