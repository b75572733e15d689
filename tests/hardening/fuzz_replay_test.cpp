// Replays a fuzz target's seed corpus, and its kept regression inputs where
// the build found some, through the target itself in the ordinary test
// builds (g++, clang++, sanitizers), so every finding stays fixed and the
// target's properties hold on every build. A property that fails aborts the
// test.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/support/run_program.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

int replay_folder(const fs::path& folder) {
  int count = 0;
  if (!fs::is_directory(folder)) return count;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    const std::string bytes = test_support::read_file(entry.path().string());
    SCOPED_TRACE(entry.path().filename().string());
    EXPECT_EQ(
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
        0);
    ++count;
  }
  return count;
}

TEST(FuzzReplay, SeedCorpus) {
  EXPECT_GT(replay_folder(FUZZ_SEEDS), 0) << "no seeds in " << FUZZ_SEEDS;
}

#ifdef FUZZ_REGRESSIONS
TEST(FuzzReplay, RegressionInputs) {
  EXPECT_GT(replay_folder(FUZZ_REGRESSIONS), 0) << "no regression inputs in " << FUZZ_REGRESSIONS;
}
#endif

}  // namespace
