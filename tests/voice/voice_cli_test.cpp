// Runs the real DEPAKT and ENPAKT binaries on fixture files made here, and
// checks what they print, their exit status and the bytes they write.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "common/version.h"
#include "tests/support/run_program.h"
#include "tests/voice/voc_fixtures.h"

namespace {

using test_support::file_exists;
using test_support::hex;
using test_support::read_file;
using test_support::run_program;
using test_support::TempDir;
using test_support::write_file;
using voice_test::as_string;
using voice_test::Bytes;

struct Tool {
  std::string name;
  std::string binary;
  std::string banner;
  std::string input;            // the worked example
  std::string expected_output;  // what the tool makes of it
};

std::string banner(const std::string& first_line, const std::string& what) {
  return first_line + "\n" + what +
         "\nVersion " SCENARIO_TOOLS_VERSION "\nFree software under the MIT licence.\n\n";
}

Bytes with_header(const Bytes& from_type_byte) {
  Bytes bytes = voice_test::header();
  voice_test::append(bytes, from_type_byte);
  return bytes;
}

const Tool kDepakt = {
    "DEPAKT",
    DEPAKT_BINARY,
    banner("DEPAKT - .VOC file decompression utility",
           "Expands the 4-bit ADPCM sound block of a .VOC file into 8-bit PCM samples."),
    as_string(with_header({1, 6, 0, 0, 0xA6, 1, 0x80, 0xF7, 0x73, 0x08, 0x00})),
    as_string(
        with_header({1, 0x0A, 0, 0, 0xA6, 0, 128, 0x7E, 0x82, 0x8A, 0x93, 0x94, 0x93, 0x94, 0x00})),
};

const Tool kEnpakt = {
    "ENPAKT",
    ENPAKT_BINARY,
    banner("ENPAKT - .VOC file compression utility",
           "Compresses the 8-bit PCM sound block of a .VOC file into 4-bit ADPCM codes."),
    as_string(with_header({1, 8, 0, 0, 0xA6, 0, 0x80, 0x80, 0x82, 0x87, 0x8C, 0x8A, 0x00})),
    // The closed-loop codes: the reference byte, then codes for DEPAKT.
    as_string(with_header({1, 5, 0, 0, 0xA6, 1, 0x80, 0x27, 0x75, 0x00})),
};

// The open-loop codes of the same samples.
const std::string kEnpaktOpenLoopOutput =
    as_string(with_header({1, 5, 0, 0, 0xA6, 1, 0x70, 0x47, 0x49, 0x00}));

const std::vector<const Tool*> kTools = {&kDepakt, &kEnpakt};

bool folder_is_empty(const std::string& path) {
  return std::filesystem::is_empty(path);
}

TEST(VoiceCli, WorkedExamplesThroughTheBinaries) {
  for (const Tool* tool : kTools) {
    TempDir dir;
    write_file(dir.file("in.voc"), tool->input);
    const auto result = run_program(tool->binary, {"in.voc", "out.voc"}, dir.path());
    EXPECT_EQ(result.output, tool->banner) << tool->name;
    EXPECT_EQ(result.exit_status, 0) << tool->name;
    const std::string output = read_file(dir.file("out.voc"));
    EXPECT_EQ(output, tool->expected_output)
        << tool->name << ": " << hex(output) << "\nexpected " << hex(tool->expected_output);
  }
}

// `--open-loop` selects the open-loop encoder, whose codes the worked example
// shows; it is ENPAKT's only option.
TEST(VoiceCli, OpenLoopOptionGivesTheOpenLoopCodes) {
  TempDir dir;
  write_file(dir.file("in.voc"), kEnpakt.input);
  const auto result = run_program(ENPAKT_BINARY, {"--open-loop", "in.voc", "out.voc"}, dir.path());
  EXPECT_EQ(result.output, kEnpakt.banner);
  EXPECT_EQ(result.exit_status, 0);
  const std::string output = read_file(dir.file("out.voc"));
  EXPECT_EQ(output, kEnpaktOpenLoopOutput) << hex(output);
}

TEST(VoiceCli, WrongArgumentsPrintUsageAndTouchNoFile) {
  const std::vector<std::vector<std::string>> arguments = {
      {},
      {"in.voc"},
      {"in.voc", "out.voc", "third.voc"},
      {"--closed-loop", "in.voc", "out.voc"},
      {"in.voc", "--open-loop", "out.voc"},
      {"--open-loop", "--open-loop", "in.voc", "out.voc"},
      {"--rate", "fast", "in.voc", "out.voc"},
      {"--rate", "0", "in.voc", "out.voc"},
      {"--strict", "--strict", "in.voc", "out.voc"},
      {"--wav", "--voc", "in.voc", "out.voc"}};
  for (const Tool* tool : kTools) {
    for (const auto& args : arguments) {
      TempDir dir;
      const auto result = run_program(tool->binary, args, dir.path());
      EXPECT_EQ(result.output, tool->banner + "USAGE: " + tool->name + " FILE1.VOC FILE2.VOC\n")
          << tool->name << " with " << args.size() << " arguments";
      EXPECT_EQ(result.exit_status, 1);
      EXPECT_TRUE(folder_is_empty(dir.path()));
    }
  }
  // DEPAKT has no option.
  TempDir dir;
  const auto result = run_program(DEPAKT_BINARY, {"--open-loop", "in.voc", "out.voc"}, dir.path());
  EXPECT_EQ(result.output, kDepakt.banner + "USAGE: DEPAKT FILE1.VOC FILE2.VOC\n");
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_TRUE(folder_is_empty(dir.path()));
}

TEST(VoiceCli, UnopenableFilesAreReportedAndNothingIsCreated) {
  for (const Tool* tool : kTools) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("folder"));
    write_file(dir.file("in.voc"), tool->input);
    write_file(dir.file("old.voc"), "keep me");
    struct Case {
      std::string input, output, message;
    };
    const std::vector<Case> cases = {
        {"missing.voc", "new.voc", "Unable to open input file"},
        {"missing.voc", "old.voc", "Unable to open input file"},
        {"folder", "new.voc", "Unable to open input file"},
        {"in.voc", "no/such/folder/out.voc", "Unable to open output file"},
        {"in.voc", "folder", "Unable to open output file"},
    };
    for (const Case& c : cases) {
      const auto result = run_program(tool->binary, {c.input, c.output}, dir.path());
      EXPECT_EQ(result.output, tool->banner + c.message + "\n") << tool->name << " " << c.input;
      EXPECT_EQ(result.exit_status, 1);
      EXPECT_FALSE(test_support::file_exists(dir.file("new.voc")));
      EXPECT_EQ(read_file(dir.file("old.voc")), "keep me");
    }
  }
}

