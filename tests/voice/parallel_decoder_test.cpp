// The parallel decoder gives exactly the one-sample decoder's output.
#include "voice/parallel_decoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/voice/code_signals.h"
#include "voice/pair_decoder.h"

namespace {

using voice::AdpcmState;
using voice_test::CodeKind;

// Every number of threads, parts down to a single byte, lengths that do not
// divide evenly, and a run decoded in several calls carrying the state.
TEST(ParallelDecoder, SameOutputForEveryThreadCount) {
  for (const CodeKind kind : voice_test::kCodeKinds) {
    const std::vector<std::uint8_t> codes = voice_test::code_bytes(kind, 200'003);
    const voice_test::Decoded expected = voice_test::decode_one_by_one(codes);
    for (const unsigned threads : {1u, 2u, 3u, 4u, 7u, 8u, 16u}) {
      for (const std::size_t min_part :
           {std::size_t{1}, std::size_t{4093}, voice::ParallelDecoder::kMinPartBytes}) {
        voice::ParallelDecoder decoder(threads, min_part);
        for (const std::size_t calls : {1, 3}) {
          std::vector<std::uint8_t> samples(2 * codes.size());
          AdpcmState state;
          for (std::size_t k = 0; k < calls; ++k) {
            const std::size_t begin = codes.size() * k / calls;
            const std::size_t end = codes.size() * (k + 1) / calls;
            decoder.decode(codes.data() + begin, end - begin, samples.data() + 2 * begin, state);
          }
          const std::string what = std::string(name_of(kind)) + ", " + std::to_string(threads) +
                                   " threads, parts of at least " + std::to_string(min_part) +
                                   " bytes, " + std::to_string(calls) + " calls";
          EXPECT_TRUE(samples == expected.samples) << what;
          EXPECT_EQ(state.predictor, expected.state.predictor) << what;
          EXPECT_EQ(state.step_index, expected.state.step_index) << what;
        }
      }
    }
  }
}

// Runs shorter than the threads: a part of one byte, or none at all.
TEST(ParallelDecoder, ShortRuns) {
  const std::vector<std::uint8_t> codes = voice_test::code_bytes(CodeKind::kClosedLoop, 5);
  voice::ParallelDecoder decoder(8, 1);
  for (std::size_t length = 0; length <= codes.size(); ++length) {
    const std::vector<std::uint8_t> run(codes.begin(), codes.begin() + length);
    const voice_test::Decoded expected = voice_test::decode_one_by_one(run);
    std::vector<std::uint8_t> samples(2 * length);
    AdpcmState state;
    decoder.decode(run.data(), run.size(), samples.data(), state);
    EXPECT_TRUE(samples == expected.samples) << length << " bytes";
    EXPECT_EQ(state.predictor, expected.state.predictor) << length << " bytes";
    EXPECT_EQ(state.step_index, expected.state.step_index) << length << " bytes";
  }
}

// The closed-loop fixture does what it is there for: its parts' maps stay
// maps of more than one value, so the decoder must compose them.
TEST(ParallelDecoder, ClosedLoopPartsDoNotCollapseToConstants) {
  const std::vector<std::uint8_t> codes = voice_test::code_bytes(CodeKind::kClosedLoop, 200'000);
  const std::size_t part = voice::ParallelDecoder::kMinPartBytes;
  int index_maps_open = 0;
  int predictor_maps_open = 0;
  for (std::size_t begin = 0; begin + part <= codes.size(); begin += part) {
    const voice::ClampedAdd index_map = voice::step_index_map(codes.data() + begin, part);
    index_maps_open += index_map.low < index_map.high;
    const voice::ClampedAdd predictor_map = voice::predictor_map(codes.data() + begin, part, 20);
    predictor_maps_open += predictor_map.low < predictor_map.high;
  }
  EXPECT_GT(index_maps_open, 0);
  EXPECT_GT(predictor_maps_open, 0);
}

}  // namespace
