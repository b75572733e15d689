// The byte-at-a-time decoder and its maps against the one-sample decoder.
#include "voice/pair_decoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/voice/code_signals.h"

namespace {

using voice::AdpcmState;
using voice_test::CodeKind;

using DecodeRun = void (*)(const std::uint8_t*, std::size_t, std::uint8_t*, AdpcmState&);
using IndexMap = voice::ClampedAdd (*)(const std::uint8_t*, std::size_t);
using PredictorMap = voice::ClampedAdd (*)(const std::uint8_t*, std::size_t, int);

// One implementation of the decoder with the two map builders that belong to it. The shared
// signatures let a test run the same checks on each implementation by looping over the table
// below.
struct Forms {
  const char* name;
  // Takes a count of code bytes, writes two samples for each, and updates the state in place.
  DecodeRun decode;
  IndexMap index_map;
  // The last argument is the step index the run starts from.
  PredictorMap predictor_map;
};

// A row added here is covered by the tests that loop over the table. The test of
// decode_code_pairs_to_predictors does not use it.
const Forms kForms[] = {
    {"vector", voice::decode_code_pairs, voice::step_index_map, voice::predictor_map},
    {"portable", voice::decode_code_pairs_portable, voice::step_index_map_portable,
     voice::predictor_map_portable},
};

// Every step index, every code byte, predictors across the whole range and
// at both limits.
TEST(PairDecoder, MatchesAdpcmDecodeForEveryStateAndByte) {
  for (const Forms& form : kForms) {
    for (std::int16_t index = 0; index <= voice::kMaxStepIndex; ++index) {
      // Steps of 13 from -2048 reach 2034 and then exactly 2047 (315 * 13 = 4095), so both limits
      // are tested. From 2047 the step is 1, which ends the loop.
      for (int predictor = -2048; predictor <= 2047; predictor += predictor < 2040 ? 13 : 1) {
        for (unsigned byte = 0; byte < 256; ++byte) {
          const AdpcmState start{static_cast<std::int16_t>(predictor), index};
          const voice_test::Decoded expected =
              voice_test::decode_one_by_one({static_cast<std::uint8_t>(byte)}, start);
          // The decoder overwrites the state it is given, so each byte needs a fresh copy of the
          // start.
          AdpcmState state = start;
          const std::uint8_t code = static_cast<std::uint8_t>(byte);
          std::uint8_t samples[2] = {0, 0};
          form.decode(&code, 1, samples, state);
          // Samples and final state are checked together, and the first mismatch ends the test
          // instead of being repeated for the states that follow.
          ASSERT_TRUE(samples[0] == expected.samples[0] && samples[1] == expected.samples[1] &&
                      state.predictor == expected.state.predictor &&
                      state.step_index == expected.state.step_index)
              << form.name << ": index " << index << " predictor " << predictor << " byte " << byte;
        }
      }
    }
  }
}

// The predictors DEPAKT's 16-bit samples come from: every step index, every
// code byte, predictors across the range and at both limits, then a long run
// that carries the state.
TEST(PairDecoder, PredictorsAreAdpcmDecodesForEveryStateAndByte) {
  for (std::int16_t index = 0; index <= voice::kMaxStepIndex; ++index) {
    for (int predictor = -2048; predictor <= 2047; predictor += predictor < 2040 ? 13 : 1) {
      for (unsigned byte = 0; byte < 256; ++byte) {
        AdpcmState expected{static_cast<std::int16_t>(predictor), index};
        // The high four bits are decoded first. The order matters because each call advances the
        // state the next one starts from: 0xF7 is code 15, then code 7 from the state 15 left.
        const int first = voice::adpcm_decode(expected, byte >> 4);
        const int second = voice::adpcm_decode(expected, byte & 15);
        AdpcmState state{static_cast<std::int16_t>(predictor), index};
        const std::uint8_t code = static_cast<std::uint8_t>(byte);
        std::int16_t predictors[2] = {0, 0};
        voice::decode_code_pairs_to_predictors(&code, 1, predictors, state);
        ASSERT_TRUE(predictors[0] == first && predictors[1] == second &&
                    state.predictor == expected.predictor &&
                    state.step_index == expected.step_index)
            << "index " << index << " predictor " << predictor << " byte " << byte;
      }
    }
  }
  const std::vector<std::uint8_t> codes = voice_test::code_bytes(CodeKind::kNoise, 40'001);
  // Two codes to a byte, so 40,001 bytes fill 80,002 predictors.
  std::vector<std::int16_t> predictors(2 * codes.size());
  AdpcmState state;
  voice::decode_code_pairs_to_predictors(codes.data(), codes.size(), predictors.data(), state);
  AdpcmState expected;
  for (std::size_t n = 0; n < predictors.size(); ++n) {
    // Even n takes the high half of a byte and odd n the low half: n = 5 is the low half of
    // codes[2].
    const unsigned code = n % 2 ? codes[n / 2] & 15 : codes[n / 2] >> 4;
    ASSERT_EQ(predictors[n], voice::adpcm_decode(expected, code)) << "code " << n;
  }
  // The step index is not among the predictors written, so it needs its own comparison.
  EXPECT_EQ(state.step_index, expected.step_index);
}

// Long runs carry the state across many bytes and across the vector form's
// internal spans (odd lengths leave a partial span).
TEST(PairDecoder, MatchesAdpcmDecodeOnLongRuns) {
  for (const Forms& form : kForms) {
    for (const CodeKind kind : voice_test::kCodeKinds) {
      const std::vector<std::uint8_t> codes = voice_test::code_bytes(kind, 40'001);
      // Without a start argument the reference uses its default state, which must equal the
      // default-constructed state decoded from below.
      const voice_test::Decoded expected = voice_test::decode_one_by_one(codes);
      std::vector<std::uint8_t> samples(2 * codes.size());
      AdpcmState state;
      form.decode(codes.data(), codes.size(), samples.data(), state);
      // Comparing inside EXPECT_TRUE keeps the sample vectors out of the failure message, and the
      // remaining kinds still run.
      EXPECT_TRUE(samples == expected.samples) << form.name << ", " << name_of(kind);
      EXPECT_EQ(state.predictor, expected.state.predictor) << form.name << ", " << name_of(kind);
      EXPECT_EQ(state.step_index, expected.state.step_index) << form.name << ", " << name_of(kind);
    }
  }
}

// A run's maps give, from every start state, the state that decoding the run
// from there leaves. Runs of 0, 1 and many bytes; start predictors include
// both limits.
TEST(PairDecoder, MapsGiveTheStateAfterARunFromAnyStart) {
  for (const Forms& form : kForms) {
    for (const CodeKind kind : voice_test::kCodeKinds) {
      const std::vector<std::uint8_t> all = voice_test::code_bytes(kind, 3000);
      for (const std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{2999}}) {
        // Starting one byte in, the longest run ends exactly at the end of the 3000 bytes. For
        // length 0 the state stays at its start, so both maps must return their argument
        // unchanged.
        const std::vector<std::uint8_t> codes(all.begin() + 1, all.begin() + 1 + length);
        // Built from the codes alone, so one map serves every start index.
        const voice::ClampedAdd index_map = form.index_map(codes.data(), codes.size());
        for (std::int16_t index = 0; index <= voice::kMaxStepIndex; ++index) {
          // Rebuilt for each start index, because the predictor's changes depend on the step
          // indices passed through. One map then serves every start predictor.
          const voice::ClampedAdd predictor_map =
              form.predictor_map(codes.data(), codes.size(), index);
          for (const int predictor : {-2048, -2047, -700, 0, 1, 1500, 2046, 2047}) {
            const AdpcmState start{static_cast<std::int16_t>(predictor), index};
            const AdpcmState end = voice_test::decode_one_by_one(codes, start).state;
            // Repeated for each predictor because the final step index must not depend on it.
            ASSERT_EQ(index_map(index), end.step_index)
                << form.name << ", " << name_of(kind) << ": " << length << " bytes from index "
                << index;
            ASSERT_EQ(predictor_map(predictor), end.predictor)
                << form.name << ", " << name_of(kind) << ": " << length << " bytes from index "
                << index << ", predictor " << predictor;
          }
        }
      }
    }
  }
}

}  // namespace
