// The forms of sound ENPAKT takes beside an 8-bit mono sound data block at
// byte 26, and DEPAKT's WAV output. Each form of the same sound must give the
// same codes as the plain block.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "tests/voice/voc_fixtures.h"
#include "voice/depakt.h"
#include "voice/enpakt.h"
#include "voice/resampler.h"

namespace {

using voice_test::append;
using voice_test::block;
using voice_test::Bytes;

const Bytes kSamples = {0x80, 0x80, 0x82, 0x87, 0x8C, 0x8A, 0x70, 0x55};
constexpr std::uint8_t kRateByte8000 = 0x83;  // 256 - 1,000,000 / 8000

// The plain form: a sound data block of kSamples at 8000 Hz, then a terminator.
Bytes plain() {
  Bytes data = kSamples;
  data.push_back(0);
  return voice_test::voc(static_cast<std::int32_t>(kSamples.size()) + 2, 0, data, kRateByte8000);
}

Bytes word(std::uint32_t value, int bytes) {
  Bytes b;
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  return b;
}

// kSamples as `bits`-bit frames of `channels` channels (8-bit unsigned,
// wider signed; 32 bits as floats when `floating`). Two channels differ, 3
// above and 3 below the sample, so that only their average gives the sample.
Bytes frames(int bits, int channels, bool floating = false) {
  Bytes b;
  for (std::uint8_t sample : kSamples) {
    for (int c = 0; c < channels; ++c) {
      const int spread = channels == 2 ? (c == 0 ? 3 : -3) : 0;
      const int centred = sample - 128 + spread;
      if (bits == 8) {
        b.push_back(static_cast<std::uint8_t>(sample + spread));
      } else if (floating) {
        const float value = static_cast<float>(centred) / 128;
        std::uint32_t w;
        std::memcpy(&w, &value, 4);
        append(b, word(w, 4));
      } else {
        append(b, word(static_cast<std::uint32_t>(centred) << (bits - 8), bits / 8));
      }
    }
  }
  return b;
}

Bytes after_header(Bytes blocks) {
  Bytes b = voice_test::header();
  append(b, blocks);
  return b;
}

Bytes type_9(int bits, int channels, int coding) {
  Bytes head = word(8000, 4);
  append(head, {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(channels),
                static_cast<std::uint8_t>(coding), 0, 0, 0, 0, 0});
  append(head, frames(bits, channels));
  Bytes b = block(9, head);
  b.push_back(0);
  return after_header(b);
}

Bytes wave(int coding, int bits, int channels, bool extensible = false) {
  const Bytes data = frames(bits, channels, coding == 3);
  Bytes format = word(extensible ? 0xFFFE : static_cast<std::uint32_t>(coding), 2);
  append(format, word(static_cast<std::uint32_t>(channels), 2));
  append(format, word(8000, 4));
  append(format, word(static_cast<std::uint32_t>(8000 * channels * bits / 8), 4));
  append(format, word(static_cast<std::uint32_t>(channels * bits / 8), 2));
  append(format, word(static_cast<std::uint32_t>(bits), 2));
  if (extensible) {
    append(format, word(22, 2));
    append(format, word(static_cast<std::uint32_t>(bits), 2));
    append(format, word(3, 4));
    append(format, word(static_cast<std::uint32_t>(coding), 2));
    append(format,
           {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71});
  }
  Bytes chunks = {'W', 'A', 'V', 'E', 'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
  append(chunks, {'f', 'm', 't', ' '});
  append(chunks, word(static_cast<std::uint32_t>(format.size()), 4));
  append(chunks, format);
  append(chunks, {'d', 'a', 't', 'a'});
  append(chunks, word(static_cast<std::uint32_t>(data.size()), 4));
  append(chunks, data);
  Bytes b = {'R', 'I', 'F', 'F'};
  append(b, word(static_cast<std::uint32_t>(chunks.size()), 4));
  append(b, chunks);
  return b;
}

// A WAV file with its data chunk's size field set to `size`.
Bytes with_data_size(Bytes b, std::uint32_t size) {
  const std::array<std::uint8_t, 4> tag = {'d', 'a', 't', 'a'};
  const auto at = std::search(b.begin(), b.end(), tag.begin(), tag.end()) - b.begin() + 4;
  const Bytes field = word(size, 4);
  std::copy(field.begin(), field.end(), b.begin() + at);
  return b;
}

// 8-bit forms give the plain block's codes; forms of more than 8 bits, coded
// against their full precision, give each other's.
TEST(SoundForms, EveryFormOfASoundGivesThePlainBlocksCodes) {
  const Bytes plain_file = plain();
  const voice_test::Run reference = voice_test::run_on(voice::enpakt_tool(), plain_file);
  ASSERT_EQ(reference.status, 0) << reference.console;
  const Bytes expected(reference.output.begin() + 26, reference.output.end());
  const voice_test::Run wide_reference = voice_test::run_on(voice::enpakt_tool(), wave(1, 16, 1));
  ASSERT_EQ(wide_reference.status, 0) << wide_reference.console;
  const Bytes wide_expected(wide_reference.output.begin() + 26, wide_reference.output.end());
  const Bytes body(plain_file.begin() + 26, plain_file.end());
  const std::string mixed = "Mixed down to mono from 2 channels\n";

  Bytes offset_30 = voice_test::header();
  // A valid header (version 1.10 and its check word) whose blocks start at 30.
  const Bytes valid = {0x1A, 30, 0, 0x0A, 0x01, 0x29, 0x11};
  std::copy(valid.begin(), valid.end(), offset_30.begin() + 19);
  append(offset_30, {0xEE, 0xEE, 0xEE, 0xEE});
  append(offset_30, body);

  // An extended block: time constant 65536 - 256,000,000 / (2 * 8000), 8-bit
  // PCM, stereo; then the sound data block it describes.
  Bytes stereo = block(8, {0x80, 0xC1, 0, 1});
  append(stereo, {1, 18, 0, 0, 0xA6, 0});
  append(stereo, frames(8, 2));
  stereo.push_back(0);

  struct Case {
    const char* what;
    Bytes input;
    std::string console;
  };
  const std::vector<Case> cases = {
      {"a text block first", after_header([&] {
         Bytes b = block(5, {'H', 'i', 0});
         append(b, body);
         return b;
       }()),
       ""},
      {"a marker and a text block first", after_header([&] {
         Bytes b = block(4, {1, 0});
         append(b, block(5, {0}));
         append(b, body);
         return b;
       }()),
       ""},
      {"a header with data offset 30", offset_30, ""},
      {"8-bit stereo in an extended block", after_header(stereo), mixed},
      {"type 9, 8-bit mono", type_9(8, 1, 0), ""},
      {"type 9, 8-bit stereo", type_9(8, 2, 0), mixed},
      {"type 9, 16-bit mono", type_9(16, 1, 4), ""},
      {"type 9, 16-bit stereo", type_9(16, 2, 4), mixed},
      {"WAV 8-bit mono", wave(1, 8, 1), ""},
      {"WAV 8-bit mono, a chunk after its data",
       [] {
         // Sound editors put tags and cue points after the sound.
         Bytes b = wave(1, 8, 1);
         append(b, {'L', 'I', 'S', 'T', 4, 0, 0, 0, 0x01, 0xFF, 0x01, 0xFF});
         b[4] = static_cast<std::uint8_t>(b[4] + 12);
         return b;
       }(),
       ""},
      {"WAV 16-bit stereo", wave(1, 16, 2), mixed},
      {"WAV 24-bit mono", wave(1, 24, 1), ""},
      // Written to a pipe, sox leaves the most whole frames below 0x7FFFF000
      // as the data size (of 6-byte frames 0x7FFFEFFC), ffmpeg 0xFFFFFFFF.
      {"WAV 24-bit stereo streamed by sox", with_data_size(wave(1, 24, 2), 0x7FFFEFFC), mixed},
      {"WAV 16-bit mono streamed by ffmpeg", with_data_size(wave(1, 16, 1), 0xFFFFFFFF), ""},
      {"WAV 32-bit float stereo", wave(3, 32, 2), mixed},
      {"WAV extensible 16-bit stereo", wave(1, 16, 2, true), mixed},
      {"WAV extensible 32-bit float mono", wave(3, 32, 1, true), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const voice_test::Run run = voice_test::run_on(voice::enpakt_tool(), c.input);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, c.console);
    ASSERT_GE(run.output.size(), 26u);
    const std::string what = c.what;
    const bool wide = what.find("16-bit") != std::string::npos ||
                      what.find("24-bit") != std::string::npos ||
                      what.find("float") != std::string::npos;
    EXPECT_EQ(voice_test::hex(Bytes(run.output.begin() + 26, run.output.end())),
              voice_test::hex(wide ? wide_expected : expected));
    // The output's header says where its block starts: byte 26.
    if (c.input[0] == 'R') {
      EXPECT_EQ(voice_test::hex(Bytes(run.output.begin(), run.output.begin() + 26)),
                "43 72 65 61 74 69 76 65 20 56 6F 69 63 65 20 46 69 6C 65 1A 1A 00 0A 01 29 11");
    } else {
      EXPECT_EQ(run.output[20], c.input == offset_30 ? 26 : c.input[20]);
    }
  }
}

TEST(SoundForms, UnreadableWaveFilesAreRefused) {
  const std::string unreadable =
      "Not a WAV file ENPAKT reads: it needs a \"fmt \" chunk before its \"data\" chunk\n";
  const std::string coding =
      "The WAV file's sound is not 8-, 16- or 24-bit integer or 32-bit float PCM\n";
  Bytes data_first = {'R', 'I', 'F', 'F', 12,  0,   0, 0, 'W', 'A',
                      'V', 'E', 'd', 'a', 't', 'a', 0, 0, 0,   0};
  Bytes a_law = wave(1, 8, 1);
  a_law[32] = 6;  // the coding of the fmt chunk, after "WAVE" and a LIST chunk
  Bytes twelve_bits = wave(1, 16, 1);
  twelve_bits[46] = 12;  // bits a sample
  const std::vector<std::pair<Bytes, std::string>> cases = {
      {data_first, unreadable},
      {Bytes(data_first.begin(), data_first.begin() + 14), unreadable},
      {a_law, coding},
      {twelve_bits, coding},
  };
  for (const auto& [input, message] : cases) {
    const voice_test::Run run = voice_test::run_on(voice::enpakt_tool(), input);
    EXPECT_EQ(run.status, 1) << voice_test::hex(input);
    EXPECT_EQ(run.console, message) << voice_test::hex(input);
  }
}

// Sound of more than 8 bits is coded against its full precision: DEPAKT's
// 16-bit output comes closer to the 16-bit source than when ENPAKT is given
// the source rounded to 8 bits: by 17 dB on a quiet tone (whose 8-bit copy is
// coarse), by 0.8 dB on a loud one.
TEST(SoundForms, SixteenBitSoundIsCodedAgainstItsFullPrecision) {
  // The gain is large where the 8-bit copy is coarse, small on loud sound.
  for (const auto& [amplitude, gain] : {std::pair{0.03, 10.0}, std::pair{0.5, 0.3}}) {
    SCOPED_TRACE(amplitude);
    constexpr int kCount = 8000;
    std::vector<int> source(kCount);
    Bytes data16;
    Bytes data8;
    for (int n = 0; n < kCount; ++n) {
      source[n] = static_cast<int>(std::lround(32767 * amplitude * std::sin(n * 0.3456)));
      append(data16, word(static_cast<std::uint32_t>(source[n]), 2));
      data8.push_back(static_cast<std::uint8_t>(std::lround(source[n] / 256.0) + 128));
    }
    Bytes wav16 = wave(1, 16, 1);
    wav16.resize(wav16.size() - 2 * kSamples.size());
    const std::size_t size_at = wav16.size() - 4;
    for (int i = 0; i < 4; ++i)
      wav16[size_at + i] = static_cast<std::uint8_t>(data16.size() >> (8 * i));
    append(wav16, data16);
    data8.push_back(0);
    const Bytes voc8 = voice_test::voc(kCount + 2, 0, data8, kRateByte8000);

    auto snr_of = [&](const Bytes& input) {
      const voice_test::Run packed = voice_test::run_on(voice::enpakt_tool(), input);
      EXPECT_EQ(packed.status, 0) << packed.console;
      voice::ConversionOptions sixteen;
      sixteen.wave_output = true;
      sixteen.sixteen_bit = true;
      const voice_test::Run decoded =
          voice_test::run_on(voice::depakt_tool(), packed.output, sixteen);
      EXPECT_EQ(decoded.status, 0) << decoded.console;
      double signal = 0;
      double noise = 0;
      for (int n = 16; n < kCount && 44 + 2 * n + 1 < static_cast<int>(decoded.output.size());
           ++n) {
        const int value =
            static_cast<std::int16_t>(decoded.output[44 + 2 * n] | decoded.output[45 + 2 * n] << 8);
        signal += static_cast<double>(source[n]) * source[n];
        noise += static_cast<double>(value - source[n]) * (value - source[n]);
      }
      return 10 * std::log10(signal / noise);
    };
    const double full = snr_of(wav16);
    const double eight = snr_of(voc8);
    std::printf("amplitude %.2f: %.1f dB from 16 bits, %.1f dB from 8 bits\n", amplitude, full,
                eight);
    EXPECT_GT(full, eight + gain);
  }
}

// A rate no block holds: resampled to the closest one where libsoxr is
// linked, else refused with the sox command that does it (the Windows build).
// --rate asks for another rate; the closest a block holds is written.
TEST(SoundForms, RatesABlockCannotHoldAreResampledOrRefused) {
  Bytes wav = wave(1, 16, 1);
  constexpr std::size_t kRateAt = 36;  // in the fmt chunk, after the LIST chunk
  auto with_rate = [&](std::uint32_t hz) {
    Bytes b = wav;
    for (int i = 0; i < 4; ++i) b[kRateAt + i] = static_cast<std::uint8_t>(hz >> (8 * i));
    return b;
  };
  ASSERT_EQ(voice_test::hex(Bytes(wav.begin() + kRateAt, wav.begin() + kRateAt + 4)),
            "40 1F 00 00");
  struct Case {
    std::uint32_t hz;
    std::int64_t asked;
    const char* resampled;  // the line, where it resamples
    int rate_byte;
  };
  const std::vector<Case> cases = {
      {11025, 0, "Resampled from 11025 Hz: written at 10989 Hz\n", 256 - 91},
      {8000, 11025, "Resampled from 8000 Hz: written at 10989 Hz\n", 256 - 91},
      {22050, 22222, "Resampled from 22050 Hz: written at 22222 Hz\n", 256 - 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hz);
    voice::ConversionOptions options;
    options.rate_hz = c.asked;
    const voice_test::Run run = voice_test::run_on(voice::enpakt_tool(), with_rate(c.hz), options);
    if (voice::can_resample()) {
      EXPECT_EQ(run.status, 0);
      EXPECT_TRUE(run.console.starts_with(c.resampled)) << run.console;
      ASSERT_GT(run.output.size(), 30u);
      EXPECT_EQ(run.output[30], c.rate_byte);
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.console,
                "The sound's rate is not one a .VOC block holds, and this build of ENPAKT cannot "
                "resample: make it " +
                    std::string(c.rate_byte == 256 - 91 ? "10989" : "22222") +
                    " Hz first, with sox in.wav -r " +
                    (c.rate_byte == 256 - 91 ? "10989" : "22222") + " out.wav\n");
    }
  }
  // A rate a block holds, asked for or not, is kept: 8000 Hz.
  voice::ConversionOptions same;
  same.rate_hz = 8000;
  const voice_test::Run kept = voice_test::run_on(voice::enpakt_tool(), wav, same);
  EXPECT_EQ(kept.status, 0);
  EXPECT_EQ(kept.console, "");
}

// DEPAKT's WAV output: the same 8-bit samples as its .VOC output after a
// 44-byte head, or with --16 each predictor times 16 (the worked codes
// 15, 7, 7, 3, 0, 8 and the terminator's 0 give -30, 33, 169, 306, 323, 307,
// 321), after the start level 0 in the reference byte's place.
TEST(SoundForms, DepaktWritesWaveFiles) {
  const Bytes packed = voice_test::voc(6, 1, {0x80, 0xF7, 0x73, 0x08, 0x00}, kRateByte8000);
  const voice_test::Run voc = voice_test::run_on(voice::depakt_tool(), packed);
  ASSERT_EQ(voc.status, 0);
  const std::string head8 =
      "52 49 46 46 2C 00 00 00 57 41 56 45 66 6D 74 20 10 00 00 00 01 00 01 00 40 1F 00 00 40 1F "
      "00 00 01 00 08 00 64 61 74 61 08 00 00 00";
  voice::ConversionOptions wav;
  wav.wave_output = true;
  const voice_test::Run run8 = voice_test::run_on(voice::depakt_tool(), packed, wav);
  EXPECT_EQ(run8.status, 0);
  EXPECT_EQ(voice_test::hex(run8.output),
            head8 + " " + voice_test::hex(Bytes(voc.output.begin() + 32, voc.output.end() - 1)));

  wav.sixteen_bit = true;
  const voice_test::Run run16 = voice_test::run_on(voice::depakt_tool(), packed, wav);
  EXPECT_EQ(run16.status, 0);
  EXPECT_EQ(voice_test::hex(run16.output),
            "52 49 46 46 34 00 00 00 57 41 56 45 66 6D 74 20 10 00 00 00 01 00 01 00 40 1F 00 00 "
            "80 3E 00 00 02 00 10 00 64 61 74 61 10 00 00 00 "
            "00 00 20 FE 10 02 90 0A 20 13 30 14 30 13 10 14");

  voice::ConversionOptions sixteen_voc;
  sixteen_voc.sixteen_bit = true;
  const voice_test::Run refused = voice_test::run_on(voice::depakt_tool(), packed, sixteen_voc);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.console, "--16 writes 16-bit WAV files: name the output .wav or add --wav\n");
}

}  // namespace
