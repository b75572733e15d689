// Checks the tools' files against independent .VOC readers and writers: sox
// and ffmpeg. A tone that sox writes must be accepted by ENPAKT, and what
// DEPAKT writes must read back in both as 8-bit unsigned PCM with the
// expected rate and exactly DEPAKT's samples.
//
// Without the peers installed the tests are skipped, except under CI
// (CI=true), where a missing peer fails them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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
using test_support::write_file;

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

namespace {

std::string banner_of(const std::string& output) {
  const std::size_t end = output.find("\n\n");
  return end == std::string::npos ? output : output.substr(end + 2);
}

// 16-bit mono samples of a raw file.
std::vector<int> samples_16(const std::string& raw) {
  std::vector<int> samples;
  for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
    samples.push_back(static_cast<std::int16_t>(static_cast<unsigned char>(raw[i]) |
                                                static_cast<unsigned char>(raw[i + 1]) << 8));
  }
  return samples;
}

// The SNR of `decoded` against `source`, from the 16th sample on (DEPAKT's
// decoder starts at its smallest step).
double snr_db(const std::vector<int>& source, const std::vector<int>& decoded) {
  double signal = 0;
  double noise = 0;
  for (std::size_t i = 16; i < std::min(source.size(), decoded.size()); ++i) {
    signal += static_cast<double>(source[i]) * source[i];
    noise += static_cast<double>(source[i] - decoded[i]) * (source[i] - decoded[i]);
  }
  return 10 * std::log10(signal / std::max(noise, 1.0));
}

struct PeerForm {
  const char* what;
  bool ffmpeg;                    // written by ffmpeg, else by sox
  std::vector<std::string> args;  // the writer's arguments after its input
  const char* file;
  std::string lines;  // ENPAKT's lines after its banner
  int rate;           // the rate ENPAKT writes
};

