// The closed-loop search in the lanes of AVX2 registers, for the processors
// that have them (most since 2013). Built with -mavx2, so nothing here may be
// called but through search_avx2, after the processor was asked.
#include <immintrin.h>

#include "voice/closed_loop_search.h"

namespace voice {

namespace {

// The step index's step and factor as the AVX2 kernel gathers them. A plain
// array: what runs here uses no function of the standard library's headers.
struct StepWords {
  std::int32_t word[kStepCount];
};

constexpr StepWords make_step_words() {
  StepWords words{};
  for (int index = 0; index < kStepCount; ++index) {
    words.word[index] =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(kQuarterSteps.per_unit[index]) << 16 |
                                  static_cast<std::uint32_t>(kStepTable[index]));
  }
  return words;
}

constexpr StepWords kStepWords = make_step_words();

// `lanes` where `place` is the survivor of the lane in `survivor_places`.
inline __m256i from_lane(__m256i survivor_places, __m256i place, __m256i lanes) {
  return _mm256_and_si256(_mm256_cmpeq_epi32(place, survivor_places), lanes);
}

}  // namespace

// The same search as search_plain in the eight 32-bit lanes of an AVX2
// register, one offer a lane (offer n = 2 * survivor + candidate); each
// survivor's state sits in both of its offers' lanes. A key's place is the
// number of keys below it, counted against the keys of its own half turned
// by one, two and three lanes and against the other half turned alike. The
// same turns of the places give every lane the offer whose place is the
// lane's survivor, and one permutation moves each quantity there. The next
// step sizes are gathered for every offer while the costs are formed.
namespace {

template <class Targets>
std::size_t search_avx2_for(ClosedLoopSearch& search, Targets targets, std::size_t count,
                            std::uint8_t* bytes) {
  using S = ClosedLoopSearch;
  alignas(32) std::int32_t lane_predictor[8];
  alignas(32) std::int32_t lane_index[8];
  alignas(32) std::int32_t lane_step[8];
  alignas(32) std::int32_t lane_cost[8];
  alignas(32) std::uint64_t history[S::kSurvivors];
  for (int n = 0; n < 8; ++n) {
    const int s = n / S::kCandidates;
    lane_predictor[n] = predictor_of(search.state[s]);
    lane_index[n] = static_cast<int>(row_of(search.state[s]) / 16);
    lane_step[n] = kStepWords.word[lane_index[n]];
    lane_cost[n] = search.cost[s];
  }
  for (int s = 0; s < S::kSurvivors; ++s) history[s] = search.history[s];
  // The codes of survivor s in 64-bit lane s.
  __m256i codes = _mm256_load_si256(reinterpret_cast<const __m256i*>(history));
  __m256i predictor = _mm256_load_si256(reinterpret_cast<const __m256i*>(lane_predictor));
  __m256i index = _mm256_load_si256(reinterpret_cast<const __m256i*>(lane_index));
  __m256i step_word = _mm256_load_si256(reinterpret_cast<const __m256i*>(lane_step));
  __m256i cost = _mm256_load_si256(reinterpret_cast<const __m256i*>(lane_cost));
  int codes_held = search.codes_held;

  const __m256i candidate = _mm256_setr_epi32(0, 1, 0, 1, 0, 1, 0, 1);
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i survivor_places = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
  // The lane numbers with the sign bit that biases the keys for a signed
  // compare (the three low bits of cost << 3 are 0).
  const __m256i biased_lanes = _mm256_xor_si256(lanes, _mm256_set1_epi32(-0x7FFFFFFF - 1));
  const __m256i dead = _mm256_set1_epi32(S::kDeadCost);
  const __m256i after_first = _mm256_setr_epi32(0, 0, -1, -1, -1, -1, -1, -1);
  const __m256i after_second = _mm256_setr_epi32(0, 0, 0, 0, -1, -1, -1, -1);
  const __m256i after_third = _mm256_setr_epi32(0, 0, 0, 0, 0, 0, -1, -1);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i odd_candidate = _mm256_setr_epi32(1, 3, 1, 3, 1, 3, 1, 3);
  const __m256i all_set = _mm256_set1_epi32(-1);
  const __m256i low_halves = _mm256_set1_epi64x(0xFFFFFFFF);
  const __m256i younger = _mm256_set1_epi64x(static_cast<long long>(S::kYounger));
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
    const int wanted = targets.wanted(i);
    const __m256i wanted_level = _mm256_set1_epi32(wanted);
    const __m256i target = _mm256_set1_epi32(targets.aim(i));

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
    const __m256i next_step_word = _mm256_i32gather_epi32(kStepWords.word, next_index, 4);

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
        _mm256_abs_epi32(_mm256_sub_epi32(_mm256_srai_epi32(next, Targets::kShift), wanted_level));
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

    if (++codes_held < S::kHistoryCodes) continue;
    // The older half of the codes held becomes final: survivors that do
    // not continue it are left to lose.
    const auto final_codes =
        static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm256_castsi256_si128(codes))) >>
        S::kFinalShift;
    const __m256i older = _mm256_srli_epi64(codes, S::kFinalShift);
    const __m256i other =
        _mm256_xor_si256(_mm256_cmpeq_epi64(older, _mm256_permute4x64_epi64(older, 0x00)), all_set);
    cost = _mm256_blendv_epi8(cost, dead, other);
    codes = _mm256_and_si256(codes, younger);
    codes_held -= S::kFinalCodes;
    written += write_final_codes(final_codes, bytes + written);
  }

  search.codes_held = codes_held;
  _mm256_store_si256(reinterpret_cast<__m256i*>(history), codes);
  _mm256_store_si256(reinterpret_cast<__m256i*>(lane_predictor), predictor);
  _mm256_store_si256(reinterpret_cast<__m256i*>(lane_index), index);
  _mm256_store_si256(reinterpret_cast<__m256i*>(lane_cost), cost);
  for (int s = 0; s < S::kSurvivors; ++s) {
    search.state[s] =
        state_key(lane_predictor[2 * s], static_cast<unsigned>(16 * lane_index[2 * s]));
    search.cost[s] = lane_cost[2 * s];
    search.history[s] = history[s];
  }
  return written;
}

}  // namespace

std::size_t search_avx2(ClosedLoopSearch& search, const std::uint8_t* samples, std::size_t count,
                        std::uint8_t* bytes) {
  return search_avx2_for(search, EightBitTargets{samples}, count, bytes);
}

std::size_t search_avx2_full(ClosedLoopSearch& search, const std::int16_t* targets,
                             std::size_t count, std::uint8_t* bytes) {
  return search_avx2_for(search, FullTargets{targets}, count, bytes);
}

}  // namespace voice
