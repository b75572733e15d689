#include "voice/closed_loop_encoder.h"

#include <algorithm>

namespace voice {

namespace {

constexpr int kStepCount = static_cast<int>(kStepTable.size());

// What DEPAKT's decoder does with each code at each step index, by row +
// code (row = 16 * step index), and 2^16 * 4 / step, with which the
// quantiser estimates the magnitude nearest a remainder: the rebuilt
// differences are about (2m + 1) * step / 8, so the magnitude is about
// remainder * 4 / step, rounded down.
struct DecoderSteps {
  std::int16_t difference[kStepCount * 16];
  std::uint16_t next_row[kStepCount * 16];
  std::int32_t quarter_steps_per_unit[kStepCount];
};

constexpr DecoderSteps make_decoder_steps() {
  DecoderSteps steps{};
  for (int index = 0; index < kStepCount; ++index) {
    for (unsigned code = 0; code < 16; ++code) {
      steps.difference[16 * index + code] =
          static_cast<std::int16_t>(decoded_difference(kStepTable[index], code));
      steps.next_row[16 * index + code] =
          static_cast<std::uint16_t>(16 * next_step_index(index, kCodeIndexTable[code]));
    }
    steps.quarter_steps_per_unit[index] = (4 << 16) / kStepTable[index];
  }
  return steps;
}

constexpr DecoderSteps kSteps = make_decoder_steps();

// A decoder state as one key, and back.
constexpr std::uint32_t state_key(int predictor, unsigned row) {
  return static_cast<std::uint32_t>(predictor + 2048) << 16 | row;
}
constexpr int predictor_of(std::uint32_t state) {
  return static_cast<int>(state >> 16) - 2048;
}
constexpr unsigned row_of(std::uint32_t state) {
  return state & 0xFFFF;
}

// The predictor after `code`, and DEPAKT's sample for it less the mid level:
// predictor / 16 rounded toward minus infinity.
inline int decoded_predictor(std::uint32_t state, unsigned code) {
  const int predictor = predictor_of(state) + kSteps.difference[row_of(state) + code];
  return std::clamp(predictor, -2048, 2047);
}
constexpr int level_of(int predictor) {
  return predictor >> 4;
}

}  // namespace

std::size_t ClosedLoopEncoder::encode(const std::uint8_t* samples, std::size_t count,
                                      std::uint8_t* bytes) {
  static_assert(kSurvivors == 4 && kCandidates == 2, "the selection below is for 8 offers");
  constexpr int kOffers = kSurvivors * kCandidates;
  constexpr int kFinalShift = 4 * (kHistoryCodes - kFinalCodes);
  constexpr std::uint64_t kYounger = (std::uint64_t{1} << kFinalShift) - 1;
  Survivors live = live_;
  std::size_t written = 0;

  for (std::size_t i = 0; i < count; ++i) {
    const int wanted = samples[i] - 128;  // the sample as a level around 0
    const int target = 16 * wanted + 8;   // the middle of the predictors giving it
    std::uint32_t offer_state[kOffers];
    std::uint64_t offer_history[kOffers];
    // An offer's place in the order of offers: its cost above, its number
    // below, so that equal costs keep the earlier offer first and no two
    // keys are equal.
    std::uint32_t key[kOffers];

#pragma GCC unroll 4
    for (int s = 0; s < kSurvivors; ++s) {
      const std::uint32_t from = live.state[s];
      const unsigned row = row_of(from);
      const int predictor = predictor_of(from);
      // About the quantiser's magnitude, the one whose rebuilt difference is
      // nearest the remainder: the two codes of the remainder's sign from
      // it up (from 6 at the top) make up for the estimate.
      const int difference = target - predictor;
      const int negative = difference >> 31;
      const int remainder = (difference ^ negative) - negative;
      const int estimate = (remainder * kSteps.quarter_steps_per_unit[row / 16]) >> 16;
      const int magnitude = estimate < 6 ? estimate : 6;
#pragma GCC unroll 2
      for (int k = 0; k < kCandidates; ++k) {
        const int n = s * kCandidates + k;
        const unsigned code =
            static_cast<unsigned>(negative & 8) | static_cast<unsigned>(magnitude + k);
        int next = predictor + kSteps.difference[row + code];
        next = next < -2048 ? -2048 : next;
        next = next > 2047 ? 2047 : next;
        const int error = level_of(next) - wanted;
        const auto cost = static_cast<std::uint32_t>(live.cost[s] + error * error);
        key[n] = cost << 3 | static_cast<unsigned>(n);
        offer_state[n] = state_key(next, kSteps.next_row[row + code]);
        offer_history[n] = live.history[s] << 4 | code;
      }
    }

    // The kSurvivors lowest keys, in order, without a branch on the data: a
    // sorting network for eight keys, less its last exchange among the
    // higher four.
    constexpr std::uint8_t kExchanges[][2] = {{0, 2}, {1, 3}, {4, 6}, {5, 7}, {0, 4}, {1, 5},
                                              {2, 6}, {3, 7}, {0, 1}, {2, 3}, {4, 5}, {6, 7},
                                              {2, 4}, {3, 5}, {1, 4}, {3, 6}, {1, 2}, {3, 4}};
#pragma GCC unroll 18
    for (const auto& pair : kExchanges) {
      const std::uint32_t low = key[pair[0]] < key[pair[1]] ? key[pair[0]] : key[pair[1]];
      const std::uint32_t high = key[pair[0]] < key[pair[1]] ? key[pair[1]] : key[pair[0]];
      key[pair[0]] = low;
      key[pair[1]] = high;
    }

    // Costs relative to the best, so that they never grow without bound;
    // a later copy of a decoder state is worse, and is left to lose.
    const std::int32_t best_cost = static_cast<std::int32_t>(key[0] >> 3);
#pragma GCC unroll 4
    for (int j = 0; j < kSurvivors; ++j) {
      const unsigned n = key[j] & 7;
      live.state[j] = offer_state[n];
      live.history[j] = offer_history[n];
      const std::int32_t cost = static_cast<std::int32_t>(key[j] >> 3) - best_cost;
      live.cost[j] = cost < kDeadCost ? cost : kDeadCost;
    }
    for (int j = 1; j < kSurvivors; ++j) {
      for (int earlier = 0; earlier < j; ++earlier) {
        if (live.state[j] == live.state[earlier]) live.cost[j] = kDeadCost;
      }
    }

    if (++codes_held_ < kHistoryCodes) continue;
    // The older half of the codes held becomes final: survivors that do
    // not continue it are left to lose.
    const std::uint64_t final_codes = live.history[0] >> kFinalShift;
    for (int s = 0; s < kSurvivors; ++s) {
      if (live.history[s] >> kFinalShift != final_codes) live.cost[s] = kDeadCost;
      live.history[s] &= kYounger;
    }
    codes_held_ -= kFinalCodes;
    for (int k = kFinalCodes / 2 - 1; k >= 0; --k) {
      bytes[written++] = static_cast<std::uint8_t>(final_codes >> (8 * k));
    }
  }
  live_ = live;
  return written;
}

std::size_t ClosedLoopEncoder::finish(int last_sample, std::uint8_t* bytes) {
  // The terminator's code 0 decodes into the last sample: count its error.
  int best = 0;
  std::int32_t best_cost = 0;
  for (int s = 0; s < kSurvivors; ++s) {
    const int error = level_of(decoded_predictor(live_.state[s], 0)) - (last_sample - 128);
    const std::int32_t cost = live_.cost[s] + error * error;
    if (s == 0 || cost < best_cost) {
      best = s;
      best_cost = cost;
    }
  }
  // The codes held, oldest first, two a byte; an odd last one with a low
  // nibble 0.
  std::size_t written = 0;
  for (int k = codes_held_ - 1; k >= 0; k -= 2) {
    const std::uint64_t history = live_.history[best];
    const unsigned high = static_cast<unsigned>(history >> (4 * k)) & 15;
    const unsigned low = k > 0 ? static_cast<unsigned>(history >> (4 * (k - 1))) & 15 : 0;
    bytes[written++] = static_cast<std::uint8_t>(high << 4 | low);
  }
  *this = ClosedLoopEncoder();
  return written;
}

}  // namespace voice
