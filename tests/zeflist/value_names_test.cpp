// Names of values: built-in names where there are any, else the shortest
// free generated names, never a keyword or condition.
#include "zeflist/value_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "zeflist/listing_error.h"

namespace {

TEST(ZeflistValueNames, BuiltinValuesKeepTheirShortestName) {
  zeflist::ValueNames names;
  EXPECT_EQ(names.name_of(0x0000, 0), "RESULT");  // before REMAINDER: shorter
  EXPECT_EQ(names.name_of(0x07B6, 0), "CFPD");    // before EFIS_ACTIVE_CYCL
  EXPECT_EQ(names.name_of(0x0410, 0), "A");
  EXPECT_TRUE(names.value_equates().empty());
}

// 738 values without a name, the most the SymbolTable takes beside the
// built-in and letter entries: AA..AZ, A0..A9, BA ..., two characters each,
// skipping IF; one more value is refused.
TEST(ZeflistValueNames, GeneratedNamesAreTheShortestFreeOnes) {
  zeflist::ValueNames names;
  std::set<std::string> seen;
  for (std::uint16_t i = 0; i < 738; ++i) {
    std::string name = names.name_of(static_cast<std::uint16_t>(0x8000 + i), 0);
    EXPECT_EQ(name.size(), 2u) << name;
    EXPECT_NE(name, "IF");
    EXPECT_TRUE(seen.insert(name).second) << name;
  }
  const std::vector<std::string>& lines = names.value_equates();
  ASSERT_EQ(lines.size(), 738u);
  EXPECT_EQ(lines[0], "EQU AA 32768");
  EXPECT_EQ(lines[25], "EQU AZ 32793");
  EXPECT_EQ(lines[26], "EQU A0 32794");
  EXPECT_EQ(lines[36], "EQU BA 32804");
  EXPECT_EQ(lines[8 * 36 + 5], "EQU IG 33061");  // IF, a keyword, is left out
  EXPECT_EQ(names.name_of(0x8000, 0), "AA");     // a value keeps its name
  try {
    names.name_of(0x9000, 0x40);
    ADD_FAILURE() << "a 739th equate was given";
  } catch (const zeflist::ListingError& error) {
    EXPECT_EQ(std::string(error.what()), "Too many equates needed at offset 0x0040");
  }
}

}  // namespace
