// The lister's main property: a script compiled by ZEF, listed by ZEFLIST and
// compiled again gives the same scenario file, byte for byte. Checked on the
// bundled examples, on the fixtures and on generated scripts.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "compiler/assignment.h"
#include "compiler/conditions.h"
#include "compiler/statements.h"
#include "tests/support/run_program.h"
#include "tests/zeflist/script_generator.h"
#include "tests/zeflist/zeflist_helpers.h"
#include "zeflist/record_reader.h"

namespace {

using zeflist_test::expect_round_trip;

void expect_round_trips_in(const std::string& folder) {
  int scripts = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".zef") continue;
    ++scripts;
    expect_round_trip(test_support::read_file(entry.path().string()),
                      entry.path().filename().string());
  }
  EXPECT_GT(scripts, 0) << "no scripts in " << folder;
}

TEST(ZeflistRoundTrip, BundledExamples) {
  expect_round_trips_in(EXAMPLES_DIR);
}

TEST(ZeflistRoundTrip, Fixtures) {
  expect_round_trips_in(FIXTURES_DIR);
}

TEST(ZeflistRoundTrip, EmptyFile) {
  expect_round_trip("", "the empty script");
}

// Every generated script round-trips; together they cover every record type,
// condition and operator (each script does by construction: this keeps the
// generator honest).
TEST(ZeflistRoundTrip, GeneratedScripts) {
  std::set<int> types;
  std::set<int> conditions;
  std::set<int> operators;
  for (std::uint32_t seed = 1; seed <= 150; ++seed) {
    std::string script = zeflist_test::generate_script(seed);
    std::vector<std::uint8_t> bytes =
        expect_round_trip(script, "generated script " + std::to_string(seed));
    if (testing::Test::HasFailure()) {
      ADD_FAILURE() << "script of seed " << seed << ":\n" << script;
      return;
    }
    for (const zeflist::Record& record : zeflist::read_records(bytes)) {
      types.insert(record.type);
      if (record.type == 1) conditions.insert(record.condition);
      operators.insert(record.operators.begin(), record.operators.end());
    }
  }
  EXPECT_EQ(types.size(), std::size_t{zef::kFirstTypeWithoutRecord});
  EXPECT_EQ(conditions.size(), zef::kConditionTable.size());
  EXPECT_EQ(operators.size(), zef::kOperators.size());
}

}  // namespace
