/*
 * Turns a check's diagnostics into compiler-style text, with the source line and a caret marker
 * under it. A report first passes through the warning options, which drop findings or raise them
 * to errors, and each kept finding is then written in report order. The marker relies on a table
 * from byte offsets to display columns, built along with the shown line, because tabs and marks
 * take more columns than bytes. Separate counting of kept findings feeds the closing summary.
 */
#include "zefcheck/diagnostic_writer.h"

#include <algorithm>
#include <iomanip>
#include <vector>

#include "zefcheck/utf8_length.h"

namespace zefcheck {

namespace {

constexpr std::size_t kTabStop = 8;

// The line as shown and, for each byte of it, the display column where that
// byte starts (one more entry for the end).
struct Shown {
  std::string text;
  // Holds source.size() + 1 non-decreasing entries, so any byte offset up to and including the end
  // is a valid index.
  std::vector<std::size_t> starts;
};

// Shown as text: printable ASCII and well-formed UTF-8; tabs as blanks up to
// the next stop and other control characters as one blank. Shown as marks:
// a byte-order mark as <U+FEFF>, any other byte as <xx> in hexadecimal.
Shown show(std::string_view source) {
  Shown shown;
  std::size_t width = 0;
  for (std::size_t i = 0; i < source.size();) {
    auto byte = static_cast<unsigned char>(source[i]);
    std::size_t length = byte < 0x80 ? 1 : utf8_length(source, i);
    std::string text;
    std::size_t columns = 1;
    if (byte == '\t') {
      // A tab at width 3 gives 5 blanks, and one at width 8 gives a full 8.
      columns = kTabStop - width % kTabStop;
      text.assign(columns, ' ');
    } else if (byte < 32 || byte == 127) {
      text = " ";
    } else if (length == 0) {
      static const char* const kHex = "0123456789abcdef";
      // Byte 0xE9 outside a well-formed sequence becomes <e9>, four columns wide.
      text = {'<', kHex[byte >> 4], kHex[byte & 15], '>'};
      columns = text.size();
      // A length of 0 stands for malformed input here; without this the loop would not advance.
      length = 1;
    } else if (source.substr(i, length) == "\xEF\xBB\xBF") {
      text = "<U+FEFF>";
      columns = text.size();
    } else {
      text = std::string(source.substr(i, length));
    }
    // Every byte of a multi-byte character gets the column where the character starts, so an
    // offset into its middle still maps to a place on the line.
    for (std::size_t k = 0; k < length; ++k) shown.starts.push_back(width);
    shown.text += text;
    width += columns;
    i += length;
  }
  shown.starts.push_back(width);
  return shown;
}

// The column of the first byte that is not a blank or tab, from 1.
std::uint32_t first_column(std::string_view source) {
  std::size_t first = source.find_first_not_of(" \t");
  return first == std::string_view::npos ? 1 : static_cast<std::uint32_t>(first + 1);
}

// The terminal colours of each part, as gcc and clang show them.
struct Paint {
  bool on;
  const char* code;
};

std::ostream& operator<<(std::ostream& out, const Paint& paint) {
  if (paint.on) out << paint.code;
  return out;
}

constexpr const char* kBold = "\033[1m";
constexpr const char* kRed = "\033[1;31m";
constexpr const char* kMagenta = "\033[1;35m";
constexpr const char* kCyan = "\033[1;36m";
constexpr const char* kGreen = "\033[1;32m";
constexpr const char* kReset = "\033[m";

// Notes share the last branch with nothing else, so a new severity would also come out cyan.
const char* kind_colour(Severity severity, bool as_error) {
  if (severity == Severity::kError || as_error) return kRed;
  return severity == Severity::kWarning ? kMagenta : kCyan;
}

}  // namespace

void write_diagnostic(std::ostream& out, std::string_view file, const Diagnostic& diagnostic,
                      std::string_view source, bool as_error, bool colour) {
  const Paint reset{colour, kReset};
  const Paint kind{colour, kind_colour(diagnostic.severity, as_error)};
  // From here on column is at least 1, which the subtraction for the caret below depends on.
  std::uint32_t column = diagnostic.column != 0 ? diagnostic.column : first_column(source);
  out << Paint{colour, kBold} << file;
  if (diagnostic.line != 0) out << ':' << diagnostic.line << ':' << column;
  out << ':' << reset << ' ';
  switch (diagnostic.severity) {
    case Severity::kError:
      out << kind << "error:" << reset << ' ' << diagnostic.text;
      break;
    case Severity::kWarning:
      out << kind << (as_error ? "error:" : "warning:") << reset << ' ' << diagnostic.text << " ["
          << kind << "-W" << (as_error ? "error=" : "") << diagnostic.warning << reset << ']';
      break;
    case Severity::kNote:
      out << kind << "note:" << reset << ' ' << diagnostic.text;
      break;
  }
  out << '\n';
  if (diagnostic.line == 0 || source.empty()) return;

  Shown shown = show(source);
  std::string number = std::to_string(diagnostic.line);
  std::size_t gutter = std::max<std::size_t>(5, number.size() + 1);
  out << std::setw(static_cast<int>(gutter)) << number << " | " << shown.text << '\n';
  // Clamping lets a place past the line's end, such as an insertion there, put the caret just
  // after the text.
  std::size_t start = std::min<std::size_t>(column - 1, source.size());
  std::size_t end =
      std::min<std::size_t>(start + std::max<std::uint32_t>(diagnostic.length, 1), source.size());
  std::size_t from = shown.starts[start];
  // In plain ASCII, column 3 with length 4 gives start 2 and end 6, hence a caret and three
  // tildes.
  std::size_t to = end > start ? shown.starts[end] : from + 1;
  // When the range ends inside a multi-byte character, to can equal from; the test keeps the
  // unsigned subtraction from wrapping.
  out << std::string(gutter, ' ') << " | " << std::string(from, ' ') << Paint{colour, kGreen} << '^'
      << std::string(to > from + 1 ? to - from - 1 : 0, '~') << reset << '\n';
}

std::vector<Finding> kept_findings(const CheckReport& report, const WarningOptions& options) {
  std::vector<Finding> findings;
  bool kept = false;  // the last error or warning was kept: so are its notes
  for (const Diagnostic& diagnostic : report.diagnostics) {
    // A hidden warning also clears kept, so the notes that follow it are dropped until another
    // error or shown warning.
    if (diagnostic.severity == Severity::kWarning && !options.shows(diagnostic.warning)) {
      kept = false;
      continue;
    }
    if (diagnostic.severity == Severity::kNote && !kept) continue;
    kept = true;
    bool as_error =
        diagnostic.severity == Severity::kWarning && options.is_error(diagnostic.warning);
    auto line = report.lines.find(diagnostic.line);
    // Findings point into the report's diagnostics and line texts, so the report must outlive them
    // and stay unchanged.
    findings.push_back(
        {&diagnostic, as_error, line == report.lines.end() ? "" : std::string_view(line->second)});
  }
  return findings;
}

void FindingCounts::add(const Finding& finding) {
  // A promoted warning counts only as an error, never in both totals.
  if (finding.diagnostic->severity == Severity::kError || finding.as_error) {
    ++errors;
  } else if (finding.diagnostic->severity == Severity::kWarning) {
    ++warnings;
  }
}

std::string summary_line(const FindingCounts& counts) {
  auto counted = [](std::size_t count, const char* what) {
    return std::to_string(count) + ' ' + what + (count == 1 ? "" : "s");
  };
  std::string line;
  if (counts.errors != 0) line = counted(counts.errors, "error");
  if (counts.warnings != 0)
    line += (line.empty() ? "" : ", ") + counted(counts.warnings, "warning");
  // One error and two warnings give "1 error, 2 warnings generated".
  return line.empty() ? line : line + " generated";
}

bool write_report(std::ostream& out, std::string_view file, const CheckReport& report,
                  const WarningOptions& options, bool colour) {
  bool failed = false;
  for (const Finding& finding : kept_findings(report, options)) {
    // The result accumulates without leaving the loop, so findings after the first error are still
    // written.
    failed = failed || finding.diagnostic->severity == Severity::kError || finding.as_error;
    write_diagnostic(out, file, *finding.diagnostic, finding.source, finding.as_error, colour);
  }
  return failed;
}

}  // namespace zefcheck
