#include "voice/closed_loop_encoder.h"

#include <algorithm>
#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__GNUC__) && defined(__x86_64__) && !defined(_WIN32)
// The AVX2 kernel is built with the compiler's per-function target and run
// when the processor has AVX2. Not on Windows, where the compilers do not
// keep 32-byte spills of the registers aligned on the stack.
#define VOICE_AVX2_KERNEL 1
#include <immintrin.h>
#endif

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

std::size_t ClosedLoopEncoder::encode_plain(const std::uint8_t* samples, std::size_t count,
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

#if defined(__SSE2__)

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
                    static_cast<std::uint16_t>(kSteps.quarter_steps_per_unit[index])};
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

// The same search as encode_plain, without a branch on the data, eight
// offers a sample in the lanes of SSE2 registers (offer n = 2 * survivor +
// candidate): the quantiser, the rebuilt difference (step * (2m + 1) / 8 is
// one multiply and a shift), the clamp and the squared error in 16-bit
// lanes, costs and keys in 32-bit ones. No key is equal to another, so a
// key's place in the order is the number of keys below it: the offers with
// places 0..3 become the survivors in that order, each moved into its lane
// by a mask. Only the codes' history is kept outside the registers.
std::size_t ClosedLoopEncoder::encode_sse2(const std::uint8_t* samples, std::size_t count,
                                           std::uint8_t* bytes) {
  constexpr int kFinalShift = 4 * (kHistoryCodes - kFinalCodes);
  constexpr std::uint64_t kYounger = (std::uint64_t{1} << kFinalShift) - 1;
  std::uint64_t history[kSurvivors];
  std::uint32_t words[kSurvivors];
  std::uint32_t pairs[kSurvivors];
  for (int s = 0; s < kSurvivors; ++s) {
    const int index = static_cast<int>(row_of(live_.state[s]) / 16);
    words[s] = (static_cast<std::uint32_t>(predictor_of(live_.state[s])) & 0xFFFF) |
               static_cast<std::uint32_t>(index) << 16;
    pairs[s] = step_pair(index);
    history[s] = live_.history[s];
  }
  Chosen live;
  live.word = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words));
  __m128i pair = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs));
  live.cost = _mm_loadu_si128(reinterpret_cast<const __m128i*>(live_.cost));
  int codes_held = codes_held_;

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
  const __m128i dead = _mm_set1_epi32(kDeadCost);
  const __m128i state_bits = _mm_set1_epi32(0x00FFFFFF);
  const __m128i after_first = _mm_set_epi32(-1, -1, -1, 0);
  const __m128i after_second = _mm_set_epi32(-1, -1, 0, 0);
  const __m128i after_third = _mm_set_epi32(-1, 0, 0, 0);
  const __m128i zero = _mm_setzero_si128();
  std::size_t written = 0;

  for (std::size_t i = 0; i < count; ++i) {
    const int wanted = samples[i] - 128;
    const __m128i wanted_level = _mm_set1_epi16(static_cast<std::int16_t>(wanted));
    const __m128i target = _mm_set1_epi16(static_cast<std::int16_t>(16 * wanted + 8));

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
    const __m128i error = _mm_sub_epi16(_mm_srai_epi16(next, 4), wanted_level);

    // Costs and keys, as encode_plain forms them, biased for a signed compare.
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
    alignas(16) std::uint32_t word[kSurvivors];
    _mm_store_si128(reinterpret_cast<__m128i*>(word), chosen.word);
    pair = _mm_set_epi32(static_cast<int>(step_pair(word[3] >> 16 & 0xFF)),
                         static_cast<int>(step_pair(word[2] >> 16 & 0xFF)),
                         static_cast<int>(step_pair(word[1] >> 16 & 0xFF)),
                         static_cast<int>(step_pair(word[0] >> 16 & 0xFF)));
    std::uint64_t chosen_history[kSurvivors];
#pragma GCC unroll 4
    for (int j = 0; j < kSurvivors; ++j) {
      chosen_history[j] = history[word[j] >> 29] << 4 | (word[j] >> 24 & 15);
    }
#pragma GCC unroll 4
    for (int j = 0; j < kSurvivors; ++j) history[j] = chosen_history[j];

    if (++codes_held < kHistoryCodes) continue;
    // The older half of the codes held becomes final: survivors that do
    // not continue it are left to lose.
    const std::uint64_t final_codes = history[0] >> kFinalShift;
    int other[kSurvivors];
    for (int s = 0; s < kSurvivors; ++s) {
      other[s] = history[s] >> kFinalShift != final_codes ? -1 : 0;
      history[s] &= kYounger;
    }
    live.cost = select(_mm_set_epi32(other[3], other[2], other[1], other[0]), dead, live.cost);
    codes_held -= kFinalCodes;
    for (int k = kFinalCodes / 2 - 1; k >= 0; --k) {
      bytes[written++] = static_cast<std::uint8_t>(final_codes >> (8 * k));
    }
  }

  codes_held_ = codes_held;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(words), live.word);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(live_.cost), live.cost);
  for (int s = 0; s < kSurvivors; ++s) {
    const int predictor = static_cast<std::int16_t>(words[s] & 0xFFFF);
    live_.state[s] = state_key(predictor, 16 * (words[s] >> 16 & 0xFF));
    live_.history[s] = history[s];
  }
  return written;
}

