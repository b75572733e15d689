// The closed-loop encoder through ENPAKT, checked against what DEPAKT makes
// of its codes: a slow exhaustive search over every code sequence of short
// blocks, known answers, every kernel against the plainly written reference,
// and the step and index tables pinned entry by entry.
#include "voice/closed_loop_encoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <type_traits>

#include "tests/voice/closed_loop_reference.h"
#include "tests/voice/code_signals.h"
#include "tests/voice/voc_fixtures.h"
#include "voice/adpcm.h"
#include "voice/depakt.h"
#include "voice/enpakt.h"

namespace {

using voice_test::Bytes;

// The samples DEPAKT writes for ENPAKT's output of `samples`.
Bytes round_trip(const Bytes& samples, Bytes* codes = nullptr, bool open_loop = false) {
  Bytes data = samples;
  data.push_back(0);
  const voice_test::Run packed = voice_test::run_on(
      voice::enpakt_tool(), voice_test::voc(static_cast<std::int32_t>(samples.size() + 2), 0, data),
      {.open_loop = open_loop});
  EXPECT_EQ(packed.status, 0) << packed.console;
  if (codes != nullptr) *codes = Bytes(packed.output.begin() + 32, packed.output.end() - 1);
  const voice_test::Run expanded = voice_test::run_on(voice::depakt_tool(), packed.output);
  EXPECT_EQ(expanded.status, 0) << expanded.console;
  return Bytes(expanded.output.begin() + 32, expanded.output.end() - 1);
}

long squared_error(const Bytes& a, const Bytes& b) {
  long sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
  return sum;
}

// The least squared error any code bytes can give for a block of four or
// six samples through DEPAKT, found by trying all code bytes: DEPAKT writes
// 128 for the first sample, decodes the codes of the samples between from the
// code bytes after the reference byte, and the last sample from the
// terminator's code 0. Written from the decoder's rules alone (no table of
// the library).
long least_error(const Bytes& x) {
  const int steps[49] = {16,  17,  19,  21,  23,  25,   28,   31,   34,   37,  41,  45,  50,
                         55,  60,  66,  73,  80,  88,   97,   107,  118,  130, 143, 157, 173,
                         190, 209, 230, 253, 279, 307,  337,  371,  408,  449, 494, 544, 598,
                         658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552};
  const int changes[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
  const int coded = static_cast<int>(x.size()) - 2;  // the samples between the first and last
  long best = std::numeric_limits<long>::max();
  for (unsigned codes = 0; codes < 1u << (4 * coded); ++codes) {
    int predictor = 0;
    int index = 0;
    long error = (128 - x[0]) * (128 - x[0]);
    for (int n = 0; n <= coded; ++n) {
      const unsigned code = n < coded ? codes >> (4 * (coded - 1 - n)) & 15 : 0;
      int difference = steps[index] * (2 * static_cast<int>(code & 7) + 1) / 8;
      if (code & 8) difference = -difference;
      predictor = std::min(std::max(predictor + difference, -2048), 2047);
      index = std::min(std::max(index + changes[code & 7], 0), 48);
      const int sample = (predictor >> 4) + 128;  // an arithmetic shift
      error += (sample - x[n + 1]) * (sample - x[n + 1]);
    }
    best = std::min(best, error);
  }
  return best;
}

// Blocks of four samples whose last one, decoded from the terminator's code
// 0, pulls the best codes away from the best ones for the first three: the
// search weighs that last sample in and reaches the least error any codes
// give. (The search is not exhaustive: on other blocks it may stay above.)
TEST(ClosedLoopEncoder, FourSampleBlocksWeighTheTerminatorsSample) {
  const std::vector<Bytes> blocks = {
      {128, 128, 128, 128},     {0x92, 0x9D, 0xB7, 0xE6}, {0x6A, 0x4E, 0x5C, 0x4D},
      {0x69, 0x5D, 0x40, 0x08}, {0x71, 0x85, 0x8B, 0xA3}, {0x62, 0x53, 0x50, 0x60},
      {0x82, 0x8E, 0x88, 0xA2},
  };
  for (const Bytes& samples : blocks) {
    EXPECT_EQ(squared_error(round_trip(samples), samples), least_error(samples))
        << voice_test::hex(samples);
  }
}

// The error through DEPAKT of the codes the plainly written search chooses:
// ENPAKT writes the first sample as the reference byte (DEPAKT writes 128
// there) and searches the codes of the others.
long reference_error(const Bytes& samples) {
  const Bytes coded(samples.begin() + 1, samples.end());
  return (128 - samples[0]) * (128 - samples[0]) +
         static_cast<long>(voice_test::closed_loop_reference(coded).error);
}

// The worked example's samples. The reference byte is the first sample,
// then the codes the plainly written search chooses for the others; what
// DEPAKT makes of them has that search's error. No codes do better than an
// error of 4; the open-loop codes give 77.
TEST(ClosedLoopEncoder, WorkedExampleKnownAnswer) {
  const Bytes samples = {0x80, 0x80, 0x82, 0x87, 0x8C, 0x8A};
  Bytes codes;
  const Bytes decoded = round_trip(samples, &codes);
  Bytes expected_codes = {samples[0]};
  voice_test::append(
      expected_codes,
      voice_test::closed_loop_reference(Bytes(samples.begin() + 1, samples.end())).bytes);
  EXPECT_EQ(voice_test::hex(codes), voice_test::hex(expected_codes));
  EXPECT_EQ(squared_error(decoded, samples), reference_error(samples));
  EXPECT_EQ(least_error(samples), 4);
  EXPECT_EQ(squared_error(round_trip(samples, nullptr, true), samples), 77);
}

// On short blocks ENPAKT's error is the plainly written search's, between the
// least error any codes give (the step to full scale is the search's worst:
// it does not try the largest codes that would raise the step before the
// jump) and the open-loop codes' error.
TEST(ClosedLoopEncoder, ShortBlocksComeNearTheLeastPossibleError) {
  const std::vector<Bytes> blocks = {
      {128, 128, 128, 128, 128, 128},  // silence
      {128, 140, 160, 180, 200, 220},  // a ramp
      {128, 128, 255, 255, 255, 255},  // a step to full scale
      {128, 100, 60, 40, 60, 100},     // a dip
      {200, 130, 126, 131, 125, 129},  // a first sample DEPAKT cannot give
  };
  for (const Bytes& samples : blocks) {
    SCOPED_TRACE(voice_test::hex(samples));
    const long closed = squared_error(round_trip(samples), samples);
    const long open = squared_error(round_trip(samples, nullptr, true), samples);
    EXPECT_EQ(closed, reference_error(samples));
    EXPECT_GE(closed, least_error(samples));
    EXPECT_LE(closed, open);
  }
}

// DEPAKT skips the reference byte and starts from predictor 0 (level 128):
// the closed-loop codes are chosen for that start, so a sound that starts
// away from the mid level is reached within a few samples, and once the step
// has shrunk back (one index a sample) it is held exactly.
TEST(ClosedLoopEncoder, StartAwayFromMidLevelIsReachedAndHeld) {
  Bytes samples(64, 40);
  const Bytes decoded = round_trip(samples);
  EXPECT_EQ(decoded[0], 128);
  for (std::size_t i = 6; i < samples.size(); ++i) {
    EXPECT_LE(std::abs(decoded[i] - 40), 5) << "sample " << i << ": " << voice_test::hex(decoded);
  }
  for (std::size_t i = 32; i + 1 < samples.size(); ++i) {
    EXPECT_EQ(decoded[i], 40) << "sample " << i << ": " << voice_test::hex(decoded);
  }
}

// The encoder's bytes are the same however the samples are split between
// calls, down to one sample a call.
TEST(ClosedLoopEncoder, SameCodesForEverySplitOfTheSamples) {
  std::mt19937 random(9);
  std::vector<std::uint8_t> samples(3001);
  int level = 128;
  for (auto& s : samples) {
    level = std::clamp(level + static_cast<int>(random() % 41) - 20, 0, 255);
    s = static_cast<std::uint8_t>(level);
  }
  auto encode = [&](std::size_t piece) {
    voice::ClosedLoopEncoder encoder;
    std::vector<std::uint8_t> bytes(samples.size() / 2 + 64);
    std::size_t written = 0;
    for (std::size_t i = 0; i + 1 < samples.size(); i += piece) {
      const std::size_t n = std::min(piece, samples.size() - 1 - i);
      written += encoder.encode(samples.data() + i, n, bytes.data() + written);
    }
    written += encoder.finish(samples.back(), bytes.data() + written);
    bytes.resize(written);
    return bytes;
  };
  const auto whole = encode(samples.size());
  EXPECT_EQ(whole.size(), samples.size() / 2);  // 3000 codes, two a byte
  for (std::size_t piece : {1, 2, 7, 16, 17}) EXPECT_TRUE(encode(piece) == whole) << piece;
}

using Kernel = voice::ClosedLoopEncoder::Kernel;

// The codes of `samples` (the last one the terminator's), the samples given
// to the encoder `piece` at a time, by one of its kernels.
// Values on the 12-bit scale go through the encoder's _full forms.
template <class Sample>
std::vector<std::uint8_t> encode_in_pieces(const std::vector<Sample>& samples, std::size_t piece,
                                           Kernel kernel) {
  constexpr bool kFull = std::is_same_v<Sample, std::int16_t>;
  voice::ClosedLoopEncoder encoder;
  std::vector<std::uint8_t> bytes(samples.size() / 2 + 64);
  std::size_t written = 0;
  for (std::size_t i = 0; i + 1 < samples.size(); i += piece) {
    const std::size_t n = std::min(piece, samples.size() - 1 - i);
    if constexpr (kFull) {
      written += encoder.encode_full(samples.data() + i, n, bytes.data() + written, kernel);
    } else {
      written += encoder.encode(samples.data() + i, n, bytes.data() + written, kernel);
    }
  }
  if constexpr (kFull) {
    written += encoder.finish_full(samples.back(), bytes.data() + written);
  } else {
    written += encoder.finish(samples.back(), bytes.data() + written);
  }
  bytes.resize(written);
  return bytes;
}

// Every kernel this processor runs (the test says which) chooses the codes
// of the plainly written reference on every kind of sound: random bytes (the step index at both
// limits, the predictor clamped), speech-like sound with pauses (the index walks down to 0), tones
// loud and quiet, full-scale steps, and silence (every offer of a survivor equal to another's, so
// copies are left to lose each sample); in one call, and in pieces that end on and beside the
// points where codes become final.
TEST(ClosedLoopEncoder, EveryKernelChoosesTheReferenceCodes) {
  std::vector<std::pair<Kernel, const char*>> kernels = {{Kernel::kPlain, "plain"}};
  if (voice::ClosedLoopEncoder::can_run(Kernel::kSse2)) kernels.emplace_back(Kernel::kSse2, "SSE2");
  if (voice::ClosedLoopEncoder::can_run(Kernel::kAvx2)) kernels.emplace_back(Kernel::kAvx2, "AVX2");
  for (const auto& [kernel, name] : kernels) std::printf("kernel compared: %s\n", name);
  std::mt19937 random(13);
  std::vector<std::uint8_t> noise(20001);
  for (auto& s : noise) s = static_cast<std::uint8_t>(random());
  std::vector<std::uint8_t> loud_tone(12000);
  std::vector<std::uint8_t> quiet_tone(12000);
  for (std::size_t n = 0; n < loud_tone.size(); ++n) {
    const double phase = 2 * 3.14159265358979 * 440.0 * static_cast<double>(n) / 8000.0;
    loud_tone[n] = static_cast<std::uint8_t>(std::lround(128 + 127 * std::sin(phase)));
    quiet_tone[n] = static_cast<std::uint8_t>(std::lround(128 + 6 * std::sin(phase)));
  }
  std::vector<std::uint8_t> steps(6000);
  for (std::size_t n = 0; n < steps.size(); ++n) steps[n] = (n / 300) % 2 ? 255 : 0;
  const std::vector<std::uint8_t> silence(3000, 128);
  const struct {
    const char* name;
    std::vector<std::uint8_t> samples;
  } sounds[] = {{"noise", noise},
                {"speech-like", voice_test::speech_like_samples(40001)},
                {"loud tone", loud_tone},
                {"quiet tone", quiet_tone},
                {"full-scale steps", steps},
                {"silence", silence}};
  for (const auto& sound : sounds) {
    SCOPED_TRACE(sound.name);
    const std::vector<std::uint8_t> reference =
        voice_test::closed_loop_reference(sound.samples).bytes;
    ASSERT_EQ(reference.size(), sound.samples.size() / 2);
    for (const auto& [kernel, name] : kernels) {
      for (std::size_t piece :
           {sound.samples.size(), std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{15},
            std::size_t{16}, std::size_t{17}, std::size_t{4093}}) {
        const auto fast = encode_in_pieces(sound.samples, piece, kernel);
        ASSERT_EQ(fast.size(), reference.size()) << name << ", pieces of " << piece;
        std::size_t first = 0;
        while (first < fast.size() && fast[first] == reference[first]) ++first;
        EXPECT_EQ(first, reference.size())
            << name << ", pieces of " << piece << ": first different byte " << first;
      }
    }
  }
}

// The same for values on the 12-bit scale, whose error is the predictor's
// own: random values over the whole scale, a loud and a quiet tone (levels
// between DEPAKT's 8-bit steps), full-scale steps and silence.
TEST(ClosedLoopEncoder, EveryKernelChoosesTheReferenceCodesAtFullPrecision) {
  std::vector<Kernel> kernels = {Kernel::kPlain};
  if (voice::ClosedLoopEncoder::can_run(Kernel::kSse2)) kernels.push_back(Kernel::kSse2);
  if (voice::ClosedLoopEncoder::can_run(Kernel::kAvx2)) kernels.push_back(Kernel::kAvx2);
  std::mt19937 random(29);
  std::vector<std::int16_t> noise(20001);
  for (auto& v : noise) v = static_cast<std::int16_t>(static_cast<int>(random() % 4096) - 2048);
  std::vector<std::int16_t> loud_tone(12000);
  std::vector<std::int16_t> quiet_tone(12000);
  for (std::size_t n = 0; n < loud_tone.size(); ++n) {
    const double phase = 2 * 3.14159265358979 * 440.0 * static_cast<double>(n) / 8000.0;
    loud_tone[n] = static_cast<std::int16_t>(std::lround(2047 * std::sin(phase)));
    quiet_tone[n] = static_cast<std::int16_t>(std::lround(37 * std::sin(phase)));
  }
  std::vector<std::int16_t> steps(6000);
  for (std::size_t n = 0; n < steps.size(); ++n) steps[n] = (n / 300) % 2 ? 2047 : -2048;
  const std::vector<std::int16_t> silence(3000, 0);
  const struct {
    const char* name;
    std::vector<std::int16_t> values;
  } sounds[] = {{"noise", noise},
                {"loud tone", loud_tone},
                {"quiet tone", quiet_tone},
                {"full-scale steps", steps},
                {"silence", silence}};
  for (const auto& sound : sounds) {
    SCOPED_TRACE(sound.name);
    const std::vector<std::uint8_t> reference =
        voice_test::closed_loop_reference_full(sound.values).bytes;
    ASSERT_EQ(reference.size(), sound.values.size() / 2);
    for (Kernel kernel : kernels) {
      for (std::size_t piece : {sound.values.size(), std::size_t{1}, std::size_t{15},
                                std::size_t{16}, std::size_t{17}, std::size_t{4093}}) {
        const auto fast = encode_in_pieces(sound.values, piece, kernel);
        ASSERT_EQ(fast.size(), reference.size()) << static_cast<int>(kernel) << ", " << piece;
        std::size_t first = 0;
        while (first < fast.size() && fast[first] == reference[first]) ++first;
        EXPECT_EQ(first, reference.size())
            << "kernel " << static_cast<int>(kernel) << ", pieces of " << piece
            << ": first different byte " << first;
      }
    }
  }
}

// Every entry, as the published ADPCM tables give them: a change of any one
// (41 to 42, 45 to 46 ...) changes what every tool writes.
TEST(AdpcmTables, StepAndIndexTablesEntryByEntry) {
  const std::vector<int> steps = {
      16,  17,  19,  21,  23,  25,  28,  31,  34,  37,  41,   45,   50,   55,   60,  66,  73,
      80,  88,  97,  107, 118, 130, 143, 157, 173, 190, 209,  230,  253,  279,  307, 337, 371,
      408, 449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552};
  ASSERT_EQ(voice::kStepTable.size(), steps.size());
  for (std::size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(voice::kStepTable[i], steps[i]) << i;
  const std::vector<int> changes = {-1, -1, -1, -1, 2, 4, 6, 8};
  for (unsigned code = 0; code < 16; ++code) {
    EXPECT_EQ(voice::kIndexTable[code & 7], changes[code & 7]) << code;
    EXPECT_EQ(voice::kCodeIndexTable[code], changes[code & 7]) << code;
  }
}

}  // namespace
