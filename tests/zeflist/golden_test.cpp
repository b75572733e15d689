// Listings checked in full, so that what a script author reads is chosen and
// not accidental: each fixture script with a .lst beside it must list as
// exactly that text.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_program.h"
#include "tests/zeflist/zeflist_helpers.h"

namespace {

class ZeflistGolden : public testing::TestWithParam<const char*> {};

TEST_P(ZeflistGolden, MatchesInFull) {
  std::string base = std::string(FIXTURES_DIR) + "/" + GetParam();
  zeflist_test::Compiled compiled = zeflist_test::compile(test_support::read_file(base + ".zef"));
  ASSERT_EQ(compiled.status, 0) << compiled.console;
  zeflist_test::Listed listed = zeflist_test::list(compiled.bytes);
  ASSERT_EQ(listed.result.status, zeflist::ListStatus::kListed) << listed.result.message;
  EXPECT_EQ(listed.listing, test_support::read_file(base + ".lst"));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ZeflistGolden,
                         testing::Values("blocks", "operands", "long_assignment"));

}  // namespace
