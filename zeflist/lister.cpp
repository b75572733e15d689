#include "zeflist/lister.h"

#include <algorithm>
#include <cstdio>

#include "common/fatal_error.h"
#include "common/input_file.h"
#include "compiler/compiler.h"
#include "compiler/records.h"
#include "zeflist/label_plan.h"
#include "zeflist/listing_writer.h"
#include "zeflist/record_reader.h"

namespace zeflist {

namespace {

// Compiles the listing as ZEF would and checks that it gives `scenario`.
void check_recompiles(const std::string& listing, std::span<const std::uint8_t> scenario) {
  zef::ByteSource source(listing);
  zef::MemoryScenarioFile compiled;
  // The echo of the listing is not wanted.
  struct Discard : std::streambuf {
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
  } discard;
  std::ostream no_console(&discard);
  zef::CompileResult result = zef::compile_source(source, compiled, no_console);
  if (result.status != 0) {
    throw ListingError(ListStatus::kNotReproduced, "Listing does not compile: " + result.message);
  }
  const std::vector<std::uint8_t>& bytes = compiled.bytes();
  auto [mine, theirs] = std::mismatch(scenario.begin(), scenario.end(), bytes.begin(), bytes.end());
  if (mine != scenario.end() || theirs != bytes.end()) {
    cannot_reproduce("Listing compiles to other bytes",
                     static_cast<std::uint32_t>(mine - scenario.begin()));
  }
}

}  // namespace

ListResult list_bytes(std::span<const std::uint8_t> scenario, std::ostream& out) {
  try {
    std::vector<Record> records = read_records(scenario);
    LabelPlan plan = plan_labels(records, static_cast<std::uint32_t>(scenario.size()));
    std::string listing = write_listing(scenario, records, plan);
    check_recompiles(listing, scenario);
    out << listing;
    return {};
  } catch (const ListingError& error) {
    return {error.status(), error.what()};
  }
}

int list_scenario(const std::vector<std::string>& args, std::ostream& console) {
  if (args.size() != 1) return common::report_failure(console, "USAGE:  ZEFLIST scenario.scn");

  common::FileHandle file = common::open_input_file(args[0]);
  if (!file) return common::report_failure(console, "Cannot open input file!");

  // One byte more than the longest scenario file is enough to refuse a longer one.
  std::vector<std::uint8_t> bytes(zef::kMaxScenarioLength + 1);
  std::size_t length = std::fread(bytes.data(), 1, bytes.size(), file.get());
  if (std::ferror(file.get())) return common::report_failure(console, "Cannot read input file!");
  bytes.resize(length);

  ListResult result = list_bytes(bytes, console);
  if (result.status != ListStatus::kListed) return common::report_failure(console, result.message);
  console.flush();
  return console ? 0 : 1;
}

}  // namespace zeflist
