// ZEFCHECK agrees with ZEF (see agreement.h) on every script the project
// keeps (the fuzz seeds, which hold every script of the compiler tests, the
// examples, the lister's fixtures) and on generated scripts, clean and
// broken.
#include "tests/zefcheck/agreement.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/zeflist/script_generator.h"

namespace {

std::vector<std::filesystem::path> files_in(const std::string& folder,
                                            const std::string& extension) {
  std::vector<std::filesystem::path> files;
  if (!std::filesystem::is_directory(folder)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file() && (extension.empty() || entry.path().extension() == extension)) {
      files.push_back(entry.path());
    }
  }
  return files;
}

TEST(Agreement, EveryScriptTheProjectKeeps) {
  std::vector<std::filesystem::path> scripts = files_in(SEEDS_DIR, "");
  ASSERT_GT(scripts.size(), 50u) << "the fuzz seeds are missing";
  for (const char* folder : {REGRESSIONS_DIR, EXAMPLES_DIR, ZEFLIST_FIXTURES_DIR}) {
    for (const auto& path :
         files_in(folder, folder == std::string(REGRESSIONS_DIR) ? "" : ".zef")) {
      scripts.push_back(path);
    }
  }
  for (const auto& path : scripts) {
    EXPECT_EQ(zefcheck_test::disagreement(test_support::read_file(path.string())), "") << path;
  }
}

// A generated script compiles; a few random edits of it break it in every
// way a line can break: a line dropped (an ENDIF, a label), doubled (a label
// defined twice, an IF opened twice), cut short, or a byte changed.
std::string broken(std::string script, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < script.size();) {
    std::size_t end = script.find('\n', start);
    end = end == std::string::npos ? script.size() : end + 1;
    lines.push_back(script.substr(start, end - start));
    start = end;
  }
  for (int edit = 1 + static_cast<int>(random() % 4); edit > 0 && !lines.empty(); --edit) {
    std::size_t at = random() % lines.size();
    switch (random() % 4) {
      case 0:
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
        break;
      case 1:
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), lines[at]);
        break;
      case 2:
        lines[at].resize(random() % (lines[at].size() + 1));
        break;
      default:
        if (!lines[at].empty()) {
          const char bytes[] = "(),\":=+ ;0AZ\t\r\x1A\xEF";
          lines[at][random() % lines[at].size()] = bytes[random() % (sizeof bytes - 1)];
        }
        break;
    }
  }
  std::string result;
  for (const std::string& line : lines) result += line;
  return result;
}

TEST(Agreement, GeneratedScriptsCleanAndBroken) {
  int failing = 0;
  for (std::uint32_t seed = 1; seed <= 150; ++seed) {
    std::string script = zeflist_test::generate_script(seed);
    EXPECT_EQ(zefcheck_test::disagreement(script), "") << "generated script " << seed;
    for (std::uint32_t variant = 0; variant < 4; ++variant) {
      std::string changed = broken(script, seed * 16 + variant);
      std::string difference = zefcheck_test::disagreement(changed);
      EXPECT_EQ(difference, "") << "script " << seed << " broken by edits " << variant << ":\n"
                                << changed;
      if (!difference.empty() && ++failing > 3) return;
    }
  }
}

}  // namespace
