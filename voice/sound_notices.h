// The lines a voice tool prints about sound it did not convert as it was:
// every loss of sound, each on one line that says how much (samples and
// seconds) was left out, and the changes a sound engineer should know of
// (channels mixed down, a new rate).
#pragma once

#include <cstdint>
#include <string>

#include "voice/voice_tool.h"

namespace voice {

// "N samples (S s)".
std::string amount_of_sound(std::int64_t samples, double seconds);

// Adds a loss of sound to `result` (the line, and the mark for --strict).
void announce_loss(ConversionResult& result, const std::string& line);

// The losses the tools meet, each as its line.
std::string blocks_left_out_line(std::int64_t samples, double seconds);
std::string cut_continuation_line(std::int64_t samples, double seconds);
std::string odd_sample_line(double rate_hz);
std::string partial_frame_line(int bytes);

// Not losses: what was changed to make the sound one block holds.
std::string mixed_down_line(int channels);
std::string resampled_line(double from_hz, std::int64_t to_hz);

}  // namespace voice
