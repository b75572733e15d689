/*
 * Lists a scenario file as a script and lets no listing out before it has been proved by compiling
 * it back. checked_listing runs the chain: bytes to records, records to a label plan, both to
 * text, text through the compiler and against the bytes. Any step gives up by throwing
 * ListingError, which the two list_bytes functions turn into a ListResult. list_scenario wraps
 * them with the argument check, the file reading and the exit status.
 */
#include "zeflist/lister.h"

#include <algorithm>
#include <cstdio>

#include "common/fatal_error.h"
#include "common/input_file.h"
#include "compiler/compiler.h"
#include "compiler/records.h"
#include "zeflist/author_names.h"
#include "zeflist/label_plan.h"
#include "zeflist/listing_writer.h"
#include "zeflist/quiet_compile.h"
#include "zeflist/record_reader.h"

namespace zeflist {

namespace {

constexpr std::string_view kNamesNotUsed = "The script's names are not used: ";

// Compiles the listing as ZEF would and checks that it gives `scenario`.
void check_recompiles(const std::string& listing, std::span<const std::uint8_t> scenario) {
  zef::ByteSource source(listing);
  zef::MemoryScenarioFile compiled;
  zef::CompileResult result = compile_quietly(source, compiled);
  if (result.status != 0) {
    throw ListingError(ListStatus::kNotReproduced, "Listing does not compile: " + result.message);
  }
  const std::vector<std::uint8_t>& bytes = compiled.bytes();
  // The form with both ends stops at the shorter sequence, so both iterators must have reached
  // their ends for the bytes to be equal. If the listing gives 12 bytes for a file of 10, the
  // first 10 matching, the offset reported is 10.
  auto [mine, theirs] = std::mismatch(scenario.begin(), scenario.end(), bytes.begin(), bytes.end());
  if (mine != scenario.end() || theirs != bytes.end()) {
    cannot_reproduce("Listing compiles to other bytes",
                     static_cast<std::uint32_t>(mine - scenario.begin()));
  }
}

// The listing, compiled back and checked; `note` is a comment for its top.
std::string checked_listing(std::span<const std::uint8_t> scenario, const AuthorNames& names,
                            const std::string& note) {
  std::vector<Record> records = read_records(scenario);
  LabelPlan plan = plan_labels(records, static_cast<std::uint32_t>(scenario.size()), names.labels);
  std::string listing = write_listing(scenario, records, plan, names.values, note, names.comments);
  check_recompiles(listing, scenario);
  return listing;
}

}  // namespace

ListResult list_bytes(std::span<const std::uint8_t> scenario, std::ostream& out) {
  try {
    // The whole text is built and checked before the first character goes to `out`, so a throw
    // leaves `out` untouched.
    out << checked_listing(scenario, {}, {});
    return {};
  } catch (const ListingError& error) {
    return {error.status(), error.what()};
  }
}

ListResult list_bytes_with_names(std::span<const std::uint8_t> scenario, zef::ByteSource& script,
                                 std::ostream& out) {
  try {
    AuthorNamesResult author = read_author_names(script, scenario);
    std::string why = author.refusal;
    if (why.empty()) {
      // An inner try, so that a listing that fails because of the script's names gets a second
      // chance without them below. A refusal is thrown on to the outer handler instead.
      try {
        out << checked_listing(scenario, author.names, {});
        return {};
      } catch (const ListingError& error) {
        // A file no script can give is refused whatever the names.
        if (error.status() == ListStatus::kRefused) throw;
        why = error.what();
      }
    }
    out << checked_listing(scenario, {}, std::string(kNamesNotUsed) + why);
    return {};
  } catch (const ListingError& error) {
    return {error.status(), error.what()};
  }
}

int list_scenario(const std::vector<std::string>& args, std::ostream& console) {
  const bool with_names = args.size() == 3 && args[0] == "--names";
  if (args.size() != 1 && !with_names) {
    return common::report_failure(console, "USAGE:  ZEFLIST scenario.scn");
  }

  // The scenario file is the last argument in both forms of the command line.
  common::FileHandle file = common::open_input_file(args.back());
  if (!file) return common::report_failure(console, "Cannot open input file!");

  // One byte more than the longest scenario file is enough to refuse a longer one.
  std::vector<std::uint8_t> bytes(zef::kMaxScenarioLength + 1);
  std::size_t length = std::fread(bytes.data(), 1, bytes.size(), file.get());
  // A short count from fread means either the end of the file or an error; only ferror tells them
  // apart.
  if (std::ferror(file.get())) return common::report_failure(console, "Cannot read input file!");
  bytes.resize(length);

  ListResult result;
  if (with_names) {
    common::FileHandle script_file = common::open_input_file(args[1]);
    if (!script_file) return common::report_failure(console, "Cannot open script file!");
    zef::ByteSource script(script_file.get());
    result = list_bytes_with_names(bytes, script, console);
  } else {
    result = list_bytes(bytes, console);
  }
  if (result.status != ListStatus::kListed) return common::report_failure(console, result.message);
  console.flush();
  // The stream's state after the flush also shows a write that failed earlier.
  return console ? 0 : 1;
}

}  // namespace zeflist
