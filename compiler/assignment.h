// Assignment statements.
//
//   target := a op b op c ...
//
// The record: type 19, next field, the target's value, the first operand's
// value, then for each further operand its operator code and value, then 0.
// Operands are variable names only, joined left to right without precedence.
#pragma once

#include <array>
#include <string_view>

#include "compiler/records.h"
#include "compiler/symbols.h"

namespace zef {

// The operators, by code: '+' is 1, '-' 2, '*' 3, '/' 4, '&' 5, '|' 6, '^' 7.
inline constexpr std::string_view kOperators = "+-*/&|^";

// `target` is the line's first word; `operand_text` begins with ":=".
void compile_assignment(std::string_view target, std::string_view operand_text,
                        OutputRecords& record, const SymbolTable& symbols);

}  // namespace zef
