// The container checks of both tools, on damaged or unsuitable inputs: each
// refusal's message and the partial output it leaves.
#include "voice/voc_container.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/voice/voc_fixtures.h"
#include "voice/depakt.h"
#include "voice/enpakt.h"

namespace {

using voice_test::Bytes;

Bytes cut(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

struct Refusal {
  const char* what;
  const voice::VoiceTool& tool;
  Bytes input;
  const char* message;  // as printed, with its line feed(s)
  std::size_t output_size;
};

TEST(VocContainer, RefusalsPrintOneMessageAndKeepThePartialOutput) {
  const voice::VoiceTool& depakt = voice::depakt_tool();
  const voice::VoiceTool& enpakt = voice::enpakt_tool();
  const Bytes packed = voice_test::voc(6, 1, {0x80, 0xF7, 0x73, 0x08, 0x00});
  const Bytes pcm = voice_test::voc(8, 0, {0x80, 0x80, 0x82, 0x87, 0x8C, 0x8A, 0x00});
  const char* raruv =
      "Please use RARUV to remove every field but voice data\nNo sound comes first in this file: "
      "re-save it with the sound first, with sox in.voc out.voc\n";

  const char* not_voc = "Not a .VOC file: it does not begin with \"Creative Voice File\"\n";
  Bytes wav = pcm;
  std::copy_n("RIFF\x24\x00\x00\x00WAVEfmt ", 16, wav.begin());
  Bytes type_9 = voice_test::header();
  // A-law: a coding that neither tool takes.
  voice_test::append(type_9, voice_test::block(9, {0x40, 0x1F, 0, 0, 8, 2, 6, 0, 0, 0, 0, 0}));

  const std::vector<Refusal> cases = {
      {"empty input", depakt, {}, not_voc, 26},
      {"a WAV file", depakt, wav, not_voc, 26},
      {"a signature with one letter changed", depakt,
       [&] {
         Bytes b = packed;
         b[9] = 'v';
         return b;
       }(),
       not_voc, 26},
      {"header only", enpakt, voice_test::header(), raruv, 26},
      {"A-law in a type 9 block", enpakt, type_9,
       "The sound is in a type 9 block (16-bit, stereo or another coding): convert it to 8-bit "
       "mono first\nENPAKT takes 8-bit and 16-bit PCM, mono or stereo, from a type 9 block: this "
       "one holds another coding; sox in.voc -e unsigned -b 8 out.voc converts it\n",
       26},
      {"a type 9 block", depakt, type_9,
       "The sound is in a type 9 block (16-bit, stereo or another coding): DEPAKT expands only "
       "4-bit ADPCM blocks\n",
       26},
      {"silence ahead of the sound block", depakt,
       [&] {
         Bytes b = voice_test::header();
         voice_test::append(b, voice_test::block(3, {0x10, 0, 0xA6}));
         voice_test::append(b, Bytes(packed.begin() + 26, packed.end()));
         return b;
       }(),
       raruv, 26},
      {"block type 2", enpakt,
       [&] {
         Bytes b = pcm;
         b[26] = 2;
         return b;
       }(),
       raruv, 26},
      {"end after the type byte", depakt, cut(packed, 27),
       ".VOC file must be 2 to 1 compression!\n\n", 27},
      {"end after the type byte", enpakt, cut(pcm, 27), ".VOC file is packed!\n", 27},
      {"end inside the length", enpakt, cut(pcm, 29), ".VOC file is packed!\n", 27},
      {"8-bit block", depakt, voice_test::voc(8, 0, {1, 2, 3}), ".VOC file is not packed!\n", 27},
      {"pack byte 2", depakt, voice_test::voc(6, 2, {1, 2, 3}),
       ".VOC file must be 2 to 1 compression!\n\n", 27},
      {"pack byte 3", depakt, voice_test::voc(6, 3, {1, 2, 3}),
       ".VOC file must be 2 to 1 compression!\n\n", 27},
      {"pack byte 1", enpakt, packed, ".VOC file is packed!\n", 27},
      {"pack byte 2", enpakt, voice_test::voc(6, 2, {1, 2, 3}), ".VOC file is packed!\n", 27},
      {"pack byte 3", enpakt, voice_test::voc(6, 3, {1, 2, 3}), ".VOC file is packed!\n", 27},
      // Lengths whose output block the length field cannot describe.
      {"L = 0", depakt, voice_test::voc(0, 1, {}), ".VOC block is too short!\n", 27},
      {"L = 2", depakt, voice_test::voc(2, 1, {0x80}), ".VOC block is too short!\n", 27},
      {"L = 8,388,609", depakt, voice_test::voc(8'388'609, 1, {}), ".VOC block is too long!\n", 27},
      {"largest L", depakt, voice_test::voc(0xFFFFFF, 1, {}), ".VOC block is too long!\n", 27},
      {"L = 0", enpakt, voice_test::voc(0, 0, {}), ".VOC block is too short!\n", 27},

  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(std::string(c.tool.usage) + ": " + c.what);
    voice_test::Run run = voice_test::run_on(c.tool, c.input);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.console, c.message);
    ASSERT_EQ(run.output.size(), c.output_size) << voice_test::hex(run.output);
    // The header bytes present are copied, the missing ones written as 0xFF.
    for (std::size_t i = 0; i < 26; ++i) {
      const int expected = i < c.input.size() ? c.input[i] : 0xFF;
      EXPECT_EQ(run.output[i], expected) << "offset " << i;
    }
    if (c.output_size == 27) {
      EXPECT_EQ(run.output[26], 1);
    }
  }
}

// Block heads that the checks let through, as the tools write them back.
TEST(VocContainer, BlockHeadKeepsTheRateByteAndRewritesLengthAndPackByte) {
  struct Case {
    const voice::VoiceTool& tool;
    Bytes input;
    Bytes head;  // output bytes 26 to 31
  };
  const std::vector<Case> cases = {
      {voice::depakt_tool(), voice_test::voc(1002, 1, {}, 0x83), {1, 0xD2, 0x07, 0x00, 0x83, 0}},
      {voice::depakt_tool(),
       voice_test::voc(8'388'608, 1, {}, 0x00),
       {1, 0xFE, 0xFF, 0xFF, 0x00, 0}},
      {voice::enpakt_tool(), voice_test::voc(1002, 0, {}, 0xFF), {1, 0xF6, 0x01, 0x00, 0xFF, 1}},
      {voice::enpakt_tool(),
       voice_test::voc(0xFFFFFF, 0, {}, 0x9C),
       {1, 0x00, 0x00, 0x80, 0x9C, 1}},
  };
  for (const Case& c : cases) {
    voice_test::Run run = voice_test::run_on(c.tool, c.input);
    ASSERT_GE(run.output.size(), 32u);
    EXPECT_EQ(Bytes(run.output.begin() + 26, run.output.begin() + 32), c.head)
        << c.tool.usage << ": " << voice_test::hex(run.output);
  }
}

}  // namespace

