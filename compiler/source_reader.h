// The source reader: turns the script's bytes into normalised lines.
//
// Every byte read is echoed to the console unchanged, so the console shows the
// script as written. The stored line is normalised: outside double quotes
// letters are upper-cased and control characters become blanks; inside double
// quotes control characters are dropped and everything else is kept as is.
// The script is read as a DOS text file: a CR directly before an LF is
// dropped, and a Ctrl-Z byte (26) ends the input.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

#include "compiler/byte_source.h"

namespace zef {

// The echo is handed to the console once this much of it has gathered.
inline constexpr std::size_t kEchoBatch = 32 * 1024;

// The longest line the compiler accepts, in stored characters.
inline constexpr std::size_t kMaxLineLength = 255;

class SourceReader {
 public:
  SourceReader(ByteSource& script, std::ostream& console) : script_(script), console_(console) {}

  // Reads the next line into `line` (normalised, leading blanks removed).
  // Returns true when the line was ended by a line feed, false when the input
  // ended. A last line without a line feed is still returned, and its echo is
  // followed by a line feed so that whatever is printed next starts on a line
  // of its own. A line of more than kMaxLineLength stored characters is echoed
  // whole and then ends the run with "Line too long".
  bool read_script_line(std::string& line);

  // The echo is written to the console in batches; this writes what is left.
  // It must be called before anything else is printed: the echo of a line
  // always comes before any message about it.
  void flush_echo();

 private:
  ByteSource& script_;
  std::ostream& console_;
  bool ended_ = false;
  std::string echo_;
};

// Removes the leading blanks (character 32 only) of `text`.
void trim_leading_blanks(std::string& text);

}  // namespace zef
