// What a fuzz target does when a property fails: say which, then abort, so
// that libFuzzer (or the replay test) reports the input as a finding.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz_support {

[[noreturn]] inline void property_failed(const char* target, const std::string& what) {
  std::fprintf(stderr, "%s: property failed: %s\n", target, what.c_str());
  std::abort();
}

}  // namespace fuzz_support

#define FUZZ_CHECK(target, condition, what)                          \
  do {                                                               \
    if (!(condition)) fuzz_support::property_failed(target, (what)); \
  } while (false)
