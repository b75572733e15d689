// Prints the signal-to-noise ratio of a decoded sound against its original,
// both headerless 8-bit unsigned samples (or, with --16, signed 16-bit
// little-endian ones), for the benchmark's tables:
//
//   voice_snr [--16] ORIGINAL.RAW DECODED.RAW
//
// Over the samples both files have: 10 log10 of the summed squares of the
// original around the mid level (128, or 0) over the summed squares of the
// differences, in dB with one decimal.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> read_all(const char* path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The samples of a file, around their mid level.
std::vector<double> samples_of(const char* path, bool sixteen_bit) {
  const std::vector<unsigned char> bytes = read_all(path);
  std::vector<double> samples;
  if (!sixteen_bit) {
    for (unsigned char byte : bytes) samples.push_back(byte - 128.0);
    return samples;
  }
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    samples.push_back(static_cast<short>(bytes[i] | bytes[i + 1] << 8));
  }
  return samples;
}

}  // namespace

int main(int argc, char** argv) {
  const bool sixteen_bit = argc == 4 && std::string(argv[1]) == "--16";
  if (argc != 3 && !sixteen_bit) {
    std::puts("USAGE: voice_snr [--16] ORIGINAL.RAW DECODED.RAW");
    return 1;
  }
  const std::vector<double> original = samples_of(argv[argc - 2], sixteen_bit);
  const std::vector<double> decoded = samples_of(argv[argc - 1], sixteen_bit);
  const std::size_t count = std::min(original.size(), decoded.size());
  double signal = 0;
  double noise = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const double error = original[i] - decoded[i];
    signal += original[i] * original[i];
    noise += error * error;
  }
  if (count == 0 || noise == 0) {
    std::puts(count == 0 ? "none" : "inf");
    return 0;
  }
  std::printf("%.1f\n", 10 * std::log10(signal / noise));
  return 0;
}