// Every form of sound sox and ffmpeg write that ENPAKT takes, through the
// binaries: ENPAKT says what it did, DEPAKT gives back a WAV file that sox
// reads at the rate written, and the sound comes back close to the source
// (resampled by sox where ENPAKT resampled).
TEST(VoicePeers, EnpaktTakesEveryFormSoxAndFfmpegWrite) {
  REQUIRE_PROGRAM(sox, "sox");
  REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
  const std::string mixed = "Mixed down to mono from 2 channels\n";
  const std::vector<PeerForm> forms = {
      {"sox, 8-bit stereo .VOC",
       false,
       {"-c", "2", "-b", "8", "-e", "unsigned"},
       "a.voc",
       mixed,
       8000},
      {"ffmpeg, 8-bit stereo .VOC", true, {"-ac", "2", "-c:a", "pcm_u8"}, "a.voc", mixed, 8000},
      {"sox, 16-bit mono .VOC (type 9)", false, {"-c", "1", "-b", "16"}, "a.voc", "", 8000},
      {"sox, 16-bit stereo .VOC (type 9)", false, {"-c", "2", "-b", "16"}, "a.voc", mixed, 8000},
      {"ffmpeg, 16-bit mono .VOC (type 9)",
       true,
       {"-ac", "1", "-c:a", "pcm_s16le"},
       "a.voc",
       "",
       8000},
      {"sox, 8-bit WAV", false, {"-c", "1", "-b", "8"}, "a.wav", "", 8000},
      {"sox, 16-bit stereo WAV", false, {"-c", "2", "-b", "16"}, "a.wav", mixed, 8000},
      {"sox, 24-bit WAV", false, {"-c", "1", "-b", "24"}, "a.wav", "", 8000},
      {"sox, 32-bit float WAV",
       false,
       {"-c", "1", "-e", "floating-point", "-b", "32"},
       "a.wav",
       "",
       8000},
      {"ffmpeg, 24-bit stereo WAV (extensible)",
       true,
       {"-ac", "2", "-c:a", "pcm_s24le"},
       "a.wav",
       mixed,
       8000},
      {"ffmpeg, float WAV", true, {"-ac", "1", "-c:a", "pcm_f32le"}, "a.wav", "", 8000},
      {"sox, 16-bit WAV at 11025 Hz",
       false,
       {"-r", "11025", "-c", "1", "-b", "16"},
       "a.wav",
       "Resampled from 11025 Hz: written at 10989 Hz\n",
       10989},
      {"ffmpeg, 16-bit stereo WAV at 22050 Hz",
       true,
       {"-ar", "22050", "-ac", "2"},
       "a.wav",
       mixed + "Resampled from 22050 Hz: written at 22222 Hz\n",
       22222},
  };
  for (const PeerForm& form : forms) {
    SCOPED_TRACE(form.what);
    TempDir dir;
    // The source: one second of a 440 Hz sine at half scale, 16-bit, 8000 Hz.
    auto result = run_program(sox,
                              {"-n", "-r", "8000", "-c", "1", "-b", "16", "source.wav", "synth",
                               "1", "sine", "440", "vol", "0.5"},
                              dir.path());
    ASSERT_EQ(result.exit_status, 0);
    // ffmpeg's own mix to two channels lowers each by 3 dB: it is given two.
    result = run_program(sox, {"source.wav", "-c", "2", "stereo.wav"}, dir.path());
    ASSERT_EQ(result.exit_status, 0);
    std::vector<std::string> args;
    if (form.ffmpeg) {
      const bool stereo = form.lines.starts_with("Mixed");
      args = {"-v", "error", "-nostdin", "-y", "-i", stereo ? "stereo.wav" : "source.wav"};
      args.insert(args.end(), form.args.begin(), form.args.end());
      args.push_back(form.file);
    } else {
      args = {"-D", "source.wav"};
      args.insert(args.end(), form.args.begin(), form.args.end());
      args.push_back(form.file);
    }
    result = run_program(form.ffmpeg ? ffmpeg : sox, args, dir.path());
    ASSERT_EQ(result.exit_status, 0) << result.output;

    result = run_program(ENPAKT_BINARY, {form.file, "packed.voc"}, dir.path());
    EXPECT_EQ(result.exit_status, 0);
    // A resampled sound may have an odd number of samples, whose last is
    // left out.
    std::string lines = banner_of(result.output);
    const std::string odd = "The odd last sample was left out ";
    if (const std::size_t at = lines.find(odd); at != std::string::npos) lines.resize(at);
    EXPECT_EQ(lines, form.lines);
    result = run_program(DEPAKT_BINARY, {"--16", "packed.voc", "check.wav"}, dir.path());
    ASSERT_EQ(result.exit_status, 0) << result.output;

    // The source at the rate written, and DEPAKT's WAV file, as sox reads
    // them. (Every channel of each form holds the source; sox reads 3
    // samples too few of its own 16-bit .VOC files, so they are no
    // reference.)
    const std::string rate = std::to_string(form.rate);
    result = run_program(sox,
                         {"-D", "source.wav", "-t", "raw", "-e", "signed", "-b", "16", "-c", "1",
                          "source.raw", "rate", rate},
                         dir.path());
    ASSERT_EQ(result.exit_status, 0);
    result = run_program(sox, {"--i", "-r", "check.wav"}, dir.path());
    EXPECT_EQ(trimmed(result.output), rate);
    result = run_program(sox, {"-D", "check.wav", "-t", "raw", "decoded.raw"}, dir.path());
    ASSERT_EQ(result.exit_status, 0);
    const std::vector<int> source = samples_16(read_file(dir.file("source.raw")));
    const std::vector<int> decoded = samples_16(read_file(dir.file("decoded.raw")));
    EXPECT_NEAR(static_cast<double>(decoded.size()), static_cast<double>(source.size()), 2);
    EXPECT_GE(snr_db(source, decoded), 20.0);
  }
}

