// The sample rates a .VOC sound block holds.
//
// A sound block (type 1) stores its rate as a time constant in one byte,
// 256 - 1,000,000 / rate, so the rates it holds are 1,000,000 / d for the
// divisors d from 1 to 256, rounded to whole hertz: 8000 (d = 125) is one,
// 11025 is not (d = 91 gives 10989, 0.33 % slow), nor 22050 (d = 45 gives
// 22222, 0.78 % fast).
#pragma once

#include <cstdint>

namespace voice {

// The rate, in hertz, of a sound block's rate byte.
double rate_of_rate_byte(int rate_byte);

// Whether a sound block holds `hz` exactly (to the hertz).
bool block_holds_rate(std::int64_t hz);

// The rate a sound block holds that is closest to `hz`.
std::int64_t closest_block_rate(std::int64_t hz);

// The rate byte of a rate the block holds (block_holds_rate).
int rate_byte_of(std::int64_t hz);

}  // namespace voice
