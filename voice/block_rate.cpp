/*
 * Converts between rates in whole hertz and divisors of a 1,000,000 Hz clock. A rate is first
 * matched to its nearest divisor, limited to 1..256, which is then turned back into a rate to
 * compare or into the byte 256 - divisor.
 */
#include "voice/block_rate.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace voice {

namespace {

constexpr std::int64_t kClock = 1'000'000;
constexpr std::int64_t kMostDivisor = 256;

std::int64_t rate_of_divisor(std::int64_t divisor) {
  return (kClock + divisor / 2) / divisor;
}

std::int64_t nearest_divisor(std::int64_t hz) {
  // Keeps zero out of the division below; such rates count as the slowest.
  if (hz <= 0) return kMostDivisor;
  return std::clamp<std::int64_t>((kClock + hz / 2) / hz, 1, kMostDivisor);
}

}  // namespace

double rate_of_rate_byte(int rate_byte) {
  return static_cast<double>(kClock) / (256 - (rate_byte & 0xFF));
}

bool block_holds_rate(std::int64_t hz) {
  return hz > 0 && rate_of_divisor(nearest_divisor(hz)) == hz;
}

std::int64_t closest_block_rate(std::int64_t hz) {
  const std::int64_t divisor = nearest_divisor(hz);
  std::int64_t best = rate_of_divisor(divisor);
  // The divisor nearest in time need not give the nearest rate: try both
  // neighbours.
  for (std::int64_t d : {divisor - 1, divisor + 1}) {
    if (d < 1 || d > kMostDivisor) continue;
    const std::int64_t rate = rate_of_divisor(d);
    // For 700000 the nearest divisor is 1, giving 1000000, but divisor 2 gives 500000, which is
    // closer.
    if (std::llabs(rate - hz) < std::llabs(best - hz)) best = rate;
  }
  return best;
}

int rate_byte_of(std::int64_t hz) {
  return static_cast<int>(256 - nearest_divisor(hz));
}

}  // namespace voice
