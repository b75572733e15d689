// Compiling and listing in memory, for the lister's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/compiler.h"
#include "tests/compiler/compile_helpers.h"
#include "tests/support/run_program.h"
#include "zeflist/lister.h"

namespace zeflist_test {

// The status starts at -1, so a result that was never filled in fails a check for 0.
struct Compiled {
  int status = -1;
  std::string console;
  std::vector<std::uint8_t> bytes;
};

inline Compiled compile(std::string_view script) {
  zef_test::Compiled compiled = zef_test::compile(script);
  return {compiled.status, compiled.console, {compiled.bytes.begin(), compiled.bytes.end()}};
}

struct Listed {
  zeflist::ListResult result;
  std::string listing;
};

// What the lister wrote is kept whatever the status, so the partial output of a failed run can
// still be looked at.
inline Listed list(const std::vector<std::uint8_t>& bytes) {
  std::ostringstream out;
  Listed listed;
  listed.result = zeflist::list_bytes(bytes, out);
  listed.listing = out.str();
  return listed;
}

// "0A 00 08 00" to bytes.
inline std::vector<std::uint8_t> from_hex(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  // With parentheses in place of the braces this line would declare a function.
  std::istringstream in{std::string(text)};
  // Reading stops at the first token that is not hex; a value above FF keeps its low eight bits,
  // so 1FF gives FF.
  unsigned value = 0;
  while (in >> std::hex >> value) bytes.push_back(static_cast<std::uint8_t>(value));
  return bytes;
}

inline std::string as_string(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// The last lines of a compiler console: the failing line's echo and the message.
inline std::string console_tail(const std::string& console) {
  std::size_t start = console.size();
  // Each turn steps back to the previous newline. For "a\nb\nc\n" start goes 6, 5, 3, 1 and the
  // result is "\nb\nc\n", the closing newline having used up one turn. With fewer than three
  // newlines the whole console comes back.
  for (int lines = 0; lines < 3 && start > 0 && start != std::string::npos; ++lines) {
    start = console.rfind('\n', start - 1);
  }
  return start == std::string::npos ? console : console.substr(start);
}

// ZEF -> ZEFLIST -> ZEF on `script`, expecting the same bytes twice; `what`
// names the script in failure messages. Returns the compiled bytes.
inline std::vector<std::uint8_t> expect_round_trip(std::string_view script,
                                                   const std::string& what) {
  Compiled first = compile(script);
  EXPECT_EQ(first.status, 0) << what << " does not compile:" << console_tail(first.console);
  // EXPECT_EQ records a failure without leaving the function, so the return is made here and the
  // caller gets an empty vector.
  if (first.status != 0) return {};
  Listed listed = list(first.bytes);
  EXPECT_EQ(listed.result.status, zeflist::ListStatus::kListed)
      << what << ": " << listed.result.message;
  Compiled second = compile(listed.listing);
  EXPECT_EQ(second.status, 0) << what
                              << ": the listing does not compile:" << console_tail(second.console)
                              << "\n"
                              << listed.listing;
  EXPECT_EQ(test_support::hex(as_string(second.bytes)), test_support::hex(as_string(first.bytes)))
      << what << "\n"
      << listed.listing;
  return first.bytes;
}

}  // namespace zeflist_test
