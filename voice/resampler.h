// Changes a sound's rate to one a .VOC sound block holds, with libsoxr (the
// resampler sox itself uses) at its high quality.
//
// Builds without libsoxr (the static Windows build) have no resampler:
// can_resample() is false there, and a sound that needs one is refused with
// the sox command that resamples it.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "voice/pcm_frames.h"

namespace voice {

bool can_resample();

class Resampler : public MonoSource {
 public:
  // Resamples `source` from `from_hz` to `to_hz`; only where can_resample().
  Resampler(MonoSource& source, double from_hz, double to_hz);
  ~Resampler() override;
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  std::size_t read(float* samples, std::size_t most) override;

 private:
  struct State;
  MonoSource& source_;
  std::unique_ptr<State> state_;
};

}  // namespace voice
