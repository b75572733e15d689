#include "voice/adpcm.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using voice::AdpcmState;

// The published decoder's difference: separately truncated terms.
int per_term_difference(int step, int magnitude) {
  return step / 8 + (magnitude & 4 ? step : 0) + (magnitude & 2 ? step / 2 : 0) +
         (magnitude & 1 ? step / 4 : 0);
}

TEST(StepTable, SpansTheDialogicRangeAndGrowsByAboutATenth) {
  ASSERT_EQ(voice::kStepTable.size(), 49u);
  EXPECT_EQ(voice::kStepTable.front(), 16);
  EXPECT_EQ(voice::kStepTable.back(), 1552);
  for (std::size_t i = 1; i < voice::kStepTable.size(); ++i) {
    const double ratio = double(voice::kStepTable[i]) / voice::kStepTable[i - 1];
    EXPECT_GT(ratio, 1.05) << "step " << i;
    EXPECT_LT(ratio, 1.15) << "step " << i;
  }
}

// One truncating division of step * (2m + 1) by 8 is never below the
// per-term sum and at most 2 above it: over all 392 pairs of step and
// magnitude it is equal 290 times, 1 larger 92 times and 2 larger 10 times.
// The counts depend on every entry of the step table.
TEST(AdpcmDecode, DifferenceAgainstThePerTermSumOverAllSteps) {
  int by_excess[3] = {0, 0, 0};
  for (int index = 0; index < 49; ++index) {
    for (unsigned magnitude = 0; magnitude < 8; ++magnitude) {
      // From the lowest level no difference reaches the upper clamp.
      AdpcmState state{-2048, static_cast<std::int16_t>(index)};
      const int difference = voice::adpcm_decode(state, magnitude) + 2048;
      const int excess = difference - per_term_difference(voice::kStepTable[index], magnitude);
      ASSERT_GE(excess, 0) << "index " << index << " magnitude " << magnitude;
      ASSERT_LE(excess, 2) << "index " << index << " magnitude " << magnitude;
      ++by_excess[excess];
    }
  }
  EXPECT_EQ(by_excess[0], 290);
  EXPECT_EQ(by_excess[1], 92);
  EXPECT_EQ(by_excess[2], 10);
}

struct DecodeRow {
  unsigned code;
  int step_index_before;
  int predictor;
  int step_index_after;
  int sample;
};

// The codes of the bytes F7 73 08, then the high nibble of a following 00.
TEST(AdpcmDecode, WorkedSequenceFromTheStartState) {
  const std::vector<DecodeRow> rows = {
      {15, 0, -30, 8, 0x7E},  {7, 8, 33, 16, 0x82},   {7, 16, 169, 24, 0x8A},
      {3, 24, 306, 23, 0x93}, {0, 23, 323, 22, 0x94}, {8, 22, 307, 21, 0x93},
      {0, 21, 321, 20, 0x94},
  };
  AdpcmState state;
  for (const DecodeRow& row : rows) {
    ASSERT_EQ(state.step_index, row.step_index_before) << "code " << row.code;
    const int predictor = voice::adpcm_decode(state, row.code);
    EXPECT_EQ(predictor, row.predictor);
    EXPECT_EQ(state.predictor, row.predictor);
    EXPECT_EQ(state.step_index, row.step_index_after);
    EXPECT_EQ(voice::sample_from_predictor(predictor), row.sample);
  }
}

struct RepeatCase {
  unsigned code;
  std::vector<int> predictors;
  std::vector<int> samples;
  std::vector<int> step_indexes;
};

// A repeated largest code drives the predictor into its clamp and the step
// index to 48, where both stay.
TEST(AdpcmDecode, RepeatedLargestCodesClampPredictorAndStepIndex) {
  const std::vector<RepeatCase> cases = {
      {7,
       {30, 93, 229, 523, 1154, 2047, 2047},
       {129, 133, 142, 160, 200, 255, 255},
       {8, 16, 24, 32, 40, 48, 48}},
      {15,
       {-30, -93, -229, -523, -1154, -2048, -2048},
       {126, 122, 113, 95, 55, 0, 0},
       {8, 16, 24, 32, 40, 48, 48}},
  };
  for (const RepeatCase& c : cases) {
    AdpcmState state;
    for (std::size_t i = 0; i < c.predictors.size(); ++i) {
      const int predictor = voice::adpcm_decode(state, c.code);
      EXPECT_EQ(predictor, c.predictors[i]) << "code " << c.code << " call " << i;
      EXPECT_EQ(voice::sample_from_predictor(predictor), c.samples[i]);
      EXPECT_EQ(state.step_index, c.step_indexes[i]);
    }
  }
}

