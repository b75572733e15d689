// The 4-bit ADPCM coding shared by both voice tools.
//
// A code is 4 bits: bit value 8 is the sign, bit values 4, 2 and 1 are the
// magnitude in units of step, step/2 and step/4. The step size comes from a
// 49-entry table; after every code the index into it moves by an amount that
// depends on the code's magnitude only, so an encoder and a decoder that start
// at the same index use the same step for every code.
//
// The decoder keeps a 12-bit predictor (-2048..2047) and rebuilds each
// difference as step * (2m + 1) / 8 in one truncating division. The encoder
// here is the open-loop one (ENPAKT --open-loop): it codes the
// difference from the previous input sample and never rebuilds what a
// decoder would make of its codes, so quantization errors add up in the
// decoded signal. ENPAKT's default codes come from ClosedLoopEncoder, which
// tracks the decoder instead.
//
// These are the one-sample forms, written as the coding is defined. The tools'
// sample loops run table-driven forms of the same steps (decoder_steps.h,
// pair_decoder.h, adpcm_runs.h).
#pragma once

#include <array>
#include <cstdint>

namespace voice {

// Step sizes by step index 0..48; each about 1.1 times the one before.
inline constexpr int kStepCount = 49;
inline constexpr std::array<std::int16_t, kStepCount> kStepTable = {
    16,  17,  19,  21,  23,  25,  28,  31,  34,  37,  41,   45,   50,   55,   60,  66,  73,
    80,  88,  97,  107, 118, 130, 143, 157, 173, 190, 209,  230,  253,  279,  307, 337, 371,
    408, 449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552};

inline constexpr int kMaxStepIndex = kStepCount - 1;

// Change of the step index after a code, by the code's magnitude (code & 7).
inline constexpr std::array<std::int16_t, 8> kIndexTable = {-1, -1, -1, -1, 2, 4, 6, 8};

// The decoder's form of the index table: indexed by the whole 4-bit code, the
// eight changes twice over, so the sign bit never alters the adjustment.
inline constexpr std::array<std::int16_t, 16> kCodeIndexTable = {-1, -1, -1, -1, 2, 4, 6, 8,
                                                                 -1, -1, -1, -1, 2, 4, 6, 8};

// The coder's running state. Each tool runs one coder over one block.
struct AdpcmState {
  // Decoder: the rebuilt 12-bit level. Encoder: the previous scaled input.
  std::int16_t predictor = 0;
  std::int16_t step_index = 0;
};

// Limits `value` to low..high without a branch: the coded sound decides which
// limit applies, and no predictor guesses that well.
constexpr int clamp_without_branch(int value, int low, int high) {
  const int below = value - low;
  value -= below & (below >> 31);  // value < low: value = low
  const int above = value - high;
  return value - (above & ~(above >> 31));  // value > high: value = high
}

constexpr int next_step_index(int step_index, int change) {
  return clamp_without_branch(step_index + change, 0, kMaxStepIndex);
}

// The rebuilt difference of a code at a step size: one truncating division of
// step * (2m + 1) by 8, negated when the sign bit is set.
constexpr int decoded_difference(int step, unsigned code) {
  const int size = step * (2 * static_cast<int>(code & 7) + 1) / 8;
  return code & 8 ? -size : size;
}

// Decodes one code (0..15), advancing the state; gives the new predictor.
// The difference uses the step from before the index moves.
inline int adpcm_decode(AdpcmState& state, unsigned code) {
  const int difference = decoded_difference(kStepTable[state.step_index], code);
  const int predictor = clamp_without_branch(state.predictor + difference, -2048, 2047);
  state.predictor = static_cast<std::int16_t>(predictor);
  state.step_index =
      static_cast<std::int16_t>(next_step_index(state.step_index, kCodeIndexTable[code]));
  return predictor;
}

// The 8-bit unsigned sample for a 12-bit predictor: predictor / 16 rounded
// toward minus infinity (an arithmetic shift), plus the mid level 128.
constexpr std::uint8_t sample_from_predictor(int predictor) {
  return static_cast<std::uint8_t>((predictor >> 4) + 128);
}

// Encodes one scaled sample (16 times an unsigned 8-bit sample, so 0..4080;
// -16 stands for a sample missing at the end of the input) into a code 0..15.
inline unsigned adpcm_encode(AdpcmState& state, int scaled_sample) {
  const int step = kStepTable[state.step_index];
  const int difference = scaled_sample - state.predictor;
  const int negative = difference >> 31;  // 0 or -1: the sign of the difference
  int remainder = (difference ^ negative) - negative;

  // Each test is remainder >= threshold on what the earlier tests left;
  // a failed test subtracts nothing. Quarter is taken from step.
  const int has_step = remainder >= step;
  remainder -= step & -has_step;
  const int half = step / 2;
  const int has_half = remainder >= half;
  remainder -= half & -has_half;
  const int quarter = step / 4;
  const int has_quarter = remainder >= quarter;

  const unsigned magnitude = static_cast<unsigned>(has_step << 2 | has_half << 1 | has_quarter);
  state.step_index =
      static_cast<std::int16_t>(next_step_index(state.step_index, kIndexTable[magnitude]));
  state.predictor = static_cast<std::int16_t>(scaled_sample);
  return (static_cast<unsigned>(negative) & 8u) | magnitude;
}

}  // namespace voice
