// Checks the tools' files against independent .VOC readers and writers: sox
// and ffmpeg. A tone that sox writes must be accepted by ENPAKT, and what
// DEPAKT writes must read back in both as 8-bit unsigned PCM with the
// expected rate and exactly DEPAKT's samples.
//
// Without the peers installed the tests are skipped, except under CI
// (CI=true), where a missing peer fails them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/voice/voc_fixtures.h"

namespace {

using test_support::read_file;
using test_support::run_program;
using test_support::TempDir;

std::string find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

bool in_ci() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

#define REQUIRE_PROGRAM(variable, name)                                  \
  const std::string variable = find_program(name);                       \
  if (variable.empty()) {                                                \
    if (in_ci()) FAIL() << name << " is not installed, and CI needs it"; \
    GTEST_SKIP() << name << " is not installed";                         \
  }

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// The data bytes of a tool's output block, between the block head and the
// terminator: what a reader should give back as samples.
std::string block_data(const std::string& file) {
  return file.substr(32, file.size() - 33);
}

// A 0.5 s, 8000 Hz tone written by sox, compressed by ENPAKT and expanded by
// DEPAKT, in `dir`: tone.voc, packed.voc, expanded.voc.
void make_round_trip(const TempDir& dir, const std::string& sox) {
  auto result = run_program(sox,
                            {"-n", "-r", "8000", "-t", "voc", "-e", "unsigned", "-b", "8", "-c",
                             "1", "tone.voc", "synth", "0.5", "sine", "440"},
                            dir.path());
  ASSERT_EQ(result.exit_status, 0) << "sox could not write the tone";
  result = run_program(ENPAKT_BINARY, {"tone.voc", "packed.voc"}, dir.path());
  ASSERT_EQ(result.exit_status, 0) << result.output;
  result = run_program(DEPAKT_BINARY, {"packed.voc", "expanded.voc"}, dir.path());
  ASSERT_EQ(result.exit_status, 0) << result.output;
}

TEST(VoicePeers, EnpaktAcceptsAToneWrittenBySox) {
  REQUIRE_PROGRAM(sox, "sox");
  TempDir dir;
  ASSERT_NO_FATAL_FAILURE(make_round_trip(dir, sox));
  const voice_test::Bytes tone = [&] {
    const std::string s = read_file(dir.file("tone.voc"));
    return voice_test::Bytes(s.begin(), s.end());
  }();
  // sox writes one 8-bit sound data block of 4000 samples at rate byte 131.
  ASSERT_GE(tone.size(), 32u);
  ASSERT_EQ(tone[26], 1) << voice_test::hex(voice_test::Bytes(tone.begin(), tone.begin() + 32));
  EXPECT_EQ(tone[31], 0);
  EXPECT_EQ(voice_test::block_length(tone), 4002);
  EXPECT_EQ(tone[30], 131);

  const std::string packed = read_file(dir.file("packed.voc"));
  ASSERT_EQ(packed.size(), 33u + 2000);
  EXPECT_EQ(packed.substr(0, 26), std::string(tone.begin(), tone.begin() + 26));
  EXPECT_EQ(voice_test::block_length(voice_test::Bytes(packed.begin(), packed.end())), 2002);
  EXPECT_EQ(static_cast<unsigned char>(packed[30]), 131);
  EXPECT_EQ(packed[31], 1);
}

TEST(VoicePeers, SoxReadsDepaktOutputAsEightBitPcm) {
  REQUIRE_PROGRAM(sox, "sox");
  REQUIRE_PROGRAM(soxi, "soxi");
  TempDir dir;
  ASSERT_NO_FATAL_FAILURE(make_round_trip(dir, sox));
  const std::vector<std::pair<std::string, std::string>> facts = {
      {"-r", "8000"}, {"-c", "1"}, {"-b", "8"}, {"-e", "Unsigned Integer PCM"}};
  for (const auto& [option, expected] : facts) {
    const auto result = run_program(soxi, {option, "expanded.voc"}, dir.path());
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(trimmed(result.output), expected) << "soxi " << option;
  }
  const auto result = run_program(
      sox, {"expanded.voc", "-t", "raw", "-e", "unsigned", "-b", "8", "samples.raw"}, dir.path());
  ASSERT_EQ(result.exit_status, 0);
  const std::string samples = read_file(dir.file("samples.raw"));
  const std::string expected = block_data(read_file(dir.file("expanded.voc")));
  ASSERT_EQ(samples.size(), 4000u);
  ASSERT_EQ(samples.size(), expected.size());
  EXPECT_TRUE(samples == expected) << "sox decodes other samples than DEPAKT wrote";
}

TEST(VoicePeers, FfmpegReadsDepaktOutputAsEightBitPcm) {
  REQUIRE_PROGRAM(sox, "sox");
  REQUIRE_PROGRAM(ffprobe, "ffprobe");
  REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
  TempDir dir;
  ASSERT_NO_FATAL_FAILURE(make_round_trip(dir, sox));
  const auto probe =
      run_program(ffprobe,
                  {"-v", "error", "-show_entries", "stream=codec_name,sample_rate,channels", "-of",
                   "default=noprint_wrappers=1", "expanded.voc"},
                  dir.path());
  EXPECT_EQ(probe.exit_status, 0);
  EXPECT_EQ(probe.output, "codec_name=pcm_u8\nsample_rate=8000\nchannels=1\n");

  const auto result = run_program(ffmpeg,
                                  {"-v", "error", "-nostdin", "-i", "expanded.voc", "-f", "u8",
                                   "-acodec", "pcm_u8", "samples.raw"},
                                  dir.path());
  ASSERT_EQ(result.exit_status, 0);
  const std::string samples = read_file(dir.file("samples.raw"));
  const std::string expected = block_data(read_file(dir.file("expanded.voc")));
  ASSERT_EQ(samples.size(), 4000u);
  ASSERT_EQ(samples.size(), expected.size());
  EXPECT_TRUE(samples == expected) << "ffmpeg decodes other samples than DEPAKT wrote";
}

}  // namespace

