/*
 * Resamples a mono source with soxr, pulling input only as read needs it. State keeps one chunk of
 * input with the range soxr has not yet taken, and two flags for the end: the source running dry,
 * then soxr being drained. Without soxr the same class exists, but constructing it is a fatal
 * error.
 */
#include "voice/resampler.h"

#include "common/fatal_error.h"

#if VOICE_HAVE_SOXR
#include <soxr.h>
#endif

namespace voice {

namespace {

constexpr std::size_t kChunk = 16 * 1024;
constexpr const char* kResamplerFailed = "Unable to resample the sound";

}  // namespace

#if VOICE_HAVE_SOXR

bool can_resample() {
  return true;
}

struct Resampler::State {
  soxr_t soxr = nullptr;
  std::vector<float> input = std::vector<float>(kChunk);
  std::size_t input_start = 0;  // samples of `input` not yet handed to soxr
  std::size_t input_end = 0;
  bool source_ended = false;
  bool flushed = false;
};

Resampler::Resampler(MonoSource& source, double from_hz, double to_hz)
    : source_(source), state_(std::make_unique<State>()) {
  soxr_error_t error = nullptr;
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  // One thread: the run's result must not depend on the machine.
  const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  state_->soxr = soxr_create(from_hz, to_hz, 1, &error, &io, &quality, &runtime);
  if (error != nullptr || state_->soxr == nullptr) common::fatal_error(kResamplerFailed);
}

Resampler::~Resampler() {
  if (state_->soxr != nullptr) soxr_delete(state_->soxr);
}

std::size_t Resampler::read(float* samples, std::size_t most) {
  State& s = *state_;
  while (!s.flushed) {
    // Refilled only once soxr has taken the whole chunk, since it may use less than it is offered;
    // refilling sooner would overwrite unread samples. An empty read from the source marks its
    // end, and the source is not asked again.
    if (s.input_start == s.input_end && !s.source_ended) {
      s.input_start = 0;
      s.input_end = source_.read(s.input.data(), s.input.size());
      s.source_ended = s.input_end == 0;
    }
    std::size_t used = 0;
    std::size_t made = 0;
    // A null input tells soxr the sound has ended: it gives out what it holds.
    const float* in = s.source_ended ? nullptr : s.input.data() + s.input_start;
    const soxr_error_t error =
        soxr_process(s.soxr, in, s.input_end - s.input_start, &used, samples, most, &made);
    if (error != nullptr) common::fatal_error(kResamplerFailed);
    s.input_start += used;
    // soxr can take input and give nothing yet. Returning 0 then would tell the caller that the
    // sound had ended, so the loop feeds it more.
    if (made > 0) return made;
    // With the source ended, a call that makes nothing means soxr is empty, and later reads return
    // 0 at once.
    if (s.source_ended) s.flushed = true;
  }
  return 0;
}

#else

bool can_resample() {
  return false;
}

struct Resampler::State {};

Resampler::Resampler(MonoSource& source, double, double) : source_(source) {
  common::fatal_error(kResamplerFailed);
}

Resampler::~Resampler() = default;

// The constructor above does not return, so this only completes the MonoSource interface.
std::size_t Resampler::read(float*, std::size_t) {
  return 0;
}

#endif

}  // namespace voice
