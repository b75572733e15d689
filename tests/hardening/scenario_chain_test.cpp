// The record-chain check the ZEF fuzz target holds every compilation to:
// it accepts what the compiler writes and catches each kind of damage.
#include "fuzz/scenario_chain.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/compiler/compile_helpers.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes compiled(const char* script) {
  const zef_test::Compiled result = zef_test::compile(script);
  EXPECT_EQ(result.status, 0) << result.console;
  return Bytes(result.bytes.begin(), result.bytes.end());
}

// One script with every kind of record, forward and backward labels and
// nested blocks.
const char* const kEveryRecord =
    "START:\n"
    "PRINT \"HI\"\nPLAY \"ding\"\n"
    "IF ALTITUDE(1000,2000)\nIF GEARUP()\nIF KEY(\"A\")\nIF XPNDR(1200)\n"
    "IF VARTEST(ALTMSL,1,2)\nIF NAV1(113.9)\nSETVAR(ALTMSL,5)\nENDIF\nENDIF\nENDIF\nENDIF\n"
    "ENDIF\nENDIF\n"
    "SETPOSITION(1,2,3)\nWAIT(2.5)\nADDVAR(A,1)\nSETBITMASK(GEAR,1,255)\n"
    "PRINTVAR(ALTMSL,\"Total\")\nMOVEVAR(A,B)\nVIEW(2,\"x\")\n"
    "A := B * D - E\nONCRASH START\nGOSUB LATER\nONSTALL START\n"
    "RESET\nRETURN2\nNOMENU\nMENU\nRETURN\nLATER:\nGOTO START\nEOF\n";

TEST(ScenarioChain, AcceptsWhatTheCompilerWrites) {
  for (const char* script : {kEveryRecord, "", "GOTO END\nEND:\n", "IF GEARUP()\nENDIF\n"}) {
    EXPECT_EQ(fuzz_support::check_scenario_chain(compiled(script)), "") << script;
  }
}

TEST(ScenarioChain, CatchesEachKindOfDamage) {
  const Bytes good = compiled(kEveryRecord);
  ASSERT_EQ(fuzz_support::check_scenario_chain(good), "");
  // PRINT "HI" at 0 (7 bytes), PLAY "ding" at 7 (9 bytes), IF ALTITUDE at 16.
  struct Damage {
    const char* name;
    std::size_t offset;
    std::uint8_t value;
  };
  const Damage damages[] = {
      {"type word out of range", 0, 22},     {"next field one short", 2, 6},
      {"text loses its zero", 6, 'X'},       {"IF end label inside a record", 20, 17},
      {"IF end label before its IF", 20, 0}, {"unknown condition", 22, 28},
  };
  for (const Damage& d : damages) {
    Bytes bad = good;
    bad[d.offset] = d.value;
    if (d.offset == 20) bad[21] = 0;
    EXPECT_NE(fuzz_support::check_scenario_chain(bad), "") << d.name;
  }
  EXPECT_NE(fuzz_support::check_scenario_chain(Bytes(good.begin(), good.end() - 1)), "")
      << "cut tail";
  Bytes longer = good;
  longer.push_back(0);
  EXPECT_NE(fuzz_support::check_scenario_chain(longer), "") << "stray byte at the end";
}

TEST(ScenarioChain, CatchesLabelWordsThatMissARecord) {
  // GOTO at 0 jumping into the middle of the RETURN at 4; GOSUB's label word
  // pointing past the end; an assignment without its closing words.
  const Bytes goto_inside = {0x02, 0x00, 0x05, 0x00, 0x09, 0x00, 0x08, 0x00};
  const Bytes gosub_past_end = {0x08, 0x00, 0x06, 0x00, 0x07, 0x00};
  const Bytes open_assignment = {0x13, 0x00, 0x0A, 0x00, 0x10, 0x04, 0x12, 0x04, 0x00, 0x00};
  for (const Bytes& bad : {goto_inside, gosub_past_end, open_assignment}) {
    EXPECT_NE(fuzz_support::check_scenario_chain(bad), "")
        << test_support::hex({bad.begin(), bad.end()});
  }
  const Bytes goto_end = {0x02, 0x00, 0x08, 0x00, 0x09, 0x00, 0x08, 0x00};
  EXPECT_EQ(fuzz_support::check_scenario_chain(goto_end), "");
}

}  // namespace
