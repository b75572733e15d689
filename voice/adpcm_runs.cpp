#include "voice/adpcm_runs.h"

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace voice {

namespace {

// The remainders at which the encoder's magnitude goes up by one: the tests
// remainder >= step, then >= half, then >= quarter, each subtracting what it
// matched, give the magnitude m exactly when m of quarter, half,
// half + quarter, step, step + quarter, step + half and step + half + quarter
// are at most the remainder (half + quarter never exceeds step). The eighth
// value is above every remainder, so a vector compare of all eight lanes
// always finds a lane above.
struct alignas(16) Thresholds {
  std::int16_t at[8];
};

constexpr Thresholds thresholds_of(int index) {
  const std::int16_t step = kStepTable[index];
  const std::int16_t half = step / 2;
  const std::int16_t quarter = step / 4;
  return {{quarter, half, static_cast<std::int16_t>(half + quarter), step,
           static_cast<std::int16_t>(step + quarter), static_cast<std::int16_t>(step + half),
           static_cast<std::int16_t>(step + half + quarter), 0x7FFF}};
}

struct EncoderTable {
  Thresholds own[kStepCount];
  // The thresholds of the step index that follows each magnitude, fetched
  // with it so that the next compare need not wait for a second load.
  Thresholds following[kStepCount][8];
  std::uint8_t next_index[kStepCount][8];
};

constexpr EncoderTable make_encoder_table() {
  EncoderTable table{};
  for (int index = 0; index < kStepCount; ++index) {
    table.own[index] = thresholds_of(index);
    for (int magnitude = 0; magnitude < 8; ++magnitude) {
      const int next = next_step_index(index, kIndexTable[magnitude]);
      table.next_index[index][magnitude] = static_cast<std::uint8_t>(next);
      table.following[index][magnitude] = thresholds_of(next);
    }
  }
  return table;
}

constexpr EncoderTable kEncoderTable = make_encoder_table();

// The encoder's input: 16 times the unsigned sample byte, not recentred.
constexpr int scaled(std::uint8_t sample) {
  return 16 * sample;
}

}  // namespace

// Codes `count` sample pairs in file order, the earlier sample of each pair
// in the high nibble. `magnitude(remainder, index)` gives the magnitude of a
// remainder at the step index and moves the index on. Inlined into each
// encoder variant.
template <typename Magnitude>
inline void encode_pairs(const std::uint8_t* samples, std::size_t count, std::uint8_t* codes,
                         AdpcmState& state, Magnitude& magnitude) {
  int predictor = state.predictor;
  int index = state.step_index;
  auto encode = [&](int sample) {
    const int difference = sample - predictor;
    const int negative = difference >> 31;
    const int remainder = (difference ^ negative) - negative;
    const unsigned code = (static_cast<unsigned>(negative) & 8u) | magnitude(remainder, index);
    predictor = sample;
    return code;
  };
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned first = encode(scaled(samples[2 * i]));
    const unsigned second = encode(scaled(samples[2 * i + 1]));
    codes[i] = static_cast<std::uint8_t>(first << 4 | second);
  }
  state.predictor = static_cast<std::int16_t>(predictor);
  state.step_index = static_cast<std::int16_t>(index);
}

void encode_sample_run_portable(const std::uint8_t* samples, std::size_t count, std::uint8_t* codes,
                                AdpcmState& state) {
  auto magnitude = [](int remainder, int& index) {
    const std::int16_t* at = kEncoderTable.own[index].at;
    // Summed as a tree, so the additions form no chain of their own.
    const unsigned m = (((remainder >= at[0]) + (remainder >= at[1])) +
                        ((remainder >= at[2]) + (remainder >= at[3]))) +
                       (((remainder >= at[4]) + (remainder >= at[5])) + (remainder >= at[6]));
    index = kEncoderTable.next_index[index][m];
    return m;
  };
  encode_pairs(samples, count, codes, state, magnitude);
}

#if defined(__SSE2__)

void encode_sample_run(const std::uint8_t* samples, std::size_t count, std::uint8_t* codes,
                       AdpcmState& state) {
  auto load = [](const Thresholds& t) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(t.at));
  };
  __m128i thresholds = load(kEncoderTable.own[state.step_index]);
  auto magnitude = [&](int remainder, int& index) {
    // The lanes whose threshold is above the remainder are lanes m to 7;
    // each lane gives two bits of the mask.
    const __m128i above =
        _mm_cmpgt_epi16(thresholds, _mm_set1_epi16(static_cast<std::int16_t>(remainder)));
    const unsigned m =
        static_cast<unsigned>(std::countr_zero(static_cast<unsigned>(_mm_movemask_epi8(above)))) /
        2;
    thresholds = load(kEncoderTable.following[index][m]);
    index = kEncoderTable.next_index[index][m];
    return m;
  };
  encode_pairs(samples, count, codes, state, magnitude);
}

#else

void encode_sample_run(const std::uint8_t* samples, std::size_t count, std::uint8_t* codes,
                       AdpcmState& state) {
  encode_sample_run_portable(samples, count, codes, state);
}

#endif

}  // namespace voice
