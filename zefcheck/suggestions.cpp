#include "zefcheck/suggestions.h"

#include <algorithm>
#include <array>
#include <vector>

namespace zefcheck {

namespace {

// The distance with three rows of the table: two back, one back, this one,
// each b.size() + 1 long.
std::size_t edit_distance_in(std::string_view a, std::string_view b, std::size_t* before,
                             std::size_t* previous, std::size_t* current) {
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        current[j] = std::min(current[j], before[j - 2] + 1);
      }
    }
    std::swap(before, previous);
    std::swap(previous, current);
  }
  return previous[b.size()];
}

}  // namespace

std::size_t edit_distance(std::string_view a, std::string_view b) {
  // A suggestion is sought among hundreds of names for each unknown one:
  // names of ordinary length need no allocation.
  constexpr std::size_t kShortName = 64;
  if (b.size() < kShortName) {
    std::array<std::size_t, 3 * kShortName> rows;
    return edit_distance_in(a, b, rows.data(), rows.data() + kShortName,
                            rows.data() + 2 * kShortName);
  }
  std::vector<std::size_t> rows(3 * (b.size() + 1));
  return edit_distance_in(a, b, rows.data(), rows.data() + b.size() + 1,
                          rows.data() + 2 * (b.size() + 1));
}

void Suggestion::consider(std::string_view candidate) {
  if (candidate.empty() || candidate == wanted_) return;
  std::size_t longest = std::max(wanted_.size(), candidate.size());
  std::size_t shortest = std::min(wanted_.size(), candidate.size());
  std::size_t allowed = std::max<std::size_t>(1, longest / 4);
  if (longest - shortest > allowed) return;  // too far apart in length alone
  std::size_t distance = edit_distance(wanted_, candidate);
  if (distance > allowed || distance >= shortest) return;
  if (best_.empty() || distance < best_distance_ ||
      (distance == best_distance_ && candidate < best_)) {
    best_ = std::string(candidate);
    best_distance_ = distance;
  }
}

}  // namespace zefcheck