TEST(AdpcmDecode, SmallestCodesAtTheFirstStepKeepTheIndexAtZero) {
  for (auto [code, difference] : {std::pair{0u, 2}, std::pair{8u, -2}}) {
    AdpcmState state;
    EXPECT_EQ(voice::adpcm_decode(state, code), difference) << "code " << code;
    EXPECT_EQ(state.step_index, 0);
  }
}

TEST(SampleFromPredictor, ShiftsTowardMinusInfinityAroundMidLevel) {
  const std::vector<std::pair<int, int>> cases = {{0, 128},   {15, 128},   {16, 129},
                                                  {-1, 127},  {-30, 126},  {-16, 127},
                                                  {-17, 126}, {2047, 255}, {-2048, 0}};
  for (auto [predictor, sample] : cases) {
    EXPECT_EQ(voice::sample_from_predictor(predictor), sample) << "predictor " << predictor;
  }
}

struct EncodeRow {
  int sample_byte;
  int step_index_before;
  unsigned code;
  int step_index_after;
};

TEST(AdpcmEncode, WorkedSequenceFromTheStartState) {
  const std::vector<EncodeRow> rows = {
      {128, 0, 7, 8},  {128, 8, 0, 7},   {130, 7, 4, 9},
      {135, 9, 7, 17}, {140, 17, 4, 19}, {138, 19, 9, 18},
  };
  AdpcmState state;
  for (const EncodeRow& row : rows) {
    ASSERT_EQ(state.step_index, row.step_index_before) << "byte " << row.sample_byte;
    EXPECT_EQ(voice::adpcm_encode(state, 16 * row.sample_byte), row.code)
        << "byte " << row.sample_byte;
    EXPECT_EQ(state.step_index, row.step_index_after);
    // Open loop: the next difference is taken from this input, whatever the code.
    EXPECT_EQ(state.predictor, 16 * row.sample_byte);
  }
}

struct EncodeCase {
  const char* what;
  int predictor;
  int step_index;
  int scaled_sample;
  unsigned code;
  int step_index_after;
};

TEST(AdpcmEncode, MagnitudeTestsAndIndexClamps) {
  const std::vector<EncodeCase> cases = {
      // step 16, half 8, quarter 4 at step index 0
      {"equal sample", 2048, 5, 2048, 0, 4},
      {"equal sample at index 0", 2048, 0, 2048, 0, 0},
      {"difference of one step", 2048, 0, 2064, 4, 2},
      {"negative difference of one step", 2048, 0, 2032, 12, 2},
      {"difference of half a step", 2048, 0, 2056, 2, 0},
      {"difference of a quarter step", 2048, 0, 2052, 1, 0},
      {"difference below a quarter step", 2048, 0, 2051, 0, 0},
      {"step + half + quarter", 2048, 0, 2076, 7, 8},
      {"just below step + half + quarter", 2048, 0, 2075, 6, 6},
      {"largest difference from the start", 0, 0, 4080, 7, 8},
      {"largest negative difference", 4080, 0, 0, 15, 8},
      {"missing sample below the lowest byte", 2048, 7, -16, 15, 15},
      // step 97: half 48, quarter 24
      {"-32 at step 97", 2240, 19, 2208, 9, 18},
      {"large difference at the last step", 0, 48, 4080, 7, 48},
      {"small difference at the last step", 0, 44, 0, 0, 43},
  };
  for (const EncodeCase& c : cases) {
    AdpcmState state{static_cast<std::int16_t>(c.predictor),
                     static_cast<std::int16_t>(c.step_index)};
    EXPECT_EQ(voice::adpcm_encode(state, c.scaled_sample), c.code) << c.what;
    EXPECT_EQ(state.step_index, c.step_index_after) << c.what;
    EXPECT_EQ(state.predictor, c.scaled_sample) << c.what;
  }
}

TEST(AdpcmEncode, RepeatedLargeDifferencesStopTheIndexAtTheLastStep) {
  AdpcmState state;
  const std::vector<int> expected = {8, 16, 24, 32, 40, 48, 48, 48};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const int sample = i % 2 == 0 ? 4080 : 0;
    EXPECT_EQ(voice::adpcm_encode(state, sample), i % 2 == 0 ? 7u : 15u) << "call " << i;
    EXPECT_EQ(state.step_index, expected[i]) << "call " << i;
  }
}

// The index moves by the code alone, so a decoder fed the encoder's codes
// from the first one uses the step the encoder used, code for code.
TEST(AdpcmCoding, DecoderFollowsTheEncodersStepIndex) {
  std::mt19937 random(7);
  AdpcmState encoder;
  AdpcmState decoder;
  for (int i = 0; i < 5000; ++i) {
    const int sample = static_cast<int>(random() % 256);
    voice::adpcm_decode(decoder, voice::adpcm_encode(encoder, 16 * sample));
    ASSERT_EQ(decoder.step_index, encoder.step_index) << "sample " << i;
  }
}

}  // namespace