// A text block before the sound and a header whose blocks start at 30,
// made from a file sox wrote, give the codes of sox's own file.
TEST(VoicePeers, TextFirstAndAnotherDataOffsetGiveTheSameCodes) {
  REQUIRE_PROGRAM(sox, "sox");
  TempDir dir;
  ASSERT_NO_FATAL_FAILURE(make_round_trip(dir, sox));
  const std::string tone = read_file(dir.file("tone.voc"));
  const std::string packed = read_file(dir.file("packed.voc"));
  const std::string text_first =
      tone.substr(0, 26) + std::string("\x05\x06\0\0made!\0", 10) + tone.substr(26);
  std::string offset_30 = tone.substr(0, 26) + "pad!" + tone.substr(26);
  offset_30[20] = 30;
  for (const auto& [name, input] :
       {std::pair{"text.voc", text_first}, std::pair{"offset.voc", offset_30}}) {
    SCOPED_TRACE(name);
    write_file(dir.file(name), input);
    const auto result = run_program(ENPAKT_BINARY, {name, "again.voc"}, dir.path());
    EXPECT_EQ(result.exit_status, 0) << result.output;
    EXPECT_TRUE(read_file(dir.file("again.voc")) == packed);
  }
}

// DEPAKT's WAV output as sox reads it: 8-bit samples, the same as in its
// .VOC output.
TEST(VoicePeers, SoxReadsDepaktsWaveOutputSampleForSample) {
  REQUIRE_PROGRAM(sox, "sox");
  TempDir dir;
  ASSERT_NO_FATAL_FAILURE(make_round_trip(dir, sox));
  auto result = run_program(DEPAKT_BINARY, {"packed.voc", "expanded.WAV"}, dir.path());
  ASSERT_EQ(result.exit_status, 0) << result.output;
  result = run_program(sox, {"expanded.WAV", "-t", "raw", "-e", "unsigned", "-b", "8", "w.raw"},
                       dir.path());
  ASSERT_EQ(result.exit_status, 0);
  EXPECT_TRUE(read_file(dir.file("w.raw")) == block_data(read_file(dir.file("expanded.voc"))));
  // --voc keeps a .VOC file under a .wav name.
  result = run_program(DEPAKT_BINARY, {"--voc", "packed.voc", "forced.wav"}, dir.path());
  ASSERT_EQ(result.exit_status, 0);
  EXPECT_TRUE(read_file(dir.file("forced.wav")) == read_file(dir.file("expanded.voc")));
}

// A loss through the binaries: an odd last sample and a continuation cut
// short are announced and succeed; with --strict they fail and leave the
// existing output as it was.
TEST(VoicePeers, LossesAreAnnouncedAndStrictLeavesTheOutput) {
  REQUIRE_PROGRAM(sox, "sox");
  REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
  TempDir dir;
  auto result = run_program(
      sox, {"-n", "-r", "8000", "-c", "1", "-b", "8", "odd.voc", "synth", "4001s", "sine", "440"},
      dir.path());
  ASSERT_EQ(result.exit_status, 0);
  result = run_program(
      sox, {"-n", "-r", "8000", "-c", "1", "-b", "16", "t.wav", "synth", "1", "sine", "440"},
      dir.path());
  ASSERT_EQ(result.exit_status, 0);
  result = run_program(
      ffmpeg, {"-v", "error", "-nostdin", "-y", "-i", "t.wav", "-c:a", "pcm_u8", "cut.voc"},
      dir.path());
  ASSERT_EQ(result.exit_status, 0);
  std::string cut = read_file(dir.file("cut.voc"));
  cut.resize(cut.size() - 100);  // the last continuation block loses its end
  write_file(dir.file("cut.voc"), cut);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"odd.voc",
       "The odd last sample was left out (a block holds an even number): 1 sample (0.000125 s)\n"},
      {"cut.voc", "A continuation block cut short by the end of the file was left out: "},
  };
  for (const auto& [input, line] : cases) {
    SCOPED_TRACE(input);
    write_file(dir.file("out.voc"), "old output");
    result = run_program(ENPAKT_BINARY, {input, "out.voc"}, dir.path());
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_TRUE(banner_of(result.output).starts_with(line)) << result.output;
    const std::string converted = read_file(dir.file("out.voc"));
    EXPECT_NE(converted, "old output");
    write_file(dir.file("out.voc"), "old output");
    result = run_program(ENPAKT_BINARY, {"--strict", input, "out.voc"}, dir.path());
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_TRUE(banner_of(result.output).starts_with(line)) << result.output;
    EXPECT_TRUE(banner_of(result.output)
                    .ends_with("Sound was left out, and --strict makes that a failure\n"));
    EXPECT_EQ(read_file(dir.file("out.voc")), "old output");
  }
}

}  // namespace
