// The source reader: finds the script's lines, echoes them, and has each one
// normalised (see LineNormaliser).
//
// Every byte read is echoed to the console unchanged, so the console shows the
// script as written. The script is read as a DOS text file: a CR directly
// before an LF is dropped, and a Ctrl-Z byte (26) ends the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "compiler/byte_source.h"
#include "compiler/line_normaliser.h"
#include "compiler/script_line.h"

namespace zef {

// The echo is handed to the console once this much of it has gathered.
inline constexpr std::size_t kEchoBatch = 32 * 1024;

class SourceReader {
 public:
  // `console` receives the echo; with nullptr nothing is echoed. With
  // `keep_raw` each line keeps its bytes as written (ScriptLine::raw), for
  // messages that show the line.
  SourceReader(ByteSource& script, std::ostream* console, bool keep_raw = false)
      : script_(script), console_(console), keep_raw_(keep_raw) {}

  // Reads the next line into `line`. Returns true when the line was ended by
  // a line feed, false when the input ended. A last line without a line feed
  // is still returned, and its echo is followed by a line feed so that
  // whatever is printed next starts on a line of its own. A line of more than
  // kMaxLineLength stored characters is echoed whole and then ends the run
  // with "Line too long" (`line` then holds its first kMaxLineLength
  // characters); a failed read ends it with "Cannot read input file!".
  bool read_script_line(ScriptLine& line);

  // The echo is written to the console in batches; this writes what is left.
  // It must be called before anything else is printed: the echo of a line
  // always comes before any message about it.
  void flush_echo();

 private:
  // Finding the line: hands the bytes of the line, as delivered in text
  // mode, to the echo, the kept copy and the normaliser.
  void deliver(std::string_view bytes, ScriptLine& line);

  ByteSource& script_;
  std::ostream* console_;
  bool keep_raw_;
  bool ended_ = false;
  std::uint32_t line_count_ = 0;
  std::string echo_;
  LineNormaliser normaliser_;
};

}  // namespace zef
