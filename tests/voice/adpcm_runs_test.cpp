// The open-loop encoder's table-driven loops against the one-sample coder they
// stand for.
#include "voice/adpcm_runs.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using voice::AdpcmState;

using EncodeRun = void (*)(const std::uint8_t*, std::size_t, std::uint8_t*, AdpcmState&);

// Every step index and every difference the encoder can meet (-4096..4096:
// the predictor is always an earlier scaled input, -16..4080), then a second
// sample from the index the first one left.
void expect_matches_adpcm_encode(EncodeRun run) {
  const std::uint8_t pair[2] = {128, 200};
  for (std::int16_t index = 0; index <= voice::kMaxStepIndex; ++index) {
    for (int difference = -4096; difference <= 4096; ++difference) {
      const auto predictor = static_cast<std::int16_t>(16 * pair[0] - difference);
      AdpcmState expected_state{predictor, index};
      const unsigned first = voice::adpcm_encode(expected_state, 16 * pair[0]);
      const unsigned second = voice::adpcm_encode(expected_state, 16 * pair[1]);
      AdpcmState state{predictor, index};
      std::uint8_t code = 0;
      run(pair, 1, &code, state);
      ASSERT_TRUE(code == (first << 4 | second) && state.predictor == expected_state.predictor &&
                  state.step_index == expected_state.step_index)
          << "index " << index << " difference " << difference;
    }
  }
  // A long run of noise carries the state across many samples.
  std::mt19937 random(3);
  std::vector<std::uint8_t> samples(20'000);
  for (auto& s : samples) s = static_cast<std::uint8_t>(random());
  AdpcmState expected_state;
  std::vector<std::uint8_t> expected;
  for (std::size_t i = 0; i < samples.size(); i += 2) {
    const unsigned first = voice::adpcm_encode(expected_state, 16 * samples[i]);
    expected.push_back(static_cast<std::uint8_t>(
        first << 4 | voice::adpcm_encode(expected_state, 16 * samples[i + 1])));
  }
  AdpcmState state;
  std::vector<std::uint8_t> codes(samples.size() / 2);
  run(samples.data(), codes.size(), codes.data(), state);
  EXPECT_TRUE(codes == expected);
  EXPECT_EQ(state.step_index, expected_state.step_index);
}

TEST(EncodeSampleRun, MatchesAdpcmEncodeForEveryStateAndDifference) {
  expect_matches_adpcm_encode(voice::encode_sample_run);
}

TEST(EncodeSampleRun, PortableFormMatchesAdpcmEncodeToo) {
  expect_matches_adpcm_encode(voice::encode_sample_run_portable);
}

}  // namespace
