#include "voice/pair_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "voice/decoder_steps.h"

namespace voice {

namespace {

constexpr int kMinPredictor = -2048;
constexpr int kMaxPredictor = 2047;

// One row per step index, one entry per code byte.
constexpr int kRowSize = 256;
constexpr int kRowBytes = kRowSize * static_cast<int>(sizeof(std::uint16_t));

struct PairTable {
  // Where the row of the step index after both codes of the byte starts, in
  // bytes from the start of next_row: the chain carries this offset.
  std::uint16_t next_row[kStepCount * kRowSize];
  // The rebuilt differences of the high code, then of the low code.
  std::int16_t difference[kStepCount * kRowSize][2];
};

constexpr PairTable make_pair_table() {
  PairTable table{};
  for (int index = 0; index < kStepCount; ++index) {
    for (unsigned byte = 0; byte < 256; ++byte) {
      // Both codes' steps, one after the other, from the one-code table.
      const unsigned first = 16 * static_cast<unsigned>(index) + (byte >> 4);
      const unsigned middle = kDecoderSteps.next_row[first];
      const unsigned second = middle + (byte & 15);
      const int after = kDecoderSteps.next_row[second] / 16;
      const int entry = kRowSize * index + static_cast<int>(byte);
      table.next_row[entry] = static_cast<std::uint16_t>(kRowBytes * after);
      table.difference[entry][0] = kDecoderSteps.difference[first];
      table.difference[entry][1] = kDecoderSteps.difference[second];
    }
  }
  return table;
}

constexpr PairTable kPairTable = make_pair_table();

// Each code byte's effect on the step index, whatever it was before.
constexpr std::array<ClampedAdd, 256> make_byte_index_maps() {
  std::array<ClampedAdd, 256> maps{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    const ClampedAdd first{kCodeIndexTable[byte >> 4], 0, kMaxStepIndex};
    const ClampedAdd second{kCodeIndexTable[byte & 15], 0, kMaxStepIndex};
    maps[byte] = first.then(second);
  }
  return maps;
}

constexpr std::array<ClampedAdd, 256> kByteIndexMaps = make_byte_index_maps();

// Keeps the compiler from folding the table's address into the chain's
// offset: with the code byte's part of the address added beforehand, the
// next step index is one load after the last, with no addition in between.
inline void keep_address(const char*& address) {
#if defined(__GNUC__)
  asm("" : "+r"(address));
#else
  (void)address;
#endif
}

// The step-index chain through kPairTable, one code byte a step.
class RowChain {
 public:
  explicit RowChain(int step_index) : offset_(static_cast<std::size_t>(kRowBytes * step_index)) {}

  // The table entry of `byte` at the current step index.
  std::size_t entry(unsigned byte) const { return offset_ / 2 + byte; }

  void advance(unsigned byte) {
    const char* address = reinterpret_cast<const char*>(kPairTable.next_row) + 2 * byte;
    keep_address(address);
    std::uint16_t next;
    std::memcpy(&next, address + offset_, sizeof next);
    offset_ = next;
  }

  std::int16_t step_index() const { return static_cast<std::int16_t>(offset_ / kRowBytes); }

 private:
  std::size_t offset_;
};

int clamp_predictor(int predictor) {
  return std::clamp(predictor, kMinPredictor, kMaxPredictor);
}

}  // namespace

namespace {

// The pair decoder without vector instructions: hands the predictor after
// each code, in order, to `put` with the code's number.
template <typename Put>
void decode_pairs(const std::uint8_t* codes, std::size_t count, AdpcmState& state, Put put) {
  int predictor = state.predictor;
  RowChain chain(state.step_index);
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned byte = codes[i];
    const std::int16_t* difference = kPairTable.difference[chain.entry(byte)];
    chain.advance(byte);
    predictor = clamp_predictor(predictor + difference[0]);
    put(2 * i, predictor);
    predictor = clamp_predictor(predictor + difference[1]);
    put(2 * i + 1, predictor);
  }
  state.predictor = static_cast<std::int16_t>(predictor);
  state.step_index = chain.step_index();
}

}  // namespace