namespace {

struct Tool {
  const char* name;
  const voice::VoiceTool& tool;
  int pack_byte;
  voice::ConversionOptions options;
};

const std::vector<Tool> kTools = {{"DEPAKT", voice::depakt_tool(), 1, {}},
                                  {"ENPAKT", voice::enpakt_tool(), 0, {}},
                                  {"ENPAKT --open-loop", voice::enpakt_tool(), 0, {true}}};

// Sound data that varies, so that any sample lost or doubled shows.
Bytes sound_bytes(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::uint8_t>(128 + 60 * std::sin(i * 0.3));
  return bytes;
}

// The sound's data in a first block and continuation blocks cut at `cuts`.
Bytes split_into_blocks(const Bytes& data, int pack_byte, const std::vector<std::size_t>& cuts) {
  Bytes file = voice_test::voc(static_cast<std::int32_t>(cuts[0] + 2), pack_byte,
                               Bytes(data.begin(), data.begin() + cuts[0]));
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    const std::size_t end = i + 1 < cuts.size() ? cuts[i + 1] : data.size();
    voice_test::append(file,
                       voice_test::block(2, Bytes(data.begin() + cuts[i], data.begin() + end)));
  }
  return file;
}

// Continuation blocks are part of the first block's sound: the output is the
// one of a single block holding all the data, with its length rewritten.
TEST(SoundSpanningBlocks, ContinuationBlocksAreConvertedWithTheFirst) {
  const Bytes data = sound_bytes(1001);
  for (const Tool& t : kTools) {
    Bytes whole = voice_test::voc(static_cast<std::int32_t>(data.size() + 2), t.pack_byte, data);
    whole.push_back(0);
    const voice_test::Run expected = voice_test::run_on(t.tool, whole, t.options);
    ASSERT_EQ(expected.status, 0) << t.name << expected.console;
    for (const std::vector<std::size_t>& cuts :
         std::vector<std::vector<std::size_t>>{{1}, {2, 2, 743}, {500}, {999, 1000}}) {
      Bytes split = split_into_blocks(data, t.pack_byte, cuts);
      split.push_back(0);
      SCOPED_TRACE(std::string(t.name) + " first cut " + std::to_string(cuts[0]));
      const voice_test::Run run = voice_test::run_on(t.tool, split, t.options);
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.console, expected.console);  // the odd last sample's line for ENPAKT
      EXPECT_TRUE(run.output == expected.output);
      EXPECT_EQ(voice_test::block_length(run.output), static_cast<int>(run.output.size()) - 31);
    }
  }
}