// ENPAKT writes .VOC bytes only: under a WAV name they would be a file that
// WAV readers refuse, so such a name is refused before anything is written.
TEST(VoiceCli, EnpaktRefusesAnOutputNamedAsAWaveFile) {
  TempDir dir;
  write_file(dir.file("in.voc"), kEnpakt.input);
  write_file(dir.file("old.WAV"), "keep me");
  for (const std::string output : {"new.wav", "old.WAV"}) {
    const auto result = run_program(ENPAKT_BINARY, {"in.voc", output}, dir.path());
    EXPECT_EQ(result.output, kEnpakt.banner +
                                 "The output is a .VOC file: give it a name that does not end in "
                                 ".wav\n")
        << output;
    EXPECT_EQ(result.exit_status, 1);
  }
  EXPECT_FALSE(file_exists(dir.file("new.wav")));
  EXPECT_EQ(read_file(dir.file("old.WAV")), "keep me");
}

// Creating the output would empty the input before it is read.
TEST(VoiceCli, OutputNamingTheInputIsRefusedBeforeAnythingIsTruncated) {
  for (const Tool* tool : kTools) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("sub"));
    write_file(dir.file("in.voc"), tool->input);
    std::filesystem::create_hard_link(dir.file("in.voc"), dir.file("hardlink.voc"));
    std::vector<std::string> outputs = {"in.voc", "./in.voc", "sub/../in.voc", "hardlink.voc"};
    if (test_support::make_symlink("in.voc", dir.file("symlink.voc")))
      outputs.push_back("symlink.voc");
    for (const std::string& output : outputs) {
      const auto result = run_program(tool->binary, {"in.voc", output}, dir.path());
      EXPECT_EQ(result.output, tool->banner + "Input and output must be different files\n")
          << tool->name << " to " << output;
      EXPECT_EQ(result.exit_status, 1);
      EXPECT_EQ(read_file(dir.file("in.voc")), tool->input) << tool->name << " to " << output;
    }
  }
}

// A refused run leaves the output as it was: an old file keeps its bytes, a
// missing one is not created.
TEST(VoiceCli, RefusalLeavesTheOutputAsItWas) {
  for (const Tool* tool : kTools) {
    for (const bool existed : {false, true}) {
      TempDir dir;
      write_file(dir.file("in.voc"), tool->input.substr(0, 26));
      if (existed) write_file(dir.file("out.voc"), "old");
      const auto result = run_program(tool->binary, {"in.voc", "out.voc"}, dir.path());
      EXPECT_EQ(result.output,
                tool->banner +
                    "Please use RARUV to remove every field but voice data\nNo sound comes first "
                    "in this file: re-save it with the sound first, with sox in.voc out.voc\n");
      EXPECT_EQ(result.exit_status, 1);
      if (existed) {
        EXPECT_EQ(read_file(dir.file("out.voc")), "old") << tool->name;
      } else {
        EXPECT_FALSE(file_exists(dir.file("out.voc"))) << tool->name;
      }
    }
  }
}

