// A clamped add, x -> min(max(x + add, low), high), as a value that composes.
//
// Both halves of the decoder's state move by clamped adds: the step index by
// the code's index change within 0..48, the predictor by the rebuilt
// difference within -2048..2047. Applying one clamped add after another is
// again a clamped add, so the effect of any run of codes on either half is
// one such map, found without knowing the state the run starts from. That is
// what lets the parallel decoder give each part of a block its exact start
// state (parallel_decoder.h).
#pragma once

#include <algorithm>
#include <cstdint>

namespace voice {

struct ClampedAdd {
  // Wide enough for the sum of every difference of a block.
  std::int64_t add = 0;
  int low = 0;
  int high = 0;

  // The identity on low..high.
  static constexpr ClampedAdd identity(int low, int high) { return {0, low, high}; }

  constexpr int operator()(int x) const {
    return static_cast<int>(std::clamp<std::int64_t>(x + add, low, high));
  }

  // This map, then `next`: x -> next(this(x)). The clamp of the result keeps
  // the sum of both adds; its limits are where next takes this map's limits.
  constexpr ClampedAdd then(const ClampedAdd& next) const {
    return {add + next.add, next(low), next(high)};
  }

  friend constexpr bool operator==(const ClampedAdd&, const ClampedAdd&) = default;
};

}  // namespace voice
