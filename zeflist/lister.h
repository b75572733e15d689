// ZEFLIST's entry points.
//
// list_scenario is the whole program but for argv: the argument check,
// reading the scenario file, listing it, the messages. list_bytes is the core
// it runs, on bytes in memory, for tests and fuzzers: it can be given any
// bytes at all, takes time and memory in proportion to them, and writes
// either the whole listing or nothing to `out`.
//
// Before a listing is written it is compiled again in memory by ZEF's own
// compile_source; it is written only when that gives back the file's bytes
// exactly.
#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "compiler/byte_source.h"
#include "zeflist/listing_error.h"

namespace zeflist {

struct ListResult {
  ListStatus status = ListStatus::kListed;
  std::string message;  // why nothing was listed; empty after kListed
};

ListResult list_bytes(std::span<const std::uint8_t> scenario, std::ostream& out);

// The same with the names of `script`, the script that made the file: its
// labels and EQU names where the listing then compiles back to the file.
// Where it does not (the script gives other bytes, or one of its names
// cannot be used), the listing has the generated names and a comment line
// after its first lines saying why, so that it stays a script ZEF compiles.
ListResult list_bytes_with_names(std::span<const std::uint8_t> scenario, zef::ByteSource& script,
                                 std::ostream& out);

// `args` are the command-line arguments after the program name: the
// scenario file, or --names, the script and the scenario file. Prints the
// listing, or one message, on `console`; returns the exit status, 0 after a
// listing and 1 after any failure, a failed write of the listing included.
int list_scenario(const std::vector<std::string>& args, std::ostream& console);

}  // namespace zeflist
