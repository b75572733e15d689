// The closed-loop search in the lanes of SSE2 registers, which every x86-64
// processor has. Built with -msse2.
#include <emmintrin.h>

#include <array>

#include "voice/closed_loop_search.h"

namespace voice {

namespace {

// A step index's step and the quantiser's factor 2^16 * 4 / step, side by
// side: one load gives both.
struct StepPair {
  std::uint16_t step;
  std::uint16_t quarter_steps_per_unit;
};

constexpr auto make_step_pairs() {
  std::array<StepPair, kStepCount> pairs{};
  for (int index = 0; index < kStepCount; ++index) {
    pairs[index] = {static_cast<std::uint16_t>(kStepTable[index]),
                    static_cast<std::uint16_t>(kQuarterSteps.per_unit[index])};
  }
  return pairs;
}

constexpr auto kStepPairs = make_step_pairs();

inline std::uint32_t step_pair(int index) {
  const StepPair pair = kStepPairs[index];
  return static_cast<std::uint32_t>(pair.quarter_steps_per_unit) << 16 | pair.step;
}

// Lane `lane` of four 32-bit lanes, in all four.
template <int lane>
inline __m128i broadcast(__m128i value) {
  return _mm_shuffle_epi32(value, lane * 0x55);
}

// Adds to each lane's rank the number of the four keys in `of` that are
// below the lane's own key; with both halves of the offers as `of`, a lane's
// rank is the number of keys below its own.
inline void count_lower(__m128i of, __m128i keys_low, __m128i keys_high, __m128i& rank_low,
                        __m128i& rank_high) {
  const __m128i key0 = broadcast<0>(of);
  const __m128i key1 = broadcast<1>(of);
  const __m128i key2 = broadcast<2>(of);
  const __m128i key3 = broadcast<3>(of);
  const __m128i low01 =
      _mm_add_epi32(_mm_cmpgt_epi32(keys_low, key0), _mm_cmpgt_epi32(keys_low, key1));
  const __m128i low23 =
      _mm_add_epi32(_mm_cmpgt_epi32(keys_low, key2), _mm_cmpgt_epi32(keys_low, key3));
  const __m128i high01 =
      _mm_add_epi32(_mm_cmpgt_epi32(keys_high, key0), _mm_cmpgt_epi32(keys_high, key1));
  const __m128i high23 =
      _mm_add_epi32(_mm_cmpgt_epi32(keys_high, key2), _mm_cmpgt_epi32(keys_high, key3));
  rank_low = _mm_sub_epi32(rank_low, _mm_add_epi32(low01, low23));
  rank_high = _mm_sub_epi32(rank_high, _mm_add_epi32(high01, high23));
}

// One survivor's lanes of the kernel: its decoder state, the code that led
// to it and the offer it came from in one 32-bit word, its step and factor
// in another, its cost in a third.
struct Chosen {
  __m128i word;  // predictor (16 bits), step index (8), code (4), offer (3)
  __m128i cost;
};

// Moves the offer `lane` of one half into the survivor lanes whose place
// is its rank (at most one lane: places 4..7 are no survivor's).
template <int lane>
inline void take_offer(__m128i rank, __m128i word, __m128i cost, Chosen& chosen) {
  const __m128i places = _mm_set_epi32(3, 2, 1, 0);
  const __m128i here = _mm_cmpeq_epi32(broadcast<lane>(rank), places);
  chosen.word = _mm_or_si128(chosen.word, _mm_and_si128(here, broadcast<lane>(word)));
  chosen.cost = _mm_or_si128(chosen.cost, _mm_and_si128(here, broadcast<lane>(cost)));
}

inline void take_half(__m128i rank, __m128i word, __m128i cost, Chosen& chosen) {
  take_offer<0>(rank, word, cost, chosen);
  take_offer<1>(rank, word, cost, chosen);
  take_offer<2>(rank, word, cost, chosen);
  take_offer<3>(rank, word, cost, chosen);
}

// `value` where `mask` is set, else `otherwise`.
inline __m128i select(__m128i mask, __m128i value, __m128i otherwise) {
  return _mm_or_si128(_mm_and_si128(mask, value), _mm_andnot_si128(mask, otherwise));
}

}  // namespace

// The same search as search_plain, without a branch on the data, eight
// offers a sample in the lanes of SSE2 registers (offer n = 2 * survivor +
// candidate): the quantiser, the rebuilt difference (step * (2m + 1) / 8 is
// one multiply and a shift), the clamp and the squared error in 16-bit
// lanes, costs and keys in 32-bit ones. No key is equal to another, so a
// key's place in the order is the number of keys below it: the offers with
// places 0..3 become the survivors in that order, each moved into its lane
// by a mask. Only the codes' history is kept outside the registers.
namespace {

template <class Targets>
std::size_t search_sse2_for(ClosedLoopSearch& search, Targets targets, std::size_t count,
                            std::uint8_t* bytes) {
  using S = ClosedLoopSearch;
  std::uint64_t history[S::kSurvivors];
  std::uint32_t words[S::kSurvivors];
  std::uint32_t pairs[S::kSurvivors];
  for (int s = 0; s < S::kSurvivors; ++s) {
    const int index = static_cast<int>(row_of(search.state[s]) / 16);
    words[s] = (static_cast<std::uint32_t>(predictor_of(search.state[s])) & 0xFFFF) |
               static_cast<std::uint32_t>(index) << 16;
    pairs[s] = step_pair(index);
    history[s] = search.history[s];
  }
  Chosen live;
  live.word = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words));
  __m128i pair = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs));
  live.cost = _mm_loadu_si128(reinterpret_cast<const __m128i*>(search.cost));
  int codes_held = search.codes_held;

  const __m128i candidate = _mm_set_epi16(1, 0, 1, 0, 1, 0, 1, 0);
  const __m128i offer_numbers =
      _mm_set_epi16(7 << 12, 6 << 12, 5 << 12, 4 << 12, 3 << 12, 2 << 12, 1 << 12, 0);
  // The offer numbers, with the sign bit that biases the keys for a signed
  // compare: the three low bits of cost << 3 are 0, so one exclusive or
  // puts both in.
  const __m128i offer_low =
      _mm_set_epi32(3 - 0x7FFFFFFF - 1, 2 - 0x7FFFFFFF - 1, 1 - 0x7FFFFFFF - 1, 0 - 0x7FFFFFFF - 1);
  const __m128i offer_high =
      _mm_set_epi32(7 - 0x7FFFFFFF - 1, 6 - 0x7FFFFFFF - 1, 5 - 0x7FFFFFFF - 1, 4 - 0x7FFFFFFF - 1);
  const __m128i dead = _mm_set1_epi32(S::kDeadCost);
  const __m128i state_bits = _mm_set1_epi32(0x00FFFFFF);
  const __m128i after_first = _mm_set_epi32(-1, -1, -1, 0);
  const __m128i after_second = _mm_set_epi32(-1, -1, 0, 0);
  const __m128i after_third = _mm_set_epi32(-1, 0, 0, 0);
  const __m128i zero = _mm_setzero_si128();
  std::size_t written = 0;

  for (std::size_t i = 0; i < count; ++i) {
    const int wanted = targets.wanted(i);
    const __m128i wanted_level = _mm_set1_epi16(static_cast<std::int16_t>(wanted));
    const __m128i target = _mm_set1_epi16(static_cast<std::int16_t>(targets.aim(i)));

    // Each survivor's state in its two lanes.
    const __m128i from = _mm_shufflehi_epi16(_mm_shufflelo_epi16(live.word, 0xA0), 0xA0);
    const __m128i from_index = _mm_and_si128(
        _mm_shufflehi_epi16(_mm_shufflelo_epi16(live.word, 0xF5), 0xF5), _mm_set1_epi16(0xFF));
    const __m128i step = _mm_shufflehi_epi16(_mm_shufflelo_epi16(pair, 0xA0), 0xA0);
    const __m128i per_unit = _mm_shufflehi_epi16(_mm_shufflelo_epi16(pair, 0xF5), 0xF5);

    // The quantiser's magnitude, and the next one up, of the remainder's sign.
    const __m128i difference = _mm_sub_epi16(target, from);
    const __m128i negative = _mm_srai_epi16(difference, 15);
    const __m128i remainder = _mm_sub_epi16(_mm_xor_si128(difference, negative), negative);
    const __m128i estimate = _mm_mulhi_epu16(remainder, per_unit);
    const __m128i magnitude = _mm_add_epi16(_mm_min_epi16(estimate, _mm_set1_epi16(6)), candidate);
    const __m128i code = _mm_or_si128(_mm_and_si128(negative, _mm_set1_epi16(8)), magnitude);

    // The index change: -1 below magnitude 4, else 2m - 6.
    const __m128i grows = _mm_cmpgt_epi16(magnitude, _mm_set1_epi16(3));
    const __m128i change = _mm_sub_epi16(
        _mm_and_si128(_mm_sub_epi16(_mm_add_epi16(magnitude, magnitude), _mm_set1_epi16(5)), grows),
        _mm_set1_epi16(1));
    __m128i next_index = _mm_add_epi16(from_index, change);
    next_index = _mm_min_epi16(_mm_max_epi16(next_index, zero), _mm_set1_epi16(kMaxStepIndex));
    // What the decoder makes of each code.
    const __m128i odd = _mm_add_epi16(_mm_add_epi16(magnitude, magnitude), _mm_set1_epi16(1));
    __m128i rebuilt = _mm_srli_epi16(_mm_mullo_epi16(step, odd), 3);
    rebuilt = _mm_sub_epi16(_mm_xor_si128(rebuilt, negative), negative);
    __m128i next = _mm_add_epi16(from, rebuilt);
    next = _mm_min_epi16(_mm_max_epi16(next, _mm_set1_epi16(-2048)), _mm_set1_epi16(2047));
    const __m128i error = _mm_sub_epi16(_mm_srai_epi16(next, Targets::kShift), wanted_level);

    // Costs and keys, as search_plain forms them, biased for a signed compare.
    const __m128i error_low = _mm_unpacklo_epi16(error, zero);
    const __m128i error_high = _mm_unpackhi_epi16(error, zero);
    const __m128i cost_low = _mm_add_epi32(_mm_unpacklo_epi32(live.cost, live.cost),
                                           _mm_madd_epi16(error_low, error_low));
    const __m128i cost_high = _mm_add_epi32(_mm_unpackhi_epi32(live.cost, live.cost),
                                            _mm_madd_epi16(error_high, error_high));
    const __m128i key_low = _mm_xor_si128(_mm_slli_epi32(cost_low, 3), offer_low);
    const __m128i key_high = _mm_xor_si128(_mm_slli_epi32(cost_high, 3), offer_high);
    __m128i rank_low = zero;
    __m128i rank_high = zero;
    count_lower(key_low, key_low, key_high, rank_low, rank_high);
    count_lower(key_high, key_low, key_high, rank_low, rank_high);

    // The survivors, in the order of their keys.
    const __m128i tag =
        _mm_or_si128(_mm_or_si128(next_index, _mm_slli_epi16(code, 8)), offer_numbers);
    Chosen chosen = {zero, zero};
    take_half(rank_low, _mm_unpacklo_epi16(next, tag), cost_low, chosen);
    take_half(rank_high, _mm_unpackhi_epi16(next, tag), cost_high, chosen);
    // Costs relative to the best, at most kDeadCost; a later copy of a
    // decoder state is left to lose.
    __m128i cost = _mm_sub_epi32(chosen.cost, broadcast<0>(chosen.cost));
    cost = select(_mm_cmpgt_epi32(cost, dead), dead, cost);
    const __m128i state = _mm_and_si128(chosen.word, state_bits);
    const __m128i copy = _mm_or_si128(
        _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi32(state, _mm_slli_si128(state, 4)), after_first),
                     _mm_and_si128(_mm_cmpeq_epi32(state, _mm_slli_si128(state, 8)), after_second)),
        _mm_and_si128(_mm_cmpeq_epi32(state, _mm_slli_si128(state, 12)), after_third));
    live.word = chosen.word;
    live.cost = select(copy, dead, cost);

    // The survivors' steps, and the codes' history.
    alignas(16) std::uint32_t word[S::kSurvivors];
    _mm_store_si128(reinterpret_cast<__m128i*>(word), chosen.word);
    pair = _mm_set_epi32(static_cast<int>(step_pair(word[3] >> 16 & 0xFF)),
                         static_cast<int>(step_pair(word[2] >> 16 & 0xFF)),
                         static_cast<int>(step_pair(word[1] >> 16 & 0xFF)),
                         static_cast<int>(step_pair(word[0] >> 16 & 0xFF)));
    std::uint64_t chosen_history[S::kSurvivors];
