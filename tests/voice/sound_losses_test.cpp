// No sound is lost quietly: every loss is one line with the samples and
// seconds left out, --strict makes any loss a failure, and a length field
// that sox wrapped is reported as too long.
#include <gtest/gtest.h>

#include "tests/voice/voc_fixtures.h"
#include "voice/depakt.h"
#include "voice/enpakt.h"

namespace {

using voice_test::append;
using voice_test::block;
using voice_test::Bytes;

constexpr std::uint8_t kRateByte8000 = 0x83;
const std::string kStrict = "Sound was left out, and --strict makes that a failure\n";

// A sound data block of `samples` bytes at 8000 Hz (the pack byte given),
// then `after`.
Bytes sound(int samples, int pack_byte, const Bytes& after) {
  Bytes data(static_cast<std::size_t>(samples), 0x90);
  append(data, after);
  return voice_test::voc(samples + 2, pack_byte, data, kRateByte8000);
}

TEST(SoundLosses, EachLossIsOneLineAndStrictMakesItAFailure) {
  // 80 bytes of a continuation block whose length says 800.
  Bytes cut = block(2, Bytes(80, 0x91));
  cut[1] = 0x20;
  cut[2] = 0x03;
  Bytes stereo_9 = voice_test::header();
  Bytes head = {0x40, 0x1F, 0, 0, 16, 2, 4, 0, 0, 0, 0, 0};
  append(head, Bytes(4 * 10 + 3, 0x10));  // ten frames and three bytes of another
  append(stereo_9, block(9, head));
  stereo_9.push_back(0);

  struct Case {
    const char* what;
    const voice::VoiceTool& tool;
    Bytes input;
    std::string lines;
  };
  const std::vector<Case> cases = {
      {"odd last sample", voice::enpakt_tool(), sound(9, 0, {0}),
       "The odd last sample was left out (a block holds an even number): 1 sample (0.000125 s)\n"},
      {"a second sound block and silence", voice::enpakt_tool(),
       [] {
         Bytes b = sound(10, 0, block(1, Bytes{kRateByte8000, 0, 1, 2, 3, 4}));
         append(b, block(3, {0x3F, 0x1F, kRateByte8000}));  // 8000 samples of silence
         b.push_back(0);
         return b;
       }(),
       "2 sound blocks after the first were not converted\n"
       "Left out with them: 8004 samples (1.000 s) of sound\n"},
      {"a continuation cut short", voice::enpakt_tool(), sound(10, 0, cut),
       "A continuation block cut short by the end of the file was left out: 80 samples (0.010 "
       "s)\n"},
      {"a continuation cut short", voice::depakt_tool(), sound(10, 1, cut),
       "A continuation block cut short by the end of the file was left out: 160 samples (0.020 "
       "s)\n"},
      {"a later packed block", voice::depakt_tool(),
       sound(10, 1,
             [] {
               Bytes b = block(1, Bytes{kRateByte8000, 1, 1, 2, 3, 4});
               b.push_back(0);
               return b;
             }()),
       "1 sound block after the first was not converted\n"
       "Left out with them: 8 samples (0.001 s) of sound\n"},
      {"a stereo frame cut short", voice::enpakt_tool(), stereo_9,
       "Mixed down to mono from 2 channels\n"
       "An incomplete sample frame at the end was left out: 3 bytes\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tool.usage) + ": " + c.what);
    const voice_test::Run run = voice_test::run_on(c.tool, c.input);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, c.lines);
    voice::ConversionOptions strict;
    strict.strict = true;
    const voice_test::Run strict_run = voice_test::run_on(c.tool, c.input, strict);
    EXPECT_EQ(strict_run.status, 1);
    EXPECT_EQ(strict_run.console, c.lines + kStrict);
  }

  // Without a loss --strict changes nothing; a mix-down alone is no loss.
  voice::ConversionOptions strict;
  strict.strict = true;
  const voice_test::Run whole = voice_test::run_on(voice::enpakt_tool(), sound(10, 0, {0}), strict);
  EXPECT_EQ(whole.status, 0);
  EXPECT_EQ(whole.console, "");
}

// sox writes the length of a sound of 16,777,214 samples (one more than a
// block holds) into 24 bits as 0. The data runs on to the terminator.
TEST(SoundLosses, AWrappedLengthIsTooLongWithTheSoxCommandThatSplits) {
  constexpr std::int64_t kSamples = 16'777'214;
  Bytes input = voice_test::voc(0, 0, {}, 0x9C);  // 256 - 1,000,000 / 10,000: 10 kHz
  input.resize(input.size() + kSamples, 0x80);
  input.push_back(0);
  const voice_test::Run run = voice_test::run_on(voice::enpakt_tool(), input);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(
      run.console,
      ".VOC block is too long!\n"
      "The block's 24-bit length has wrapped: its sound is 16777214 samples (1677.721 s), and "
      "a block holds at most 16777213 samples (1677.721 s); split it with sox in.voc part.voc "
      "trim 0 1677 : newfile : restart\n");
  // A block of length 0 that ends at once stays too short.
  const voice_test::Run empty =
      voice_test::run_on(voice::enpakt_tool(), voice_test::voc(0, 0, {0}));
  EXPECT_EQ(empty.console, ".VOC block is too short!\n");
}

}  // namespace
