// DEPAKT's output does not depend on how many threads decode it: whole runs
// on sounds long enough for the reading, decoding and writing threads, for
// every kind of code, in one block or two, with the half byte after the
// sound and without it.
#include <gtest/gtest.h>

#include <utility>

#include "tests/voice/code_signals.h"
#include "tests/voice/voc_fixtures.h"
#include "voice/code_pipeline.h"
#include "voice/depakt.h"

namespace {

using voice_test::Bytes;
using voice_test::CodeKind;

// More code bytes than two windows, and an odd number of them.
constexpr std::int32_t kCodeBytes = 2 * voice::kCodeWindowBytes + 4321;
constexpr std::int32_t kLength = kCodeBytes + 3;  // rate, pack and reference byte

voice_test::Run depakt(const Bytes& input, unsigned threads) {
  voice::ConversionOptions options;
  options.decoding_threads = threads;
  return voice_test::run_on(voice::depakt_tool(), input, options);
}

// What the one-sample decoder makes of the block: the stand-in byte, the
// samples of the code bytes, then the sample of the high nibble of the byte
// after the block (0xFF, code 15, where the input has ended).
Bytes expected_output(const Bytes& codes, int byte_after) {
  Bytes expected = voice_test::header();
  const std::int32_t new_length = 2 * kLength - 2;
  voice_test::append(
      expected,
      {1, static_cast<std::uint8_t>(new_length), static_cast<std::uint8_t>(new_length >> 8),
       static_cast<std::uint8_t>(new_length >> 16), 0xA6, 0, voice::kReferenceStandIn});
  const voice_test::Decoded decoded = voice_test::decode_one_by_one(codes);
  voice_test::append(expected, decoded.samples);
  voice::AdpcmState state = decoded.state;
  const unsigned last_code = static_cast<unsigned>(byte_after < 0 ? 0xFF : byte_after) >> 4;
  expected.push_back(voice::sample_from_predictor(voice::adpcm_decode(state, last_code)));
  expected.push_back(0);
  return expected;
}

// The sound in one block, or in a first block and a continuation block
// that starts inside a window; then a byte whose high nibble is the last
// code, or the end of the input (code 15).
TEST(DepaktThreads, SameOutputForEveryThreadCount) {
  constexpr std::int32_t kFirstBlockCodes = voice::kCodeWindowBytes - 5;
  for (const CodeKind kind : voice_test::kCodeKinds) {
    const Bytes codes = voice_test::code_bytes(kind, kCodeBytes);
    const Bytes first_codes(codes.begin(), codes.begin() + kFirstBlockCodes);
    const Bytes later_codes(codes.begin() + kFirstBlockCodes, codes.end());
    Bytes one_block = {0x80};
    voice_test::append(one_block, codes);
    Bytes two_blocks = {0x80};
    voice_test::append(two_blocks, first_codes);
    voice_test::append(two_blocks, voice_test::block(2, later_codes));
    const std::pair<std::int32_t, const Bytes*> shapes[] = {{kLength, &one_block},
                                                            {kFirstBlockCodes + 3, &two_blocks}};
    for (const auto& [length, data] : shapes) {
      for (const int byte_after : {0x9C, -1}) {
        Bytes block = *data;
        if (byte_after >= 0) {
          voice_test::append(block, {static_cast<std::uint8_t>(byte_after), 0x00});
        }
        const Bytes input = voice_test::voc(length, 1, block);
        const Bytes expected = expected_output(codes, byte_after);
        for (const unsigned threads : {1u, 2u, 3u, 8u}) {
          const voice_test::Run run = depakt(input, threads);
          const std::string what = std::string(name_of(kind)) + ", " +
                                   (data == &one_block ? "one block" : "two blocks") +
                                   ", byte after " + std::to_string(byte_after) + ", " +
                                   std::to_string(threads) + " threads";
          EXPECT_EQ(run.status, 0) << what << ": " << run.console;
          ASSERT_EQ(run.output.size(), expected.size()) << what;
          EXPECT_TRUE(run.output == expected) << what;
        }
      }
    }
  }
}

// An input that ends inside the codes fails the same way whatever decodes it.
TEST(DepaktThreads, TruncatedInputFailsAlikeForEveryThreadCount) {
  const Bytes codes = voice_test::code_bytes(CodeKind::kClosedLoop, kCodeBytes);
  Bytes data = {0x80};
  data.insert(data.end(), codes.begin(), codes.begin() + voice::kCodeWindowBytes + 99);
  const Bytes input = voice_test::voc(kLength, 1, data);
  const voice_test::Run first = depakt(input, 1);
  EXPECT_EQ(first.status, 1);
  EXPECT_NE(first.console.find(voice::kInputTruncated), std::string::npos) << first.console;
  for (const unsigned threads : {2u, 3u, 8u}) {
    const voice_test::Run run = depakt(input, threads);
    EXPECT_EQ(run.status, first.status) << threads << " threads";
    EXPECT_EQ(run.console, first.console) << threads << " threads";
    EXPECT_TRUE(run.output == first.output) << threads << " threads";
  }
}

}  // namespace
