// The container checks of both tools, on damaged or unsuitable inputs: each
// refusal's message and the partial output it leaves.
#include "voice/voc_container.h"

#include <gtest/gtest.h>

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
  const char* raruv = "Please use RARUV to remove every field but voice data\n";
  Bytes text_block_first = voice_test::header();
  voice_test::append(text_block_first, {5, 3, 0, 0, 'H', 'i', 0});
  voice_test::append(text_block_first, Bytes(packed.begin() + 26, packed.end()));

  const std::vector<Refusal> cases = {
      {"empty input", depakt, {}, raruv, 26},
      {"header only", enpakt, voice_test::header(), raruv, 26},
      {"text block ahead of the sound block", depakt, text_block_first, raruv, 26},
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
