// Random scenario scripts for the round-trip property.
//
// generate_script(seed) writes a script that ZEF compiles without error and
// that uses every statement, every IF condition, every operand letter and
// every assignment operator at least once, among random others: labels used
// before and after their definition and defined at the very end, IF blocks
// nested up to eight deep, closing together or empty, numbers in every form
// the number reader takes (signs, fractions, exponents, values past 16 bits),
// keys quoted and numeric, strings with bytes above 127, equates that alias
// built-in values under short names, assignments of up to 47 operands. The
// same seed gives the same script on every platform.
#pragma once

#include <cstdint>
#include <string>

namespace zeflist_test {

std::string generate_script(std::uint32_t seed);

}  // namespace zeflist_test