void decode_code_pairs_portable(const std::uint8_t* codes, std::size_t count, std::uint8_t* samples,
                                AdpcmState& state) {
  decode_pairs(codes, count, state, [samples](std::size_t n, int predictor) {
    samples[n] = sample_from_predictor(predictor);
  });
}

void decode_code_pairs_to_predictors(const std::uint8_t* codes, std::size_t count,
                                     std::int16_t* predictors, AdpcmState& state) {
  decode_pairs(codes, count, state, [predictors](std::size_t n, int predictor) {
    predictors[n] = static_cast<std::int16_t>(predictor);
  });
}

ClampedAdd step_index_map_portable(const std::uint8_t* codes, std::size_t count) {
  ClampedAdd map = ClampedAdd::identity(0, kMaxStepIndex);
  for (std::size_t i = 0; i < count; ++i) map = map.then(kByteIndexMaps[codes[i]]);
  return map;
}

ClampedAdd predictor_map_portable(const std::uint8_t* codes, std::size_t count, int step_index) {
  int low = kMinPredictor;
  int high = kMaxPredictor;
  std::int64_t sum = 0;
  RowChain chain(step_index);
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned byte = codes[i];
    const std::int16_t* difference = kPairTable.difference[chain.entry(byte)];
    chain.advance(byte);
    sum += difference[0] + difference[1];
    low = clamp_predictor(clamp_predictor(low + difference[0]) + difference[1]);
    high = clamp_predictor(clamp_predictor(high + difference[0]) + difference[1]);
  }
  return {sum, low, high};
}

#if defined(__SSE2__)

namespace {

// The predictor's clamp on every 16-bit lane.
inline __m128i clamp_lanes(__m128i predictor) {
  return _mm_min_epi16(_mm_max_epi16(predictor, _mm_set1_epi16(kMinPredictor)),
                       _mm_set1_epi16(kMaxPredictor));
}

inline __m128i differences_of(std::size_t entry) {
  std::int32_t both;
  std::memcpy(&both, kPairTable.difference[entry], sizeof both);
  return _mm_cvtsi32_si128(both);
}

// The predictors of a span, kept as 16-bit words until the span is done;
// they become samples in one vector pass: (p >> 4) + 128.
constexpr std::size_t kSpanBytes = 512;

void samples_from_words(const std::int16_t* words, std::size_t count, std::uint8_t* samples) {
  std::size_t i = 0;
  const __m128i mid_level = _mm_set1_epi8(static_cast<char>(0x80));
  for (; i + 16 <= count; i += 16) {
    const __m128i low =
        _mm_srai_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(words + i)), 4);
    const __m128i high =
        _mm_srai_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(words + i + 8)), 4);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(samples + i),
                     _mm_xor_si128(_mm_packs_epi16(low, high), mid_level));
  }
  for (; i < count; ++i) samples[i] = sample_from_predictor(words[i]);
}

}  // namespace

void decode_code_pairs(const std::uint8_t* codes, std::size_t count, std::uint8_t* samples,
                       AdpcmState& state) {
  // Lane 0 carries the predictor; the other lanes are unused.
  __m128i predictor = _mm_cvtsi32_si128(state.predictor);
  RowChain chain(state.step_index);
  alignas(16) std::int16_t words[2 * kSpanBytes];
  while (count > 0) {
    const std::size_t span = std::min(count, kSpanBytes);
    for (std::size_t i = 0; i < span; ++i) {
      const unsigned byte = codes[i];
      const __m128i differences = differences_of(chain.entry(byte));
      chain.advance(byte);
      const __m128i first = clamp_lanes(_mm_add_epi16(predictor, differences));
      predictor = clamp_lanes(_mm_add_epi16(first, _mm_srli_epi32(differences, 16)));
      const std::int32_t both = _mm_cvtsi128_si32(_mm_unpacklo_epi16(first, predictor));
      std::memcpy(words + 2 * i, &both, sizeof both);
    }
    samples_from_words(words, 2 * span, samples);
    codes += span;
    samples += 2 * span;
    count -= span;
  }
  state.predictor = static_cast<std::int16_t>(_mm_cvtsi128_si32(predictor));
  state.step_index = chain.step_index();
}

