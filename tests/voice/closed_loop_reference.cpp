#include "tests/voice/closed_loop_reference.h"

#include <algorithm>
#include <cstdlib>

#include "voice/adpcm.h"

namespace voice_test {

namespace {

// A code sequence and the state DEPAKT's decoder has after it.
struct Path {
  int predictor = 0;
  int step_index = 0;
  long long error = 0;         // over the samples decoded so far
  std::vector<unsigned> held;  // the codes not yet written, oldest first
};

// DEPAKT's decoder step for one code.
void decode(Path& path, unsigned code) {
  const int step = voice::kStepTable[path.step_index];
  const int magnitude = static_cast<int>(code & 7);
  int difference = step * (2 * magnitude + 1) / 8;
  if (code & 8) difference = -difference;
  path.predictor = std::clamp(path.predictor + difference, -2048, 2047);
  path.step_index = std::clamp(path.step_index + voice::kIndexTable[code & 7], 0, 48);
}

// DEPAKT's sample for a predictor, less the mid level: predictor / 16
// rounded toward minus infinity.
int level(int predictor) {
  return predictor >= 0 ? predictor / 16 : -((-predictor + 15) / 16);
}

// What a sample asks of the search: the value its error is measured
// against, on the scale of the predictor shifted right by `shift` (DEPAKT's
// 8-bit level around 0 for 8-bit sound: shift 4; the predictor itself for
// sound of more than 8 bits: shift 0), and the predictor the quantiser aims
// at.
struct Aim {
  int wanted;
  int target;
  int shift;
};

Aim eight_bit_aim(std::uint8_t sample) {
  const int wanted = sample - 128;
  return {wanted, 16 * wanted + 8, 4};  // the middle of the predictors giving `wanted`
}

Aim full_aim(std::int16_t value) {
  return {value, value, 0};
}

// The first of a path's two codes for a sample. The magnitude nearest the
// remainder is about remainder * 4 / step; the estimate multiplies by
// 2^16 * 4 / step, truncated, and divides by 2^16.
unsigned first_code(const Path& path, const Aim& aim) {
  const int difference = aim.target - path.predictor;
  const int per_unit = (4 << 16) / voice::kStepTable[path.step_index];
  const int estimate = std::abs(difference) * per_unit / 65536;
  const unsigned sign = difference < 0 ? 8 : 0;
  return sign | static_cast<unsigned>(std::min(estimate, 6));
}

void add_error(Path& path, const Aim& aim) {
  const int error = (aim.shift == 4 ? level(path.predictor) : path.predictor) - aim.wanted;
  path.error += error * error;
}

// The paths after one more sample, from the sorted offers of `paths`.
std::vector<Path> step_paths(const std::vector<Path>& paths, const Aim& aim) {
  std::vector<Path> offers;
  for (const Path& path : paths) {
    const unsigned first = first_code(path, aim);
    for (unsigned code : {first, first + 1}) {
      Path offer = path;
      decode(offer, code);
      add_error(offer, aim);
      offer.held.push_back(code);
      offers.push_back(offer);
    }
  }
  std::stable_sort(offers.begin(), offers.end(),
                   [](const Path& a, const Path& b) { return a.error < b.error; });
  offers.resize(std::min<std::size_t>(offers.size(), 4));
  std::vector<Path> kept;
  for (const Path& offer : offers) {
    const bool copy = std::any_of(kept.begin(), kept.end(), [&](const Path& earlier) {
      return earlier.predictor == offer.predictor && earlier.step_index == offer.step_index;
    });
    if (!copy) kept.push_back(offer);
  }
  return kept;
}

// Once 16 codes are held, writes the first path's oldest 8 into `codes` and
// keeps the paths that hold the same, without them.
std::vector<Path> write_final_codes(std::vector<Path> paths, std::vector<unsigned>& codes) {
  if (paths.front().held.size() < 16) return paths;
  const std::vector<unsigned> final_codes(paths.front().held.begin(),
                                          paths.front().held.begin() + 8);
  codes.insert(codes.end(), final_codes.begin(), final_codes.end());
  std::vector<Path> kept;
  for (Path& path : paths) {
    if (!std::equal(final_codes.begin(), final_codes.end(), path.held.begin())) continue;
    path.held.erase(path.held.begin(), path.held.begin() + 8);
    kept.push_back(path);
  }
  return kept;
}

template <class Sample>
ReferenceCodes reference_for(const std::vector<Sample>& samples, Aim (*aim_of)(Sample)) {
  std::vector<Path> paths(1);
  std::vector<unsigned> codes;
  for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
    paths = write_final_codes(step_paths(paths, aim_of(samples[i])), codes);
  }

  // The terminator's code 0 decodes into the last sample.
  const Aim last = aim_of(samples.back());
  for (Path& path : paths) {
    decode(path, 0);
    add_error(path, last);
  }
  const Path& best = *std::min_element(
      paths.begin(), paths.end(), [](const Path& a, const Path& b) { return a.error < b.error; });
  codes.insert(codes.end(), best.held.begin(), best.held.end());

  ReferenceCodes result;
  result.error = best.error;
  for (std::size_t n = 0; n < codes.size(); n += 2) {
    const unsigned low = n + 1 < codes.size() ? codes[n + 1] : 0;
    result.bytes.push_back(static_cast<std::uint8_t>(codes[n] << 4 | low));
  }
  return result;
}

}  // namespace

ReferenceCodes closed_loop_reference(const std::vector<std::uint8_t>& samples) {
  return reference_for(samples, eight_bit_aim);
}

ReferenceCodes closed_loop_reference_full(const std::vector<std::int16_t>& values) {
  return reference_for(values, full_aim);
}

}  // namespace voice_test
