#include "zefcheck/diagnostic_writer.h"

#include <algorithm>
#include <iomanip>
#include <vector>

namespace zefcheck {

namespace {

constexpr std::size_t kTabStop = 8;

// The line as shown and, for each byte of it, the display column where that
// byte starts (one more entry for the end).
struct Shown {
  std::string text;
  std::vector<std::size_t> starts;
};

// The length of the UTF-8 character that starts at `text[i]`: 0 when the
// bytes there are no well-formed UTF-8.
std::size_t utf8_length(std::string_view text, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  return length;
}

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
      columns = kTabStop - width % kTabStop;
      text.assign(columns, ' ');
    } else if (byte < 32 || byte == 127) {
      text = " ";
    } else if (length == 0) {
      static const char* const kHex = "0123456789abcdef";
      text = {'<', kHex[byte >> 4], kHex[byte & 15], '>'};
      columns = text.size();
      length = 1;
    } else if (source.substr(i, length) == "\xEF\xBB\xBF") {
      text = "<U+FEFF>";
      columns = text.size();
    } else {
      text = std::string(source.substr(i, length));
    }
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

}  // namespace

void write_diagnostic(std::ostream& out, std::string_view file, const Diagnostic& diagnostic,
                      std::string_view source, bool as_error) {
  std::uint32_t column = diagnostic.column != 0 ? diagnostic.column : first_column(source);
  out << file;
  if (diagnostic.line != 0) out << ':' << diagnostic.line << ':' << column;
  out << ": ";
  switch (diagnostic.severity) {
    case Severity::kError:
      out << "error: " << diagnostic.text;
      break;
    case Severity::kWarning:
      out << (as_error ? "error: " : "warning: ") << diagnostic.text << " [-W"
          << (as_error ? "error=" : "") << diagnostic.warning << ']';
      break;
    case Severity::kNote:
      out << "note: " << diagnostic.text;
      break;
  }
  out << '\n';
  if (diagnostic.line == 0 || source.empty()) return;

  Shown shown = show(source);
  std::string number = std::to_string(diagnostic.line);
  std::size_t gutter = std::max<std::size_t>(5, number.size() + 1);
  out << std::setw(static_cast<int>(gutter)) << number << " | " << shown.text << '\n';
  std::size_t start = std::min<std::size_t>(column - 1, source.size());
  std::size_t end =
      std::min<std::size_t>(start + std::max<std::uint32_t>(diagnostic.length, 1), source.size());
  std::size_t from = shown.starts[start];
  std::size_t to = end > start ? shown.starts[end] : from + 1;
  out << std::string(gutter, ' ') << " | " << std::string(from, ' ') << '^'
      << std::string(to > from + 1 ? to - from - 1 : 0, '~') << '\n';
}

bool write_report(std::ostream& out, std::string_view file, const CheckReport& report,
                  const WarningOptions& options) {
  bool failed = false;
  bool shown = false;  // the last error or warning was shown: so are its notes
  for (const Diagnostic& diagnostic : report.diagnostics) {
    if (diagnostic.severity == Severity::kWarning && options.disabled.count(diagnostic.warning)) {
      shown = false;
      continue;
    }
    if (diagnostic.severity == Severity::kNote && !shown) continue;
    shown = true;
    bool as_error = diagnostic.severity == Severity::kWarning && options.as_errors;
    failed = failed || diagnostic.severity == Severity::kError || as_error;
    auto line = report.lines.find(diagnostic.line);
    write_diagnostic(out, file, diagnostic, line == report.lines.end() ? "" : line->second,
                     as_error);
  }
  return failed;
}

}  // namespace zefcheck
