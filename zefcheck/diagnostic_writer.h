// Diagnostics in the form editors and build tools read from gcc and clang:
//
//   takeoff.zef:12:9: error: Unknown Variable 'SPEEDD' (did you mean 'SPEED'?)
//      12 |         SETVAR(SPEEDD,5)
//         |                ^~~~~~
//
// Columns count bytes of the line as written, a tab as one. The source line
// is shown with its tabs expanded to stops of 8 and bytes that are no text
// as marks (<U+FEFF>, <e9>), and the caret under the place.
#pragma once

#include <ostream>
#include <set>
#include <string>
#include <string_view>

#include "zefcheck/check_report.h"
#include "zefcheck/diagnostic.h"

namespace zefcheck {

// `source` is the line as written (empty when unknown); `as_error` shows a
// warning as an error, as -Werror asks.
void write_diagnostic(std::ostream& out, std::string_view file, const Diagnostic& diagnostic,
                      std::string_view source, bool as_error);

// Which warnings are shown, and whether as errors (-Wno-NAME, -Werror).
struct WarningOptions {
  std::set<std::string, std::less<>> disabled;
  bool as_errors = false;
};

// Writes the diagnostics of `report` that `options` keep, with the notes of
// those shown. Returns whether any of them is an error.
bool write_report(std::ostream& out, std::string_view file, const CheckReport& report,
                  const WarningOptions& options);

}  // namespace zefcheck