// A truncated input is a failed run: reported, and no output is made.
TEST(VoiceCli, TruncatedInputIsAFailure) {
  for (const Tool* tool : kTools) {
    TempDir dir;
    write_file(dir.file("in.voc"), tool->input.substr(0, 34));
    const auto result = run_program(tool->binary, {"in.voc", "out.voc"}, dir.path());
    EXPECT_EQ(result.output, tool->banner + "Input file is truncated!\n") << tool->name;
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_FALSE(file_exists(dir.file("out.voc"))) << tool->name;
  }
}

// Read through a pipe, whose length is not known, a continuation block that
// the input ends inside adds the bytes that are there: the run converts them
// as a file with them in its first block and no terminator, and succeeds.
TEST(VoiceCli, ContinuationCutShortInAPipeConvertsWhatIsThere) {
#if defined(_WIN32)
  GTEST_SKIP() << "the pipe is made by a POSIX shell";
#else
  const Bytes first = {0x80, 0x80, 0x82, 0x87, 0x8C, 0x8A, 0x80, 0xF7, 0x73, 0x08};
  const Bytes present = {0x21, 0x43, 0x65, 0x87};  // of the 100 bytes the continuation claims
  for (const Tool* tool : kTools) {
    const int pack_byte = tool == &kDepakt ? 1 : 0;
    TempDir dir;
    Bytes cut = voice_test::voc(static_cast<std::int32_t>(first.size() + 2), pack_byte, first);
    voice_test::append(cut, {2, 100, 0, 0});
    voice_test::append(cut, present);
    write_file(dir.file("cut.voc"), as_string(cut));
    Bytes joined = first;
    voice_test::append(joined, present);
    write_file(dir.file("joined.voc"),
               as_string(voice_test::voc(static_cast<std::int32_t>(joined.size() + 2), pack_byte,
                                         joined)));
    const auto piped = run_program(
        "/bin/sh", {"-c", "cat cut.voc | \"$0\" /dev/stdin piped.voc", tool->binary}, dir.path());
    EXPECT_EQ(piped.output, tool->banner) << tool->name;
    EXPECT_EQ(piped.exit_status, 0) << tool->name;
    ASSERT_EQ(run_program(tool->binary, {"joined.voc", "joined.out"}, dir.path()).exit_status, 0);
    EXPECT_EQ(hex(read_file(dir.file("piped.voc"))), hex(read_file(dir.file("joined.out"))))
        << tool->name;
  }
#endif
}

// A full device fails the writes; the failure is one message and status 1.
// A refusal that comes first is the message.
TEST(VoiceCli, WriteErrorsAreReported) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full on this system";
  TempDir dir;
  const std::string big =
      as_string(voice_test::voc(1'000'002, 0, Bytes(1'000'000, 0x80)));  // more than a buffer
  write_file(dir.file("big.voc"), big);
  for (const Tool* tool : kTools) {
    write_file(dir.file("in.voc"), tool->input);
    const auto result = run_program(tool->binary, {"in.voc", "/dev/full"}, dir.path());
    EXPECT_EQ(result.output, tool->banner + "Unable to write output file\n") << tool->name;
    EXPECT_EQ(result.exit_status, 1);
  }
  const auto large = run_program(ENPAKT_BINARY, {"big.voc", "/dev/full"}, dir.path());
  EXPECT_EQ(large.output, kEnpakt.banner + "Unable to write output file\n");
  EXPECT_EQ(large.exit_status, 1);
  const auto refused = run_program(DEPAKT_BINARY, {"big.voc", "/dev/full"}, dir.path());
  EXPECT_EQ(refused.output, kDepakt.banner + ".VOC file is not packed!\n");
  EXPECT_EQ(refused.exit_status, 1);
}

