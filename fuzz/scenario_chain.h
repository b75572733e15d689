// Checks that a scenario file is a well-formed chain of records.
//
// The walk starts at offset 0 and works out each record's length from its
// type and its own bytes alone (fixed sizes, zero-terminated texts, operand
// signatures, the operator chain of an assignment), then checks that:
//   - every type word names a record type, and every record fits the file;
//   - every next field but GOTO's points just past its own record, so the
//     chain ends exactly at the end of the file;
//   - every label word (GOTO's next field, the label word of ONCRASH, GOSUB
//     and ONSTALL, an IF's end-label word) points at the start of a record
//     or at the end of the file, and an IF's end label lies after the IF.
// It is independent of how the compiler builds records, so a fuzzer can hold
// any successful compilation against it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace fuzz_support {

// Empty when the chain is sound; otherwise what is wrong and where.
std::string check_scenario_chain(std::span<const std::uint8_t> file);

}  // namespace fuzz_support
