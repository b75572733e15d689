// The warnings one line can give on its own: what ZEF's reading rules make
// of its operands, quotes and trailing text. Each check reads the line with
// the compiler's own functions (the same operand walk, number readers and
// text rule), so it describes exactly what ZEF writes.
#pragma once

#include <vector>

#include "compiler/script_line.h"
#include "compiler/statements.h"
#include "compiler/symbols.h"
#include "zefcheck/diagnostic.h"

namespace zefcheck {

void check_line(const zef::ScriptLine& line, const zef::LineForm& form,
                const zef::SymbolTable& symbols, std::vector<Diagnostic>& out);

}  // namespace zefcheck
