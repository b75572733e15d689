// Fuzz target: ZEFLIST's core listing a scenario file given as bytes.
//
// A refusal is an ordinary outcome. Beyond not crashing, every run must:
//   - never give up on a file it ought to list (the lister's own fault);
//   - write nothing unless it lists, and then only a listing that ZEF,
//     compiling it in memory, turns back into exactly the file's bytes;
//   - list only files whose record chain walks cleanly, as every file
//     that ZEF writes does.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/scenario_chain.h"
#include "zeflist/lister.h"

namespace {

constexpr const char* kTarget = "zeflist";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> scenario(data, size);
  std::ostringstream listing;
  const zeflist::ListResult result = zeflist::list_bytes(scenario, listing);

  FUZZ_CHECK(kTarget, result.status != zeflist::ListStatus::kNotReproduced,
             "the lister could not reproduce the file: " + result.message);
  if (result.status != zeflist::ListStatus::kListed) {
    FUZZ_CHECK(kTarget, listing.str().empty(), "a refused file was partly listed");
    FUZZ_CHECK(kTarget, !result.message.empty(), "a refusal without a message");
    return 0;
  }

  const std::string broken = fuzz_support::check_scenario_chain(scenario);
  FUZZ_CHECK(kTarget, broken.empty(), "listed a file whose chain is broken: " + broken);

  const std::string script = listing.str();
  auto source = std::make_unique<zef::ByteSource>(script);
  zef::MemoryScenarioFile compiled;
  std::ostringstream console;
  const int status = zef::compile_source(*source, compiled, console).status;
  FUZZ_CHECK(kTarget, status == 0, "the listing does not compile: " + console.str());
  FUZZ_CHECK(kTarget,
             std::vector<std::uint8_t>(scenario.begin(), scenario.end()) == compiled.bytes(),
             "the listing compiles to other bytes");
  return 0;
}
