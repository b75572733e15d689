// Whole compression runs of ENPAKT on inputs built in memory.
#include "voice/enpakt.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/voice/voc_fixtures.h"
#include "voice/depakt.h"

namespace {

using voice_test::Bytes;

// The open-loop codes, which the byte tests below pin.
voice_test::Run enpakt(const Bytes& input) {
  return voice_test::run_on(voice::enpakt_tool(), input, {.open_loop = true});
}

Bytes output_with(const Bytes& block_head_codes_and_terminator) {
  Bytes bytes = voice_test::header();
  bytes.push_back(1);
  voice_test::append(bytes, block_head_codes_and_terminator);
  return bytes;
}

const Bytes kWorkedSamples = {0x80, 0x80, 0x82, 0x87, 0x8C, 0x8A};
const Bytes kWorkedOutput = output_with({5, 0, 0, 0xA6, 1, 0x70, 0x47, 0x49, 0});

// Six samples, or seven whose last is not read; blocks after the first and a
// missing terminator make no difference either.
TEST(Enpakt, CompressesTheWorkedExample) {
  struct Case {
    const char* what;
    std::int32_t length;
    Bytes after_samples;
    const char* console = "";
  };
  const std::vector<Case> cases = {
      {"terminator follows", 8, {0}},
      {"seventh sample",
       9,
       {0x99, 0},
       "The odd last sample was left out (a block holds an even number): 1 sample (0.000090 s)\n"},
      {"seventh sample missing", 9, {}},
      {"no terminator", 8, {}},
      {"another block follows",
       8,
       {1, 4, 0, 0, 0xA6, 0, 1, 2, 0},
       "1 sound block after the first was not converted\n"
       "Left out with them: 2 samples (0.000180 s) of sound\n"},
  };
  for (const Case& c : cases) {
    Bytes data = kWorkedSamples;
    voice_test::append(data, c.after_samples);
    const voice_test::Run run = enpakt(voice_test::voc(c.length, 0, data));
    EXPECT_EQ(run.status, 0) << c.what;
    EXPECT_EQ(run.console, c.console) << c.what;
    ASSERT_EQ(run.output.size(), 36u) << c.what;
    EXPECT_EQ(run.output, kWorkedOutput) << c.what << ": " << voice_test::hex(run.output);
  }
}

// (L - 2) / 2 + 2 truncating toward zero; 33 + K bytes with K = new length
// - 2 code bytes, in both modes.
TEST(Enpakt, OutputLengthsFollowTheBlockLength) {
  const std::vector<std::pair<std::int32_t, std::int32_t>> cases = {
      {4, 3}, {5, 3}, {8, 5}, {9, 5}, {1002, 502}, {16'777'215, 8'388'608}};
  for (bool open_loop : {true, false}) {
    for (auto [length, new_length] : cases) {
      SCOPED_TRACE("L = " + std::to_string(length) + (open_loop ? " open loop" : ""));
      Bytes data(static_cast<std::size_t>(length - 2), 0x80);
      data.push_back(0);
      const voice_test::Run run = voice_test::run_on(
          voice::enpakt_tool(), voice_test::voc(length, 0, data), {.open_loop = open_loop});
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(voice_test::block_length(run.output), new_length);
      ASSERT_EQ(run.output.size(), static_cast<std::size_t>(33 + new_length - 2));
      EXPECT_EQ(run.output.back(), 0);
    }
  }
}

// Fewer than two samples give no code byte, and DEPAKT needs one (its
// reference byte): such a block is refused, so that every file ENPAKT writes
// is one DEPAKT takes.
TEST(Enpakt, EveryBlockWrittenIsOneDepaktTakes) {
  for (bool open_loop : {true, false}) {
    for (std::int32_t length : {0, 1, 2, 3}) {
      SCOPED_TRACE("L = " + std::to_string(length) + (open_loop ? " open loop" : ""));
      const voice_test::Run run = voice_test::run_on(
          voice::enpakt_tool(), voice_test::voc(length, 0, {0x80, 0}), {.open_loop = open_loop});
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.console, ".VOC block is too short!\n");
    }
    // The shortest blocks ENPAKT writes, from two or three samples, expand.
    for (std::int32_t length : {4, 5}) {
      SCOPED_TRACE("L = " + std::to_string(length) + (open_loop ? " open loop" : ""));
      const voice_test::Run packed = voice_test::run_on(
          voice::enpakt_tool(), voice_test::voc(length, 0, {0x80, 0x90, 0xA0, 0}),
          {.open_loop = open_loop});
      ASSERT_EQ(packed.status, 0);
      const voice_test::Run expanded = voice_test::run_on(voice::depakt_tool(), packed.output);
      EXPECT_EQ(expanded.status, 0) << expanded.console;
      EXPECT_EQ(voice_test::block_length(expanded.output), 4);
    }
  }
}

