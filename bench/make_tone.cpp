// Writes a .VOC file with one sound block of generated sound, for the bundled
// example and the benchmark:
//
//   make_tone [--signal tone|quiet|chirp|speech|noise|codes] [--samples N] [--rate HZ] OUT.VOC
//
// tone:   a 440 Hz sine at three quarters of full scale, 8-bit unsigned PCM
// quiet:  the same sine at a twentieth of full scale
// chirp:  a sine at half scale sweeping from 100 Hz to 0.4 times the rate
// speech: speech-like PCM: voiced syllables (a pitch pulse train through two
//         formant resonators) with fricative noise and pauses between them
// noise:  uniformly random PCM bytes
// codes:  a packed block (pack byte 1) of N uniformly random code bytes
//
// The defaults are a tone of 4000 samples at 8000 Hz. Output is deterministic
// and is written in a stream, so any length the block allows takes constant
// memory.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <memory>
#include <numbers>
#include <string>

#include "common/fatal_error.h"
#include "voice/byte_stream.h"
#include "voice/voc_container.h"

namespace {

constexpr const char* kUsage =
    "USAGE: make_tone [--signal tone|quiet|chirp|speech|noise|codes] [--samples N] [--rate HZ] "
    "OUT.VOC";

// The standard 26-byte header: signature, end-of-text byte, offset of the
// first block, format version 1.10 and its check word.
constexpr std::uint8_t kHeader[voice::kHeaderSize] = {
    'C', 'r', 'e', 'a', 't', 'i', 'v',  'e',  ' ',  'V',  'o',  'i',  'c',
    'e', ' ', 'F', 'i', 'l', 'e', 0x1A, 0x1A, 0x00, 0x0A, 0x01, 0x29, 0x11};

class Random {
 public:
  std::uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  double uniform() { return (next() >> 8) * (1.0 / 16777216.0) * 2.0 - 1.0; }  // -1..1

 private:
  std::uint32_t state_ = 2463534242u;
};

// A two-pole resonator: one formant of the vocal tract.
class Resonator {
 public:
  Resonator(double frequency, double bandwidth, double rate) {
    const double radius = std::exp(-std::numbers::pi * bandwidth / rate);
    a1_ = 2 * radius * std::cos(2 * std::numbers::pi * frequency / rate);
    a2_ = -radius * radius;
    gain_ = 1 - radius;
  }
  double filter(double x) {
    const double y = gain_ * x + a1_ * y1_ + a2_ * y2_;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

 private:
  double a1_, a2_, gain_, y1_ = 0, y2_ = 0;
};

// Speech-like sound: 250 ms syllables of a jittered 120 Hz pulse train through
// formants at 700 and 1200 Hz, each followed by 60 ms of fricative noise and
// 90 ms of near silence.
class Speech {
 public:
  explicit Speech(double rate) : rate_(rate), f1_(700, 130, rate), f2_(1200, 70, rate) {}
  double next() {
    const double t = static_cast<double>(n_++) / rate_;
    const double in_syllable = std::fmod(t, 0.4);
    if (in_syllable < 0.25) {
      if (--pulse_countdown_ <= 0) {
        pulse_countdown_ = static_cast<int>(rate_ / (120 + 8 * random_.uniform()));
        excitation_ = 1.0;
      } else {
        excitation_ = 0.0;
      }
      const double envelope = std::sin(std::numbers::pi * in_syllable / 0.25);
      return 9 * envelope * (f1_.filter(excitation_) + 0.6 * f2_.filter(excitation_));
    }
    if (in_syllable < 0.31) return 0.25 * random_.uniform();
    return 0.01 * random_.uniform();
  }

 private:
  double rate_;
  Resonator f1_, f2_;
  Random random_;
  long n_ = 0;
  int pulse_countdown_ = 0;
  double excitation_ = 0;
};

std::uint8_t to_sample(double level) {  // level -1..1 around the mid level 128
  const double value = std::round(128 + 127 * level);
  return static_cast<std::uint8_t>(std::fmin(255, std::fmax(0, value)));
}

int run(int argc, char** argv) {
  std::string signal = "tone";
  long samples = 4000;
  long rate = 8000;
  std::string path;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--signal" || arg == "--samples" || arg == "--rate") && i + 1 < argc) {
      const std::string value = argv[++i];
      if (arg == "--signal") signal = value;
      if (arg == "--samples") samples = std::stol(value);
      if (arg == "--rate") rate = std::stol(value);
    } else if (path.empty() && arg.rfind("--", 0) != 0) {
      path = arg;
    } else {
      common::fatal_error(kUsage);
    }
  }
  const bool known = signal == "tone" || signal == "quiet" || signal == "chirp" ||
                     signal == "speech" || signal == "noise" || signal == "codes";
  if (path.empty() || !known || samples < 0 || samples > voice::kMaxBlockLength - 2 ||
      rate < 3907 || rate > 1000000) {
    common::fatal_error(kUsage);
  }

  auto output = std::make_unique<voice::FileOutput>();
  if (!output->open(path)) common::fatal_error("Unable to open output file");
  for (std::uint8_t byte : kHeader) output->put(byte);
  output->put(voice::kSoundDataBlock);
  // The rate byte is the time constant 256 - 1000000 / rate.
  const int rate_byte = 256 - static_cast<int>(1000000 / rate);
  const int pack_byte = signal == "codes" ? voice::kPack4BitAdpcm : voice::kPack8BitPcm;
  voice::write_block_head(*output, static_cast<std::int32_t>(samples + 2), rate_byte, pack_byte);

  Random random;
  Speech speech(static_cast<double>(rate));
  for (long n = 0; n < samples; ++n) {
    std::uint8_t byte = 0;
    const double t = static_cast<double>(n) / rate;
    if (signal == "tone" || signal == "quiet") {
      const double amplitude = signal == "tone" ? 0.75 : 0.05;
      byte = to_sample(amplitude * std::sin(2 * std::numbers::pi * 440.0 * t));
    } else if (signal == "chirp") {
      // The phase of a linear sweep over the whole sound.
      const double duration = static_cast<double>(std::max(samples, 1L)) / rate;
      const double top = 0.4 * rate;
      const double phase = 100.0 * t + (top - 100.0) * t * t / (2 * duration);
      byte = to_sample(0.5 * std::sin(2 * std::numbers::pi * phase));
    } else if (signal == "speech") {
      byte = to_sample(speech.next());
    } else {
      byte = static_cast<std::uint8_t>(random.next() >> 24);
    }
    output->put(byte);
  }
  voice::write_terminator(*output);
  output->close();
  output->commit();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const common::FatalError& error) {
    std::cout << error.what() << '\n';
  } catch (const std::exception&) {
    std::cout << kUsage << '\n';
  }
  return 1;
}
