// The closed-loop search written one offer and one exchange at a time: what
// runs where neither vector kernel does. Tuned like the others (a sorting
// network, no branch on the data) and proven against the same reference.
#include "voice/closed_loop_search.h"

namespace voice {

namespace {

template <class Targets>
std::size_t search_plain_for(ClosedLoopSearch& search, Targets targets, std::size_t count,
                             std::uint8_t* bytes) {
  using S = ClosedLoopSearch;
  static_assert(S::kSurvivors == 4 && S::kCandidates == 2, "the selection below is for 8 offers");
  constexpr int kOffers = S::kSurvivors * S::kCandidates;
  ClosedLoopSearch live = search;
  std::size_t written = 0;

  for (std::size_t i = 0; i < count; ++i) {
    const int wanted = targets.wanted(i);
    const int target = targets.aim(i);
    std::uint32_t offer_state[kOffers];
    std::uint64_t offer_history[kOffers];
    // An offer's place in the order of offers: its cost above, its number
    // below, so that equal costs keep the earlier offer first and no two
    // keys are equal.
    std::uint32_t key[kOffers];

#pragma GCC unroll 4
    for (int s = 0; s < S::kSurvivors; ++s) {
      const std::uint32_t from = live.state[s];
      const unsigned row = row_of(from);
      const int predictor = predictor_of(from);
      // About the quantiser's magnitude, the one whose rebuilt difference is
      // nearest the remainder: the two codes of the remainder's sign from
      // it up (from 6 at the top) make up for the estimate.
      const int difference = target - predictor;
      const int negative = difference >> 31;
      const int remainder = (difference ^ negative) - negative;
      const int estimate = (remainder * kQuarterSteps.per_unit[row / 16]) >> 16;
      const int magnitude = estimate < 6 ? estimate : 6;
#pragma GCC unroll 2
      for (int k = 0; k < S::kCandidates; ++k) {
        const int n = s * S::kCandidates + k;
        const unsigned code =
            static_cast<unsigned>(negative & 8) | static_cast<unsigned>(magnitude + k);
        int next = predictor + kDecoderSteps.difference[row + code];
        next = next < -2048 ? -2048 : next;
        next = next > 2047 ? 2047 : next;
        const int error = (next >> Targets::kShift) - wanted;
        const auto cost = static_cast<std::uint32_t>(live.cost[s] + error * error);
        key[n] = cost << 3 | static_cast<unsigned>(n);
        offer_state[n] = state_key(next, kDecoderSteps.next_row[row + code]);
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
    for (int j = 0; j < S::kSurvivors; ++j) {
      const unsigned n = key[j] & 7;
      live.state[j] = offer_state[n];
      live.history[j] = offer_history[n];
      const std::int32_t cost = static_cast<std::int32_t>(key[j] >> 3) - best_cost;
      live.cost[j] = cost < S::kDeadCost ? cost : S::kDeadCost;
    }
    for (int j = 1; j < S::kSurvivors; ++j) {
      for (int earlier = 0; earlier < j; ++earlier) {
        if (live.state[j] == live.state[earlier]) live.cost[j] = S::kDeadCost;
      }
    }

    if (++live.codes_held < S::kHistoryCodes) continue;
    // The older half of the codes held becomes final: survivors that do
    // not continue it are left to lose.
    const std::uint64_t final_codes = live.history[0] >> S::kFinalShift;
    for (int s = 0; s < S::kSurvivors; ++s) {
      if (live.history[s] >> S::kFinalShift != final_codes) live.cost[s] = S::kDeadCost;
      live.history[s] &= S::kYounger;
    }
    live.codes_held -= S::kFinalCodes;
    written += write_final_codes(final_codes, bytes + written);
  }
  search = live;
  return written;
}

}  // namespace

std::size_t search_plain(ClosedLoopSearch& search, const std::uint8_t* samples, std::size_t count,
                         std::uint8_t* bytes) {
  return search_plain_for(search, EightBitTargets{samples}, count, bytes);
}

std::size_t search_plain_full(ClosedLoopSearch& search, const std::int16_t* targets,
                              std::size_t count, std::uint8_t* bytes) {
  return search_plain_for(search, FullTargets{targets}, count, bytes);
}

}  // namespace voice