// The first code carries the jump from the encoder's start value 0 to 2048;
// after it every code of silence is 0.
TEST(Enpakt, SilenceGivesSeventyThenZeros) {
  Bytes silence(1000, 128);
  const voice_test::Run run = enpakt(voice_test::voc(1002, 0, silence));
  ASSERT_EQ(run.output.size(), 33u + 500);
  EXPECT_EQ(run.output[32], 0x70);
  for (std::size_t i = 33; i < 32 + 500; ++i) ASSERT_EQ(run.output[i], 0) << "offset " << i;
}

// Sample bytes missing inside the block enter the encoder as -16 (the end of
// input value times 16); all code bytes are still written, then the run
// reports the truncation.
TEST(Enpakt, TruncatedBlockIsWrittenInFullAndReported) {
  struct Case {
    const char* what;
    Bytes samples;  // of a block with L = 8
    Bytes codes;
  };
  const std::vector<Case> cases = {
      {"two samples", {0x80, 0x80}, {0x70, 0xF0, 0x00}},
      {"five samples", {0x80, 0x80, 0x82, 0x87, 0x8C}, {0x70, 0x47, 0x4F}},
      {"no samples", {}, {0xC0, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    const voice_test::Run run = enpakt(voice_test::voc(8, 0, c.samples));
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_EQ(run.console, "Input file is truncated!\n") << c.what;
    Bytes expected = {5, 0, 0, 0xA6, 1};
    voice_test::append(expected, c.codes);
    expected.push_back(0);
    EXPECT_EQ(run.output, output_with(expected)) << c.what << ": " << voice_test::hex(run.output);
  }
}

// Both encoders, and the samples held back between buffer fills, must give
// the same bytes however the input arrives; with continuation blocks too.
TEST(Enpakt, SameOutputForEveryInputChunking) {
  std::mt19937 random(5);
  Bytes data(100'001);
  for (auto& byte : data) byte = static_cast<std::uint8_t>(random());
  Bytes continued = voice_test::voc(5003, 0, Bytes(data.begin(), data.begin() + 5001));
  voice_test::append(continued, voice_test::block(2, Bytes(data.begin() + 5001, data.end())));
  continued.push_back(0);
  const std::vector<Bytes> inputs = {
      voice_test::voc(static_cast<std::int32_t>(data.size() + 2), 0, data),
      voice_test::voc(static_cast<std::int32_t>(data.size() + 2), 0,
                      Bytes(data.begin(), data.begin() + 5001)),
      continued};
  for (bool open_loop : {true, false}) {
    for (std::size_t n = 0; n < inputs.size(); ++n) {
      const voice_test::Run whole =
          voice_test::run_on(voice::enpakt_tool(), inputs[n], {.open_loop = open_loop});
      for (std::size_t chunk : {1, 2, 3, 4097}) {
        SCOPED_TRACE("input " + std::to_string(n) + " chunk " + std::to_string(chunk) +
                     (open_loop ? " open loop" : ""));
        voice::ChunkedMemoryInput chunked(inputs[n], chunk);
        const voice_test::Run run =
            voice_test::run_on(voice::enpakt_tool(), chunked, {.open_loop = open_loop});
        EXPECT_EQ(run.status, whole.status);
        EXPECT_EQ(run.console, whole.console);
        EXPECT_TRUE(run.output == whole.output);
      }
    }
  }
}

}  // namespace