namespace {

// ffmpeg writes a .VOC as one sound block and continuation blocks of a few
// hundred bytes: both tools convert the whole sound, and what DEPAKT gives
// back has every sample of it.
TEST(VoicePeers, WholeSoundOfAnFfmpegFileWithContinuationBlocks) {
  REQUIRE_PROGRAM(sox, "sox");
  REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
  TempDir dir;
  auto result = run_program(sox,
                            {"-n", "-r", "8000", "-c", "1", "-b", "16", "tone.wav", "synth", "2",
                             "sine", "440", "vol", "0.5"},
                            dir.path());
  ASSERT_EQ(result.exit_status, 0);
  result = run_program(ffmpeg,
                       {"-v", "error", "-nostdin", "-i", "tone.wav", "-ar", "8000", "-ac", "1",
                        "-c:a", "pcm_u8", "tone.voc"},
                       dir.path());
  ASSERT_EQ(result.exit_status, 0);
  const std::string tone = read_file(dir.file("tone.voc"));
  ASSERT_GT(tone.size(), 32u);
  const voice_test::Bytes head(tone.begin(), tone.begin() + 32);
  ASSERT_LT(voice_test::block_length(head), 16000) << "ffmpeg wrote one block: nothing to test";
  result = run_program(sox, {"tone.voc", "-t", "raw", "-e", "unsigned", "-b", "8", "tone.raw"},
                       dir.path());
  ASSERT_EQ(result.exit_status, 0);
  const std::string samples = read_file(dir.file("tone.raw"));
  ASSERT_EQ(samples.size(), 16000u);

  result = run_program(ENPAKT_BINARY, {"tone.voc", "packed.voc"}, dir.path());
  ASSERT_EQ(result.exit_status, 0) << result.output;
  const std::string packed = read_file(dir.file("packed.voc"));
  ASSERT_EQ(packed.size(), 33u + 8000);
  EXPECT_EQ(voice_test::block_length(voice_test::Bytes(packed.begin(), packed.end())), 8002);
  result = run_program(DEPAKT_BINARY, {"packed.voc", "expanded.voc"}, dir.path());
  ASSERT_EQ(result.exit_status, 0) << result.output;
  const std::string expanded = read_file(dir.file("expanded.voc"));
  ASSERT_EQ(block_data(expanded).size(), samples.size());
  // As closely as a tone in one block: no sample lost or shifted at the
  // blocks' edges.
  double signal = 0;
  double noise = 0;
  const std::string decoded = block_data(expanded);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const int level = static_cast<unsigned char>(samples[i]) - 128;
    const int difference =
        static_cast<unsigned char>(samples[i]) - static_cast<unsigned char>(decoded[i]);
    signal += level * level;
    noise += difference * difference;
  }
  EXPECT_GE(10 * std::log10(signal / noise), 27.0);
}

}  // namespace
