// "Did you mean": the known name closest to a misspelt one.
#pragma once

#include <string>
#include <string_view>

namespace zefcheck {

// Collects candidates and keeps the one nearest to `wanted` in edit
// distance (a swap of two neighbours counts as one edit), if it is near
// enough to be a slip: at most one edit in four characters, and never the
// whole name. Ties go to the name first in byte order.
class Suggestion {
 public:
  explicit Suggestion(std::string_view wanted) : wanted_(wanted) {}
  void consider(std::string_view candidate);
  // The best candidate; empty if none is near enough.
  const std::string& best() const { return best_; }

 private:
  std::string_view wanted_;
  std::string best_;
  std::size_t best_distance_ = 0;
};

std::size_t edit_distance(std::string_view a, std::string_view b);

}  // namespace zefcheck
