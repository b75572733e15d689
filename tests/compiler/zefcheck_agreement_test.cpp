// Every script case of the compiler tests (the SCRIPT_CASES tables of this
// binary) is also a case of ZEFCHECK's promise to agree with ZEF.
#include <gtest/gtest.h>

#include "tests/compiler/compile_helpers.h"
#include "tests/zefcheck/agreement.h"

TEST_P(ScriptCases, ZefcheckAgrees) {
  EXPECT_EQ(zefcheck_test::disagreement(GetParam().script), "");
}
