/*
 * Builds the text of notices about sound that was left out or changed. The line functions only
 * return strings, with amounts worded by amount_of_sound; a caller records a loss by passing its
 * line to announce_loss, which alone touches the result.
 */
#include "voice/sound_notices.h"

#include <cmath>
#include <cstdio>

namespace voice {

namespace {

// 1.5 gives "1.500", while 0.000125 gives "0.000125" where three decimals would show zero. An
// exact 0 keeps the short form.
std::string seconds_text(double seconds) {
  char text[32];
  // Three decimals, or as many as a few samples need.
  std::snprintf(text, sizeof text, seconds >= 0.001 || seconds == 0 ? "%.3f" : "%.6f", seconds);
  return text;
}

// Whole rates print without decimals, as 22050, and others with two, as 11025.50.
std::string hertz_text(double hz) {
  char text[32];
  if (hz == std::floor(hz)) {
    std::snprintf(text, sizeof text, "%.0f", hz);
  } else {
    std::snprintf(text, sizeof text, "%.2f", hz);
  }
  return text;
}

}  // namespace

std::string amount_of_sound(std::int64_t samples, double seconds) {
  return std::to_string(samples) + (samples == 1 ? " sample (" : " samples (") +
         seconds_text(seconds) + " s)";
}

void announce_loss(ConversionResult& result, const std::string& line) {
  result.notices.push_back(line);
  // Set only here, so a line pushed straight into the notices does not count as a loss.
  result.sound_lost = true;
}

std::string blocks_left_out_line(std::int64_t samples, double seconds) {
  return "Left out with them: " + amount_of_sound(samples, seconds) + " of sound";
}

std::string cut_continuation_line(std::int64_t samples, double seconds) {
  return "A continuation block cut short by the end of the file was left out: " +
         amount_of_sound(samples, seconds);
}

// One sample lasts 1 / rate_hz seconds: 0.000125 at 8000 Hz. A rate of zero or less is shown as 0
// seconds, which avoids dividing by zero.
std::string odd_sample_line(double rate_hz) {
  return "The odd last sample was left out (a block holds an even number): " +
         amount_of_sound(1, rate_hz > 0 ? 1 / rate_hz : 0);
}

std::string partial_frame_line(int bytes) {
  return "An incomplete sample frame at the end was left out: " + std::to_string(bytes) +
         (bytes == 1 ? " byte" : " bytes");
}

std::string mixed_down_line(int channels) {
  return "Mixed down to mono from " + std::to_string(channels) + " channels";
}

std::string resampled_line(double from_hz, std::int64_t to_hz) {
  return "Resampled from " + hertz_text(from_hz) + " Hz: written at " + std::to_string(to_hz) +
         " Hz";
}

}  // namespace voice
