// The three programs that write an output file, each with small inputs
// that show its success, its refusal and its truncated-input failure, for
// the tests of what their runs leave in the output's folder: the table of
// tests/support, under the names these tests use.
#pragma once

#include <string>

#include "tests/support/tool_cases.h"

namespace hardening {

using namespace std::string_literals;

inline const std::string& kHeader = test_support::kVocHeader;

using Tool = test_support::ToolCase;

inline const Tool& kZef = test_support::kZefCase;
inline const Tool& kDepakt = test_support::kDepaktCase;
inline const Tool& kEnpakt = test_support::kEnpaktCase;
inline const Tool* const (&kTools)[3] = test_support::kToolCases;

}  // namespace hardening