// The largest block each tool takes, through both tools in turn: the
// compressed block of the largest 8-bit block is the largest packed block.
TEST(VoiceCli, LargestBlocksRoundTrip) {
  TempDir dir;
  Bytes samples(16'777'213);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<std::uint8_t>(128 + (i % 64 < 32 ? 20 : -20));
  }
  write_file(dir.file("pcm.voc"), as_string(voice_test::voc(16'777'215, 0, samples)));
  auto result = run_program(ENPAKT_BINARY, {"pcm.voc", "packed.voc"}, dir.path());
  ASSERT_EQ(result.exit_status, 0) << result.output;
  const Bytes packed = [&] {
    const std::string s = read_file(dir.file("packed.voc"));
    return Bytes(s.begin(), s.end());
  }();
  ASSERT_EQ(packed.size(), 33u + 8'388'606);
  EXPECT_EQ(voice_test::block_length(packed), 8'388'608);

  result = run_program(DEPAKT_BINARY, {"packed.voc", "pcm2.voc"}, dir.path());
  ASSERT_EQ(result.exit_status, 0) << result.output;
  const std::string expanded = read_file(dir.file("pcm2.voc"));
  ASSERT_EQ(expanded.size(), 2u * 8'388'608 + 29);
  const Bytes head(expanded.begin(), expanded.begin() + 32);
  EXPECT_EQ(voice_test::block_length(head), 2 * 8'388'608 - 2);
  EXPECT_EQ(expanded.back(), 0);
}

}  // namespace

// The generator behind the bundled example and the benchmark writes one
// sound block of the asked length, 8-bit or packed, and a terminator.
TEST(MakeTone, WritesOneBlockOfTheAskedShape) {
  struct Case {
    const char* signal;
    int pack_byte;
  };
  for (const Case& c : {Case{"tone", 0}, Case{"speech", 0}, Case{"noise", 0}, Case{"codes", 1}}) {
    TempDir dir;
    const auto result = run_program(
        MAKE_TONE_BINARY, {"--signal", c.signal, "--samples", "1000", "--rate", "8000", "t.voc"},
        dir.path());
    ASSERT_EQ(result.exit_status, 0) << c.signal << ": " << result.output;
    const std::string file = read_file(dir.file("t.voc"));
    ASSERT_EQ(file.size(), 26u + 6 + 1000 + 1) << c.signal;
    EXPECT_EQ(file.substr(0, 20), std::string(test_support::kVocSignature) + "\x1A") << c.signal;
    const Bytes head(file.begin() + 26, file.begin() + 32);
    EXPECT_EQ(head, (Bytes{1, 0xEA, 0x03, 0, 131, static_cast<std::uint8_t>(c.pack_byte)}))
        << c.signal << ": " << voice_test::hex(head);
    EXPECT_EQ(file.back(), 0) << c.signal;
  }
}

namespace {

double snr_db(const std::string& original, const std::string& decoded) {
  double signal = 0;
  double noise = 0;
  for (std::size_t i = 0; i < original.size(); ++i) {
    const double level = static_cast<unsigned char>(original[i]) - 128.0;
    const double error = static_cast<double>(static_cast<unsigned char>(original[i])) -
                         static_cast<unsigned char>(decoded[i]);
    signal += level * level;
    noise += error * error;
  }
  return noise == 0 ? 99.0 : 10 * std::log10(signal / noise);
}

// ENPAKT then DEPAKT keep a sound as closely as these floors, measured on
// sounds the tests make (a tone, a quiet tone, a chirp, speech-like sound
// with fricative noise); sox's OKI codes of the same samples come out 0.3 to
// 0.7 dB lower. The open-loop codes drift far below them.
TEST(VoiceRoundTrip, SignalToNoiseFloors) {
  struct Case {
    const char* signal;
    int rate;
    double floor_db;
  };
  const Case cases[] = {{"tone", 8000, 28.5},   {"quiet", 8000, 45.0}, {"chirp", 8000, 18.5},
                        {"chirp", 22050, 18.5}, {"speech", 8000, 7.5}, {"speech", 22050, 14.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.signal) + " at " + std::to_string(c.rate));
    TempDir dir;
    auto result = run_program(
        MAKE_TONE_BINARY,
        {"--signal", c.signal, "--samples", "16000", "--rate", std::to_string(c.rate), "in.voc"},
        dir.path());
    ASSERT_EQ(result.exit_status, 0);
    for (const bool open_loop : {false, true}) {
      std::vector<std::string> args = {"in.voc", "packed.voc"};
      if (open_loop) args.insert(args.begin(), "--open-loop");
      ASSERT_EQ(run_program(ENPAKT_BINARY, args, dir.path()).exit_status, 0);
      ASSERT_EQ(run_program(DEPAKT_BINARY, {"packed.voc", "out.voc"}, dir.path()).exit_status, 0);
      const std::string original = read_file(dir.file("in.voc")).substr(32, 16000);
      const std::string decoded = read_file(dir.file("out.voc")).substr(32, 16000);
      ASSERT_EQ(decoded.size(), original.size());
      if (open_loop) {
        EXPECT_LT(snr_db(original, decoded), c.floor_db - 5) << "open loop";
      } else {
        EXPECT_GE(snr_db(original, decoded), c.floor_db);
      }
    }
  }
}

}  // namespace