// Sound after the first sound is not converted and is reported in one line;
// blocks without sound are ignored, and bytes that are no whole block end
// the walk without a failure.
TEST(SoundSpanningBlocks, LaterSoundIsReportedAndTrailingBytesIgnored) {
  using voice_test::block;
  auto join = [](std::initializer_list<Bytes> parts) {
    Bytes bytes;
    for (const Bytes& part : parts) voice_test::append(bytes, part);
    return bytes;
  };
  struct Case {
    const char* what;
    Bytes after;
    const char* console;
  };
  const Bytes sound = {0xA6, 0, 1, 2, 3, 4};
  const std::vector<Case> cases = {
      {"nothing", {}, ""},
      {"a terminator, then sound", join({{0}, block(1, sound)}), ""},
      {"a marker and a text", join({block(4, {1, 0}), block(5, {'H', 'i', 0}), {0}}), ""},
      {"silence", join({block(3, {0x10, 0, 0xA6}), {0}}),
       "1 sound block after the first was not converted\n"},
      {"a sound block and a type 9 block", join({block(1, sound), block(9, Bytes(16, 1)), {0}}),
       "2 sound blocks after the first were not converted\n"},
      {"a continuation after a marker", join({block(4, {1, 0}), block(2, {1, 2, 3}), {0}}),
       "1 sound block after the first was not converted\n"},
      {"repeat, extended", join({block(6, {2, 0}), block(7, {}), block(8, {0, 0, 0, 0}), {0}}),
       "3 sound blocks after the first were not converted\n"},
      {"a lone sound block type", {1}, ""},
      {"a lone continuation block type", {2}, ""},
      {"a lone type 9", {9}, ""},
      {"a block head cut short", {1, 9, 0}, ""},
      {"a length past the end", join({{1, 0xFF, 0xFF, 0x00}, sound}), ""},
  };
  const Bytes data = sound_bytes(300);
  for (const Tool& t : kTools) {
    Bytes alone = voice_test::voc(302, t.pack_byte, data);
    alone.push_back(0);
    const voice_test::Run expected = voice_test::run_on(t.tool, alone, t.options);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(t.name) + ": " + c.what);
      Bytes input = voice_test::voc(302, t.pack_byte, data);
      voice_test::append(input, c.after);
      const voice_test::Run run = voice_test::run_on(t.tool, input, t.options);
      EXPECT_EQ(run.status, 0);
      // The count of blocks, then the samples left out with them (counted
      // in SoundLosses), on a line of its own.
      const std::string console = c.console;
      EXPECT_EQ(run.console.substr(0, console.size()), console);
      EXPECT_EQ(run.console.substr(console.size()).starts_with("Left out with them: "),
                !console.empty())
          << run.console;
      // DEPAKT's last sample comes from the byte after the sound.
      const std::size_t last = run.output.size() - (t.pack_byte == 1 ? 2 : 1);
      EXPECT_TRUE(Bytes(run.output.begin(), run.output.begin() + last) ==
                  Bytes(expected.output.begin(), expected.output.begin() + last));
      EXPECT_EQ(run.output.size(), expected.output.size());
    }
  }
}

