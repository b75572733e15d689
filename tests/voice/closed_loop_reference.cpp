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

// The first of a path's two codes for a sample at `wanted` (around 0). The
// magnitude nearest the remainder is about remainder * 4 / step; the
// estimate multiplies by 2^16 * 4 / step, truncated, and divides by 2^16.
unsigned first_code(const Path& path, int wanted) {
  const int target = 16 * wanted + 8;  // the middle of the predictors giving `wanted`
  const int difference = target - path.predictor;
  const int per_unit = (4 << 16) / voice::kStepTable[path.step_index];
  const int estimate = std::abs(difference) * per_unit / 65536;
  const unsigned sign = difference < 0 ? 8 : 0;
  return sign | static_cast<unsigned>(std::min(estimate, 6));
}

void add_error(Path& path, int wanted) {
  const int error = level(path.predictor) - wanted;
  path.error += error * error;
}

// The paths after one more sample, from the sorted offers of `paths`.
std::vector<Path> step_paths(const std::vector<Path>& paths, int wanted) {
  std::vector<Path> offers;
  for (const Path& path : paths) {
    const unsigned first = first_code(path, wanted);
    for (unsigned code : {first, first + 1}) {
      Path offer = path;
      decode(offer, code);
      add_error(offer, wanted);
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

}  // namespace

ReferenceCodes closed_loop_reference(const std::vector<std::uint8_t>& samples) {
  std::vector<Path> paths(1);
  std::vector<unsigned> codes;
  for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
    paths = write_final_codes(step_paths(paths, samples[i] - 128), codes);
  }

  // The terminator's code 0 decodes into the last sample.
  const int last = samples.back() - 128;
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

}  // namespace voice_test
