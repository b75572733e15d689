// Whole expansion runs of DEPAKT on inputs built in memory.
#include "voice/depakt.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/voice/voc_fixtures.h"
#include "voice/enpakt.h"

namespace {

using voice_test::Bytes;

Bytes expected_output(const Bytes& length_rate_pack_and_data) {
  Bytes bytes = voice_test::header();
  bytes.push_back(1);
  voice_test::append(bytes, length_rate_pack_and_data);
  return bytes;
}

voice_test::Run depakt(const Bytes& input) {
  return voice_test::run_on(voice::depakt_tool(), input);
}

// Sample data 80 F7 73 08 with the reference byte 80, then a terminator.
TEST(Depakt, ExpandsTheWorkedExample) {
  const voice_test::Run run = depakt(voice_test::voc(6, 1, {0x80, 0xF7, 0x73, 0x08, 0x00}));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, "");
  const Bytes expected =
      expected_output({0x0A, 0, 0, 0xA6, 0, 128, 0x7E, 0x82, 0x8A, 0x93, 0x94, 0x93, 0x94, 0x00});
  ASSERT_EQ(run.output.size(), 41u);
  EXPECT_EQ(run.output, expected) << voice_test::hex(run.output);
}

// The reference byte is read and not decoded; 128 stands in its place. The
// last code is the high nibble of whatever byte follows the block, and
// nothing after that nibble reaches the output.
TEST(Depakt, ReferenceByteAndTheByteAfterTheBlock) {
  struct Case {
    const char* what;
    Bytes data;
    std::uint8_t last_sample;
  };
  const std::vector<Case> cases = {
      {"reference byte 00", {0x00, 0xF7, 0x73, 0x08, 0x00}, 0x94},
      {"reference byte FF", {0xFF, 0xF7, 0x73, 0x08, 0x00}, 0x94},
      // code 9 at step 118: 263, sample 0x90
      {"next block follows", {0x80, 0xF7, 0x73, 0x08, 0x9F, 0x02, 0x00, 0x00, 0x00}, 0x90},
      // the end of the input is code 15 here, not a truncated block
      {"no terminator", {0x80, 0xF7, 0x73, 0x08}, 0x85},
  };
  for (const Case& c : cases) {
    const voice_test::Run run = depakt(voice_test::voc(6, 1, c.data));
    EXPECT_EQ(run.status, 0) << c.what;
    EXPECT_EQ(run.console, "") << c.what;
    const Bytes expected = expected_output(
        {0x0A, 0, 0, 0xA6, 0, 128, 0x7E, 0x82, 0x8A, 0x93, 0x94, 0x93, c.last_sample, 0x00});
    EXPECT_EQ(run.output, expected) << c.what << ": " << voice_test::hex(run.output);
  }
}

// 2L + 29 bytes for every L from 3 to 8,388,608, with the new length 2L - 2
// counting exactly the bytes between the length field and the terminator.
TEST(Depakt, OutputLengthsFollowTheBlockLength) {
  for (std::int32_t length : {3, 4, 6, 7, 1002, 70'001, 8'388'608}) {
    Bytes data(static_cast<std::size_t>(length - 2), 0x5A);
    data.push_back(0x00);
    const voice_test::Run run = depakt(voice_test::voc(length, 1, data));
    EXPECT_EQ(run.status, 0) << "L = " << length;
    ASSERT_EQ(run.output.size(), static_cast<std::size_t>(2 * length + 29)) << "L = " << length;
    EXPECT_EQ(voice_test::block_length(run.output), 2 * length - 2) << "L = " << length;
    EXPECT_EQ(voice_test::block_length(run.output), static_cast<int>(run.output.size()) - 31);
    EXPECT_EQ(run.output.back(), 0x00);
  }
}

TEST(Depakt, SingleSampleBlockDecodesTheByteAfterIt) {
  // L = 3: the reference byte only; code 7 from the next byte's high nibble.
  const voice_test::Run run = depakt(voice_test::voc(3, 1, {0x80, 0x70}));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, expected_output({4, 0, 0, 0xA6, 0, 128, 129, 0}))
      << voice_test::hex(run.output);
}

