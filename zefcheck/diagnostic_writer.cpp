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

Shown show(std::string_view source) {
  Shown shown;
  std::size_t width = 0;
  for (char c : source) {
    auto byte = static_cast<unsigned char>(c);
    shown.starts.push_back(width);
    if (c == '\t') {
      std::size_t spaces = kTabStop - width % kTabStop;
      shown.text.append(spaces, ' ');
      width += spaces;
    } else if (byte < 32 || byte == 127) {
      shown.text += ' ';
      ++width;
    } else {
      shown.text += c;
      // The continuation bytes of a UTF-8 character take no column of their own.
      if ((byte & 0xC0) != 0x80) ++width;
    }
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

}  // namespace zefcheck
