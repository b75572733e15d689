// Compiles a script in memory and shows what came out, for the compiler tests.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>

#include "compiler/compiler.h"
#include "tests/support/run_program.h"

namespace zef_test {

struct Compiled {
  std::string console;
  std::string bytes;
  int status = -1;
  zef::CompileResult result;

  std::string hex() const { return test_support::hex(bytes); }
  // The last line the compiler printed, without its line feed.
  std::string last_line() const {
    std::string text = console;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text.substr(text.rfind('\n') + 1);
  }
};

inline Compiled compile(std::string_view script) {
  zef::ByteSource source(script);
  zef::MemoryScenarioFile scenario;
  std::ostringstream console;
  Compiled result;
  result.result = zef::compile_source(source, scenario, console);
  result.status = result.result.status;
  result.console = console.str();
  result.bytes.assign(scenario.bytes().begin(), scenario.bytes().end());
  return result;
}

// A script, the whole scenario file it must give (as hex) and the last line
// the compiler must print. A table of these is a test suite: see SCRIPT_CASES.
struct ScriptCase {
  const char* name;
  std::string_view script;
  const char* bytes;
  const char* last_line;
};

inline void PrintTo(const ScriptCase& c, std::ostream* out) {
  *out << c.name;
}

}  // namespace zef_test

// The fixture of the case tables (gtest wants its name unqualified).
class ScriptCases : public testing::TestWithParam<zef_test::ScriptCase> {};

// Runs every case of `table` through the compiler under the prefix `suite`.
#define SCRIPT_CASES(suite, table)                                       \
  INSTANTIATE_TEST_SUITE_P(suite, ScriptCases, testing::ValuesIn(table), \
                           [](const auto& info) { return std::string(info.param.name); })