#pragma GCC unroll 4
    for (int j = 0; j < S::kSurvivors; ++j) {
      chosen_history[j] = history[word[j] >> 29] << 4 | (word[j] >> 24 & 15);
    }
#pragma GCC unroll 4
    for (int j = 0; j < S::kSurvivors; ++j) history[j] = chosen_history[j];

    if (++codes_held < S::kHistoryCodes) continue;
    // The older half of the codes held becomes final: survivors that do
    // not continue it are left to lose.
    const std::uint64_t final_codes = history[0] >> S::kFinalShift;
    int other[S::kSurvivors];
    for (int s = 0; s < S::kSurvivors; ++s) {
      other[s] = history[s] >> S::kFinalShift != final_codes ? -1 : 0;
      history[s] &= S::kYounger;
    }
    live.cost = select(_mm_set_epi32(other[3], other[2], other[1], other[0]), dead, live.cost);
    codes_held -= S::kFinalCodes;
    written += write_final_codes(final_codes, bytes + written);
  }

  search.codes_held = codes_held;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(words), live.word);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(search.cost), live.cost);
  for (int s = 0; s < S::kSurvivors; ++s) {
    const int predictor = static_cast<std::int16_t>(words[s] & 0xFFFF);
    search.state[s] = state_key(predictor, 16 * (words[s] >> 16 & 0xFF));
    search.history[s] = history[s];
  }
  return written;
}

}  // namespace

std::size_t search_sse2(ClosedLoopSearch& search, const std::uint8_t* samples, std::size_t count,
                        std::uint8_t* bytes) {
  return search_sse2_for(search, EightBitTargets{samples}, count, bytes);
}

std::size_t search_sse2_full(ClosedLoopSearch& search, const std::int16_t* targets,
                             std::size_t count, std::uint8_t* bytes) {
  return search_sse2_for(search, FullTargets{targets}, count, bytes);
}

}  // namespace voice