#endif

#if defined(VOICE_AVX2_KERNEL)

namespace {

// The step index's step and factor as the AVX2 kernel gathers them.
constexpr auto make_step_words() {
  std::array<std::int32_t, kStepCount> words{};
  for (int index = 0; index < kStepCount; ++index) {
    words[index] = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(kSteps.quarter_steps_per_unit[index]) << 16 |
        static_cast<std::uint32_t>(kStepTable[index]));
  }
  return words;
}

constexpr auto kStepWords = make_step_words();

// `lanes` where `place` is the survivor of the lane in `survivor_places`.
__attribute__((target("avx2"))) inline __m256i from_lane(__m256i survivor_places, __m256i place,
                                                         __m256i lanes) {
  return _mm256_and_si256(_mm256_cmpeq_epi32(place, survivor_places), lanes);
}

}  // namespace

// The same search as encode_plain in the eight 32-bit lanes of an AVX2
// register, one offer a lane (offer n = 2 * survivor + candidate); each
// survivor's state sits in both of its offers' lanes. A key's place is the
// number of keys below it, counted against the keys of its own half turned
// by one, two and three lanes and against the other half turned alike. The
// same turns of the places give every lane the offer whose place is the
// lane's survivor, and one permutation moves each quantity there. The next
// step sizes are gathered for every offer while the costs are formed.
__attribute__((target("avx2"))) std::size_t ClosedLoopEncoder::encode_avx2(
    const std::uint8_t* samples, std::size_t count, std::uint8_t* bytes) {
  constexpr int kFinalShift = 4 * (kHistoryCodes - kFinalCodes);
  constexpr std::uint64_t kYounger = (std::uint64_t{1} << kFinalShift) - 1;
  alignas(32) std::int32_t lane_predictor[8];
  alignas(32) std::int32_t lane_index[8];
  alignas(32) std::int32_t lane_step[8];
  alignas(32) std::int32_t lane_cost[8];
  alignas(32) std::uint64_t history[kSurvivors];
  for (int n = 0; n < 8; ++n) {
    const int s = n / kCandidates;
    lane_predictor[n] = predictor_of(live_.state[s]);
    lane_index[n] = static_cast<int>(row_of(live_.state[s]) / 16);
    lane_step[n] = kStepWords[lane_index[n]];
    lane_cost[n] = live_.cost[s];
  }
  for (int s = 0; s < kSurvivors; ++s) history[s] = live_.history[s];
  // The codes of survivor s in 64-bit lane s.
  __m256i codes = _mm256_load_si256(reinterpret_cast<const __m256i*>(history));
  __m256i predictor = _mm256_load_si256(reinterpret_cast<const __m256i*>(lane_predictor));
  __m256i index = _mm256_load_si256(reinterpret_cast<const __m256i*>(lane_index));
  __m256i step_word = _mm256_load_si256(reinterpret_cast<const __m256i*>(lane_step));
  __m256i cost = _mm256_load_si256(reinterpret_cast<const __m256i*>(lane_cost));
  int codes_held = codes_held_;

  const __m256i candidate = _mm256_setr_epi32(0, 1, 0, 1, 0, 1, 0, 1);
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i survivor_places = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
  // The lane numbers with the sign bit that biases the keys for a signed
  // compare (the three low bits of cost << 3 are 0).
  const __m256i biased_lanes = _mm256_xor_si256(lanes, _mm256_set1_epi32(-0x7FFFFFFF - 1));
  const __m256i dead = _mm256_set1_epi32(kDeadCost);
  const __m256i after_first = _mm256_setr_epi32(0, 0, -1, -1, -1, -1, -1, -1);
  const __m256i after_second = _mm256_setr_epi32(0, 0, 0, 0, -1, -1, -1, -1);
  const __m256i after_third = _mm256_setr_epi32(0, 0, 0, 0, 0, 0, -1, -1);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i odd_candidate = _mm256_setr_epi32(1, 3, 1, 3, 1, 3, 1, 3);
  const __m256i all_set = _mm256_set1_epi32(-1);
  const __m256i low_halves = _mm256_set1_epi64x(0xFFFFFFFF);
  const __m256i younger = _mm256_set1_epi64x(static_cast<long long>(kYounger));
  // The lane numbers turned as the places are below.
  const __m256i other_lanes = _mm256_permute2x128_si256(lanes, lanes, 0x01);
  const __m256i lanes1 = _mm256_shuffle_epi32(lanes, 0x39);
  const __m256i lanes2 = _mm256_shuffle_epi32(lanes, 0x4E);
  const __m256i lanes3 = _mm256_shuffle_epi32(lanes, 0x93);
  const __m256i other_lanes1 = _mm256_shuffle_epi32(other_lanes, 0x39);
  const __m256i other_lanes2 = _mm256_shuffle_epi32(other_lanes, 0x4E);
  const __m256i other_lanes3 = _mm256_shuffle_epi32(other_lanes, 0x93);
  std::size_t written = 0;

  for (std::size_t i = 0; i < count; ++i) {
    const int wanted = samples[i] - 128;
    const __m256i wanted_level = _mm256_set1_epi32(wanted);
    const __m256i target = _mm256_set1_epi32(16 * wanted + 8);

    // The quantiser's magnitude, and the next one up, of the remainder's
    // sign; the products are of 16-bit values in 32-bit lanes.
    const __m256i difference = _mm256_sub_epi32(target, predictor);
    const __m256i negative = _mm256_srai_epi32(difference, 31);
    const __m256i remainder = _mm256_abs_epi32(difference);
    const __m256i per_unit = _mm256_srli_epi32(step_word, 16);
    const __m256i step = _mm256_and_si256(step_word, _mm256_set1_epi32(0xFFFF));
    const __m256i estimate = _mm256_srli_epi32(_mm256_madd_epi16(remainder, per_unit), 16);
    const __m256i magnitude =
        _mm256_add_epi32(_mm256_min_epi32(estimate, _mm256_set1_epi32(6)), candidate);
    const __m256i code =
        _mm256_or_si256(_mm256_and_si256(negative, _mm256_set1_epi32(8)), magnitude);

    // The index change (-1 below magnitude 4, else 2m - 6) and the step there.
    const __m256i grows = _mm256_cmpgt_epi32(magnitude, _mm256_set1_epi32(3));
    const __m256i change = _mm256_sub_epi32(
        _mm256_and_si256(
            _mm256_sub_epi32(_mm256_add_epi32(magnitude, magnitude), _mm256_set1_epi32(5)), grows),
        _mm256_set1_epi32(1));
    const __m256i next_index = _mm256_min_epi32(
        _mm256_max_epi32(_mm256_add_epi32(index, change), zero), _mm256_set1_epi32(kMaxStepIndex));
    const __m256i next_step_word = _mm256_i32gather_epi32(kStepWords.data(), next_index, 4);

    // What the decoder makes of each code, and its cost and key.
    // 2m + 1 as 2 min(estimate, 6) + (2k + 1); the sign as that of the
    // difference made odd, so that a difference of 0 keeps its sign.
    const __m256i capped = _mm256_min_epi32(estimate, _mm256_set1_epi32(6));
    const __m256i odd = _mm256_add_epi32(_mm256_add_epi32(capped, capped), odd_candidate);
    const __m256i rebuilt = _mm256_sign_epi32(_mm256_srli_epi32(_mm256_madd_epi16(step, odd), 3),
                                              _mm256_or_si256(difference, one));
    const __m256i next = _mm256_min_epi32(
        _mm256_max_epi32(_mm256_add_epi32(predictor, rebuilt), _mm256_set1_epi32(-2048)),
        _mm256_set1_epi32(2047));
    const __m256i error =
        _mm256_abs_epi32(_mm256_sub_epi32(_mm256_srai_epi32(next, 4), wanted_level));
    const __m256i offer_cost = _mm256_add_epi32(cost, _mm256_madd_epi16(error, error));
    const __m256i key = _mm256_xor_si256(_mm256_slli_epi32(offer_cost, 3), biased_lanes);

    // Each key's place: the number of keys below it.
    const __m256i other_key = _mm256_permute2x128_si256(key, key, 0x01);
    const __m256i below = _mm256_add_epi32(
        _mm256_add_epi32(_mm256_add_epi32(_mm256_cmpgt_epi32(key, _mm256_shuffle_epi32(key, 0x39)),
                                          _mm256_cmpgt_epi32(key, _mm256_shuffle_epi32(key, 0x4E))),
                         _mm256_add_epi32(_mm256_cmpgt_epi32(key, _mm256_shuffle_epi32(key, 0x93)),
                                          _mm256_cmpgt_epi32(key, other_key))),
        _mm256_add_epi32(
            _mm256_add_epi32(_mm256_cmpgt_epi32(key, _mm256_shuffle_epi32(other_key, 0x39)),
                             _mm256_cmpgt_epi32(key, _mm256_shuffle_epi32(other_key, 0x4E))),
            _mm256_cmpgt_epi32(key, _mm256_shuffle_epi32(other_key, 0x93))));
    const __m256i place = _mm256_sub_epi32(zero, below);

    // For each lane, the offer whose place is the lane's survivor.
    const __m256i other_place = _mm256_permute2x128_si256(place, place, 0x01);
    const __m256i source = _mm256_or_si256(
        _mm256_or_si256(
            _mm256_or_si256(from_lane(survivor_places, place, lanes),
                            from_lane(survivor_places, _mm256_shuffle_epi32(place, 0x39), lanes1)),
            _mm256_or_si256(from_lane(survivor_places, _mm256_shuffle_epi32(place, 0x4E), lanes2),
                            from_lane(survivor_places, _mm256_shuffle_epi32(place, 0x93), lanes3))),
        _mm256_or_si256(
            _mm256_or_si256(
                from_lane(survivor_places, other_place, other_lanes),
                from_lane(survivor_places, _mm256_shuffle_epi32(other_place, 0x39), other_lanes1)),
            _mm256_or_si256(
                from_lane(survivor_places, _mm256_shuffle_epi32(other_place, 0x4E), other_lanes2),
                from_lane(survivor_places, _mm256_shuffle_epi32(other_place, 0x93),
                          other_lanes3))));

    predictor = _mm256_permutevar8x32_epi32(next, source);
    index = _mm256_permutevar8x32_epi32(next_index, source);
    step_word = _mm256_permutevar8x32_epi32(next_step_word, source);
    const __m256i chosen_cost = _mm256_permutevar8x32_epi32(offer_cost, source);
    // Costs relative to the best, at most kDeadCost; a later copy of a
    // decoder state is left to lose.
    const __m256i relative = _mm256_min_epu32(
        _mm256_sub_epi32(chosen_cost, _mm256_broadcastd_epi32(_mm256_castsi256_si128(chosen_cost))),
        dead);
    const __m256i state = _mm256_or_si256(_mm256_slli_epi32(predictor, 8), index);
    const __m256i copy = _mm256_or_si256(
        _mm256_or_si256(
            _mm256_and_si256(_mm256_cmpeq_epi32(state, _mm256_permute4x64_epi64(state, 0x90)),
                             after_first),
            _mm256_and_si256(_mm256_cmpeq_epi32(state, _mm256_permute4x64_epi64(state, 0x40)),
                             after_second)),
        _mm256_and_si256(_mm256_cmpeq_epi32(state, _mm256_permute4x64_epi64(state, 0x00)),
                         after_third));
    cost = _mm256_blendv_epi8(relative, dead, copy);

    // Each survivor's codes: its offer's survivor's, and the offer's code.
    // Survivor s's 64 bits are 32-bit lanes 2s and 2s + 1.
    const __m256i halves =
        _mm256_or_si256(_mm256_and_si256(source, _mm256_set1_epi32(-2)), candidate);
    codes =
        _mm256_or_si256(_mm256_slli_epi64(_mm256_permutevar8x32_epi32(codes, halves), 4),
                        _mm256_and_si256(_mm256_permutevar8x32_epi32(code, source), low_halves));

    if (++codes_held < kHistoryCodes) continue;
    // The older half of the codes held becomes final: survivors that do
    // not continue it are left to lose.
    const auto final_codes =
        static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm256_castsi256_si128(codes))) >> kFinalShift;
    const __m256i older = _mm256_srli_epi64(codes, kFinalShift);
    const __m256i other =
        _mm256_xor_si256(_mm256_cmpeq_epi64(older, _mm256_permute4x64_epi64(older, 0x00)), all_set);
    cost = _mm256_blendv_epi8(cost, dead, other);
    codes = _mm256_and_si256(codes, younger);
    codes_held -= kFinalCodes;
    for (int k = kFinalCodes / 2 - 1; k >= 0; --k) {
      bytes[written++] = static_cast<std::uint8_t>(final_codes >> (8 * k));
    }
  }

  codes_held_ = codes_held;
  _mm256_store_si256(reinterpret_cast<__m256i*>(history), codes);
  _mm256_store_si256(reinterpret_cast<__m256i*>(lane_predictor), predictor);
  _mm256_store_si256(reinterpret_cast<__m256i*>(lane_index), index);
  _mm256_store_si256(reinterpret_cast<__m256i*>(lane_cost), cost);
  for (int s = 0; s < kSurvivors; ++s) {
    live_.state[s] =
        state_key(lane_predictor[2 * s], static_cast<unsigned>(16 * lane_index[2 * s]));
    live_.cost[s] = lane_cost[2 * s];
    live_.history[s] = history[s];
  }
  return written;
}

#endif

bool ClosedLoopEncoder::can_run(Kernel kernel) {
  switch (kernel) {
    case Kernel::kPlain:
      return true;
    case Kernel::kSse2:
#if defined(__SSE2__)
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
      return encode_avx2(samples, count, bytes);
#endif
#if defined(__SSE2__)
    case Kernel::kSse2:
      return encode_sse2(samples, count, bytes);
#endif
    default:
      return encode_plain(samples, count, bytes);
  }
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
