// The closed-loop search's state and the kernels that advance it.
//
// One search (see ClosedLoopEncoder), written three ways: plainly in
// closed_loop_search.cpp (what runs off x86), in SSE2 lanes in
// closed_loop_search_sse2.cpp and in AVX2 lanes in
// closed_loop_search_avx2.cpp. Each kernel file is compiled with its own
// target flags; ClosedLoopEncoder chooses the kernel at run time, and a test
// proves that every kernel chooses the codes of a plainly written reference.
//
// What the kernels share is here, as data and as functions of internal
// linkage: a kernel file built for AVX2 must not hand the linker a copy of
// a function that other files call on processors without it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "voice/adpcm.h"
#include "voice/decoder_steps.h"

namespace voice {

struct ClosedLoopSearch {
  // Survivors kept, and codes tried per survivor and sample.
  static constexpr int kSurvivors = 4;
  static constexpr int kCandidates = 2;
  // A survivor's history holds 16 codes in 64 bits. Once it is full, the
  // older 8 of the best survivor's become final and are written (4 bytes):
  // a code is chosen at least 8 samples before it is written.
  static constexpr int kHistoryCodes = 16;
  static constexpr int kFinalCodes = 8;
  // The history bits that stay held when the older codes become final.
  static constexpr int kFinalShift = 4 * (kHistoryCodes - kFinalCodes);
  static constexpr std::uint64_t kYounger = (std::uint64_t{1} << kFinalShift) - 1;

  // The cost of a survivor that must not be continued: far above any path's,
  // and still far from overflow after a sample's error is added.
  static constexpr std::int32_t kDeadCost = 1 << 28;

  // The survivors, in no order. A decoder state is one key: the predictor
  // (offset to be positive) above the row (16 * step index).
  std::uint32_t state[kSurvivors];
  std::int32_t cost[kSurvivors];
  std::uint64_t history[kSurvivors];  // the latest codes, newest in the low nibble
  int codes_held;                     // chosen codes not yet written (fewer than kHistoryCodes)
};

// At the start one survivor, at the decoder's start state (predictor 0,
// offset, and step index 0); the others lose to any path.
inline constexpr ClosedLoopSearch kSearchStart = {
    {2048u << 16, 0, 0, 0},
    {0, ClosedLoopSearch::kDeadCost, ClosedLoopSearch::kDeadCost, ClosedLoopSearch::kDeadCost},
    {0, 0, 0, 0},
    0};

// What the search aims at for each sample, in one of two forms. Each kernel
// is a template over them; they have internal linkage, as the kernels'
// other shared parts.
namespace {

// 8-bit samples: the error is that of DEPAKT's 8-bit sample (the predictor
// / 16) against the sample, and the quantiser aims at the middle of the
// predictors that give it.
struct EightBitTargets {
  const std::uint8_t* samples;
  static constexpr int kShift = 4;
  int wanted(std::size_t i) const { return samples[i] - 128; }
  int aim(std::size_t i) const { return 16 * wanted(i) + 8; }
};

// Sound of more than 8 bits, as values on the predictor's 12-bit scale
// (-2048..2047): the error is the predictor's own against the value, so the
// codes follow the source's full precision, not an 8-bit copy of it.
struct FullTargets {
  const std::int16_t* values;
  static constexpr int kShift = 0;
  int wanted(std::size_t i) const { return values[i]; }
  int aim(std::size_t i) const { return values[i]; }
};

}  // namespace

// Each kernel codes `count` samples in order, each the target of the next
// code, writes the codes that become final two a byte into `bytes` (room
// for count / 2 + 1 bytes) and gives the number of bytes written; the _full
// forms take values on the 12-bit scale (FullTargets).
std::size_t search_plain(ClosedLoopSearch& search, const std::uint8_t* samples, std::size_t count,
                         std::uint8_t* bytes);
std::size_t search_sse2(ClosedLoopSearch& search, const std::uint8_t* samples, std::size_t count,
                        std::uint8_t* bytes);
std::size_t search_avx2(ClosedLoopSearch& search, const std::uint8_t* samples, std::size_t count,
                        std::uint8_t* bytes);
std::size_t search_plain_full(ClosedLoopSearch& search, const std::int16_t* targets,
                              std::size_t count, std::uint8_t* bytes);
std::size_t search_sse2_full(ClosedLoopSearch& search, const std::int16_t* targets,
                             std::size_t count, std::uint8_t* bytes);
std::size_t search_avx2_full(ClosedLoopSearch& search, const std::int16_t* targets,
                             std::size_t count, std::uint8_t* bytes);

// 2^16 * 4 / step by step index, with which the quantiser estimates the
// magnitude nearest a remainder: the rebuilt differences are about
// (2m + 1) * step / 8, so the magnitude is about remainder * 4 / step,
// rounded down.
struct QuarterSteps {
  std::int32_t per_unit[kStepCount];
};

constexpr QuarterSteps make_quarter_steps() {
  QuarterSteps steps{};
  for (int index = 0; index < kStepCount; ++index) {
    steps.per_unit[index] = (4 << 16) / kStepTable[index];
  }
  return steps;
}

inline constexpr QuarterSteps kQuarterSteps = make_quarter_steps();

// A decoder state as one key, and back.
static constexpr std::uint32_t state_key(int predictor, unsigned row) {
  return static_cast<std::uint32_t>(predictor + 2048) << 16 | row;
}
static constexpr int predictor_of(std::uint32_t state) {
  return static_cast<int>(state >> 16) - 2048;
}
static constexpr unsigned row_of(std::uint32_t state) {
  return state & 0xFFFF;
}

// DEPAKT's sample for a predictor, less the mid level: predictor / 16
// rounded toward minus infinity.
static constexpr int level_of(int predictor) {
  return predictor >> 4;
}

// Writes the kFinalCodes codes of `final_codes`, two a byte, the oldest
// first; gives the number of bytes written.
static constexpr std::size_t write_final_codes(std::uint64_t final_codes, std::uint8_t* bytes) {
  std::size_t written = 0;
  for (int k = ClosedLoopSearch::kFinalCodes / 2 - 1; k >= 0; --k) {
    bytes[written++] = static_cast<std::uint8_t>(final_codes >> (8 * k));
  }
  return written;
}

}  // namespace voice
