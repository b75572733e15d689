// Diagnostics in the form editors and build tools read from gcc and clang:
//
//   takeoff.zef:12:9: error: Unknown Variable 'SPEEDD' (did you mean 'SPEED'?)
//      12 |         SETVAR(SPEEDD,5)
//         |                ^~~~~~
//
// Columns count bytes of the line as written, a tab as one; the source line
// is shown with its tabs expanded to stops of 8, and the caret under it.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "zefcheck/diagnostic.h"

namespace zefcheck {

// `source` is the line as written (empty when unknown); `as_error` shows a
// warning as an error, as -Werror asks.
void write_diagnostic(std::ostream& out, std::string_view file, const Diagnostic& diagnostic,
                      std::string_view source, bool as_error);

}  // namespace zefcheck
