// Fuzz target: the whole ZEF compilation, both passes, on a script given as
// bytes, with the scenario file kept in memory.
//
// A fatal error is an ordinary outcome. Beyond not crashing, every run must
// end with status 0 or 1, print "Compilation Successful" exactly when it
// succeeds, report the length of what it wrote, and leave a scenario file
// whose record chain walks cleanly from offset 0 to the end; and ZEFCHECK
// must agree with it on the same bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "compiler/compiler.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/scenario_chain.h"
#include "tests/zefcheck/agreement.h"

namespace {

constexpr const char* kTarget = "zef";
constexpr std::string_view kSuccess = "Compilation Successful\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view script(reinterpret_cast<const char*>(data), size);
  auto source = std::make_unique<zef::ByteSource>(script);
  zef::MemoryScenarioFile scenario;
  std::ostringstream console;
  const zef::CompileResult result = zef::compile_source(*source, scenario, console);
  const int status = result.status;
  const std::string text = console.str();

  FUZZ_CHECK(kTarget, status == 0 || status == 1, "exit status " + std::to_string(status));

  // The same script read as a file that delivers a few bytes at a time must
  // give the same run: the reader's buffer edges change nothing.
  zef::ByteSource chunked(script, 1 + size % 7);
  zef::MemoryScenarioFile chunked_scenario;
  std::ostringstream chunked_console;
  int chunked_status = zef::compile_source(chunked, chunked_scenario, chunked_console).status;
  FUZZ_CHECK(kTarget,
             chunked_status == status && chunked_console.str() == console.str() &&
                 chunked_scenario.bytes() == scenario.bytes(),
             "reading in chunks of " + std::to_string(1 + size % 7) + " changes the run");
  FUZZ_CHECK(kTarget, (status == 0) == text.ends_with(kSuccess),
             "status " + std::to_string(status) + " does not match the last line");
  // ZEFCHECK reports an error exactly when ZEF fails, first where ZEF stops.
  std::string disagreement = zefcheck_test::disagreement(script, result);
  FUZZ_CHECK(kTarget, disagreement.empty(), "ZEFCHECK disagrees: " + disagreement);
  if (status != 0) return 0;

  const std::size_t length = scenario.bytes().size();
  const std::string summary = "Total length (bytes) : " + std::to_string(length) + "\n";
  const std::size_t at = text.rfind("Total length");
  FUZZ_CHECK(kTarget, at != std::string::npos && text.compare(at, summary.size(), summary) == 0,
             "summary does not give the file's length " + std::to_string(length));
  std::string broken = fuzz_support::check_scenario_chain(scenario.bytes());
  FUZZ_CHECK(kTarget, broken.empty(), broken);
  return 0;
}