namespace {

// A byte's index map as three vectors, so that following it is an add, a
// max and a min on a map held as lanes (low, high, add): the limits move by
// the add and are clamped to the byte's limits; the add lane only sums.
// Saturating the add at 16 bits keeps the map the same: once the sum leaves
// -48..48 the map is one constant, and stays that constant however far the
// sum goes.
struct alignas(16) ByteIndexLanes {
  std::int16_t add[8];
  std::int16_t low[8];
  std::int16_t high[8];
};

constexpr std::array<ByteIndexLanes, 256> make_byte_index_lanes() {
  std::array<ByteIndexLanes, 256> lanes{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    const ClampedAdd& map = kByteIndexMaps[byte];
    for (int lane = 0; lane < 8; ++lane) {
      const bool limit = lane < 2;
      lanes[byte].add[lane] = static_cast<std::int16_t>(map.add);
      lanes[byte].low[lane] = static_cast<std::int16_t>(limit ? map.low : -32768);
      lanes[byte].high[lane] = static_cast<std::int16_t>(limit ? map.high : 32767);
    }
  }
  return lanes;
}

constexpr std::array<ByteIndexLanes, 256> kByteIndexLanes = make_byte_index_lanes();

inline __m128i load(const std::int16_t* lanes) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(lanes));
}

}  // namespace

ClampedAdd step_index_map(const std::uint8_t* codes, std::size_t count) {
  // Lane 0 the low limit, lane 1 the high one, lane 2 the add.
  __m128i map = _mm_setr_epi16(0, kMaxStepIndex, 0, 0, 0, 0, 0, 0);
  for (std::size_t i = 0; i < count; ++i) {
    const ByteIndexLanes& byte = kByteIndexLanes[codes[i]];
    map = _mm_min_epi16(_mm_max_epi16(_mm_adds_epi16(map, load(byte.add)), load(byte.low)),
                        load(byte.high));
  }
  return {static_cast<std::int16_t>(_mm_extract_epi16(map, 2)),
          static_cast<std::int16_t>(_mm_extract_epi16(map, 0)),
          static_cast<std::int16_t>(_mm_extract_epi16(map, 1))};
}

ClampedAdd predictor_map(const std::uint8_t* codes, std::size_t count, int step_index) {
  // Lanes 0 and 1 follow the predictor from its lowest and its highest
  // value: the map's limits. Its add is the plain sum of the differences.
  __m128i bounds = _mm_setr_epi16(kMinPredictor, kMaxPredictor, 0, 0, 0, 0, 0, 0);
  std::int64_t sum = 0;
  RowChain chain(step_index);
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned byte = codes[i];
    const std::size_t entry = chain.entry(byte);
    chain.advance(byte);
    const __m128i differences = differences_of(entry);
    sum += kPairTable.difference[entry][0] + kPairTable.difference[entry][1];
    bounds = clamp_lanes(_mm_add_epi16(bounds, _mm_shufflelo_epi16(differences, 0x00)));
    bounds = clamp_lanes(_mm_add_epi16(bounds, _mm_shufflelo_epi16(differences, 0x55)));
  }
  return {sum, static_cast<std::int16_t>(_mm_extract_epi16(bounds, 0)),
          static_cast<std::int16_t>(_mm_extract_epi16(bounds, 1))};
}

#else

void decode_code_pairs(const std::uint8_t* codes, std::size_t count, std::uint8_t* samples,
                       AdpcmState& state) {
  decode_code_pairs_portable(codes, count, samples, state);
}

ClampedAdd step_index_map(const std::uint8_t* codes, std::size_t count) {
  return step_index_map_portable(codes, count);
}

ClampedAdd predictor_map(const std::uint8_t* codes, std::size_t count, int step_index) {
  return predictor_map_portable(codes, count, step_index);
}

#endif

}  // namespace voice
