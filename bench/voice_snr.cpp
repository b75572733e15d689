// Prints the signal-to-noise ratio of a decoded sound against its original,
// both headerless 8-bit unsigned samples, for the benchmark's table:
//
//   voice_snr ORIGINAL.RAW DECODED.RAW
//
// Over the samples both files have: 10 log10 of the summed squares of the
// original around the mid level 128 over the summed squares of the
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::puts("USAGE: voice_snr ORIGINAL.RAW DECODED.RAW");
    return 1;
  }
  const std::vector<unsigned char> original = read_all(argv[1]);
  const std::vector<unsigned char> decoded = read_all(argv[2]);
  const std::size_t count = std::min(original.size(), decoded.size());
  double signal = 0;
  double noise = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const double level = original[i] - 128.0;
    const double error = static_cast<double>(original[i]) - decoded[i];
    signal += level * level;
    noise += error * error;
  }
  if (count == 0 || noise == 0) {
    std::puts(count == 0 ? "none" : "inf");
    return 0;
  }
  std::printf("%.1f\n", 10 * std::log10(signal / noise));
  return 0;
}
