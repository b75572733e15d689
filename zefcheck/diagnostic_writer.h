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
#include <string_view>
#include <vector>

#include "zefcheck/check_report.h"
#include "zefcheck/diagnostic.h"
#include "zefcheck/warning_options.h"

namespace zefcheck {

// `source` is the line as written (empty when unknown); `as_error` shows a
// warning as an error, as -Werror asks; `colour` marks the parts with the
// terminal colours compilers use.
void write_diagnostic(std::ostream& out, std::string_view file, const Diagnostic& diagnostic,
                      std::string_view source, bool as_error, bool colour = false);

// A diagnostic of a report that the options keep.
struct Finding {
  const Diagnostic* diagnostic;
  bool as_error;            // a warning that counts as an error
  std::string_view source;  // the line as written; empty when unknown
};

// The diagnostics of `report` that `options` keep, with the notes of those
// kept, in the report's order.
std::vector<Finding> kept_findings(const CheckReport& report, const WarningOptions& options);

// Errors and warnings of a run, for its summary; notes are not counted.
struct FindingCounts {
  std::size_t errors = 0;
  std::size_t warnings = 0;

  void add(const Finding& finding);
};

// "2 errors, 5 warnings generated", as compilers end; empty for none.
std::string summary_line(const FindingCounts& counts);

// Writes the diagnostics of `report` that `options` keep, with the notes of
// those shown. Returns whether any of them is an error.
bool write_report(std::ostream& out, std::string_view file, const CheckReport& report,
                  const WarningOptions& options, bool colour = false);

}  // namespace zefcheck