// Data bytes missing inside the block read as codes 15: the whole output is
// still written, then the run reports the truncation.
TEST(Depakt, TruncatedBlockIsWrittenInFullAndReported) {
  const std::vector<std::uint8_t> falling = {126, 122, 113, 95, 55, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  struct Case {
    const char* what;
    Bytes data;  // of a block with L = 10
    Bytes samples;
  };
  const std::vector<Case> cases = {
      {"end after the pack byte", {}, falling},
      {"end after the reference byte", {0x80}, falling},
      {"end inside the code bytes",
       {0x80, 0xF7, 0x73},
       {0x7E, 0x82, 0x8A, 0x93, 130, 94, 17, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const voice_test::Run run = depakt(voice_test::voc(10, 1, c.data));
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_EQ(run.console, "Input file is truncated!\n") << c.what;
    Bytes expected_data = {18, 0, 0, 0xA6, 0, 128};
    voice_test::append(expected_data, c.samples);
    expected_data.push_back(0);
    EXPECT_EQ(run.output, expected_output(expected_data))
        << c.what << ": " << voice_test::hex(run.output);
  }
}

// What ENPAKT writes from 2K samples comes back as 2K data bytes: the block
// length is restored. With the open-loop codes, the first code byte is
// DEPAKT's reference byte, so the codes of the first two samples are not
// decoded, and code 0 decodes as +step/8: silence drifts upward by 2 a sample
// at the first step. The closed-loop codes hold it at 128.
TEST(Depakt, SilenceCompressedByEnpaktComesBack) {
  const std::size_t samples = 400;
  Bytes silence(samples, 128);
  silence.push_back(0);
  const voice_test::Run closed =
      voice_test::run_on(voice::enpakt_tool(), voice_test::voc(samples + 2, 0, silence));
  ASSERT_EQ(closed.status, 0);
  const voice_test::Run held = depakt(closed.output);
  EXPECT_EQ(held.status, 0);
  Bytes expected = expected_output({0x92, 1, 0, 0xA6, 0});
  voice_test::append(expected, Bytes(samples, 128));
  expected.push_back(0);
  EXPECT_EQ(held.output, expected) << voice_test::hex(held.output);

  const voice_test::Run packed = voice_test::run_on(
      voice::enpakt_tool(), voice_test::voc(samples + 2, 0, silence), {.open_loop = true});
  ASSERT_EQ(packed.status, 0);
  const voice_test::Run run = depakt(packed.output);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(voice_test::block_length(run.output), static_cast<std::int32_t>(samples + 2));
  ASSERT_EQ(run.output.size(), 32 + samples + 1);
  EXPECT_EQ(run.output[32], 128);
  for (std::size_t n = 1; n < samples; ++n) {
    ASSERT_EQ(run.output[32 + n], (2 * n >> 4) + 128) << "sample " << n;
  }
}

// The bulk loop must give the same bytes however the input arrives: split at
// any point, a byte at a time, or ending early.
TEST(Depakt, SameOutputForEveryInputChunking) {
  std::mt19937 random(11);
  Bytes data(100'000);
  for (auto& byte : data) byte = static_cast<std::uint8_t>(random());
  for (std::size_t cut : {data.size(), data.size() - 1, std::size_t{5000}}) {
    const Bytes input = voice_test::voc(static_cast<std::int32_t>(data.size() + 1), 1,
                                        Bytes(data.begin(), data.begin() + cut));
    const voice_test::Run whole = depakt(input);
    for (std::size_t chunk : {1, 2, 3, 4097}) {
      voice::ChunkedMemoryInput chunked(input, chunk);
      const voice_test::Run run = voice_test::run_on(voice::depakt_tool(), chunked);
      EXPECT_EQ(run.status, whole.status) << "chunk " << chunk << " cut " << cut;
      EXPECT_EQ(run.console, whole.console) << "chunk " << chunk << " cut " << cut;
      EXPECT_TRUE(run.output == whole.output) << "chunk " << chunk << " cut " << cut;
    }
  }
}

}  // namespace