// A continuation block that the input ends inside is left out: the run
// converts the sound before it, says how much it left out, and succeeds.
TEST(SoundSpanningBlocks, ContinuationRunningPastTheEndIsIgnored) {
  const Bytes data = sound_bytes(120);
  for (const Tool& t : kTools) {
    SCOPED_TRACE(t.name);
    Bytes cut = voice_test::voc(102, t.pack_byte, Bytes(data.begin(), data.begin() + 100));
    voice_test::append(cut, {2, 100, 0, 0});
    voice_test::append(cut, Bytes(data.begin() + 100, data.end()));
    Bytes alone = voice_test::voc(102, t.pack_byte, Bytes(data.begin(), data.begin() + 100));
    alone.push_back(0);
    const voice_test::Run expected = voice_test::run_on(t.tool, alone, t.options);
    for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, cut.size()}) {
      voice::ChunkedMemoryInput input(cut, chunk);
      const voice_test::Run run = voice_test::run_on(t.tool, input, t.options);
      EXPECT_EQ(run.status, 0);
      // 20 bytes: 20 samples, or 40 codes.
      EXPECT_EQ(run.console, t.pack_byte == 1 ? "A continuation block cut short by the end of the "
                                                "file was left out: 40 samples (0.004 s)\n"
                                              : "A continuation block cut short by the end of the "
                                                "file was left out: 20 samples (0.002 s)\n");
      EXPECT_TRUE(run.output == expected.output) << voice_test::hex(run.output);
    }
  }
}

// A sound whose converted length the 3-byte field cannot hold, or that DEPAKT
// would refuse, is refused when the continuation that takes it there is met.
TEST(SoundSpanningBlocks, SoundTooLongForOneBlockIsRefused) {
  struct Case {
    const Tool& tool;
    std::int32_t first_length;  // the largest each tool takes in one block
  };
  for (const Case& c : {Case{kTools[0], 8'388'608}, Case{kTools[1], 16'777'215}}) {
    SCOPED_TRACE(c.tool.name);
    Bytes input = voice_test::voc(c.first_length, c.tool.pack_byte,
                                  Bytes(static_cast<std::size_t>(c.first_length - 2), 0x80));
    voice_test::append(input, voice_test::block(2, {0x80, 0x80}));
    const voice_test::Run run = voice_test::run_on(c.tool.tool, input, c.tool.options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.console, ".VOC block is too long!\n");
  }
}

// A first block and continuations that reach exactly the largest block
// DEPAKT takes are converted as one; one byte more is refused.
TEST(SoundSpanningBlocks, LargestSoundDepaktTakesMaySpanBlocks) {
  constexpr std::int32_t kLargest = 8'388'608;  // the block's length: rate and pack byte and data
  constexpr std::size_t kFirstData = 4'000'000;
  constexpr std::size_t kSecondData = 1'000'000;
  for (const std::size_t extra : {std::size_t{0}, std::size_t{1}}) {
    SCOPED_TRACE(extra == 0 ? "exactly the largest" : "one byte more");
    const std::size_t third_data = kLargest - 2 - kFirstData - kSecondData + extra;
    Bytes input = voice_test::voc(kFirstData + 2, 1, Bytes(kFirstData, 0x77));
    voice_test::append(input, voice_test::block(2, Bytes(kSecondData, 0x77)));
    voice_test::append(input, voice_test::block(2, Bytes(third_data, 0x77)));
    input.push_back(0);
    const voice_test::Run run = voice_test::run_on(voice::depakt_tool(), input);
    if (extra == 0) {
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.console, "");
      EXPECT_EQ(voice_test::block_length(run.output), 2 * kLargest - 2);
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.console, ".VOC block is too long!\n");
    }
  }
}

}  // namespace
