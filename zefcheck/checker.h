// ZEFCHECK's core: checks one script with the compiler's own pieces, going on
// after an error, and gathers every error and warning with its place.
//
// The script is compiled line by line exactly as ZEF compiles it, so an
// error is found exactly where ZEF would stop. A line in error is compiled
// as if it were absent, except for what later lines depend on: an IF in
// error still opens a block for its ENDIF, and a name whose EQU failed is
// not reported again where it is used. A limit error (a table of the
// compiler full, the file too long) ends the check, since everything after
// it would follow from it.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "compiler/byte_source.h"
#include "compiler/statements.h"
#include "zefcheck/diagnostic.h"

namespace zefcheck {

// A line that took part in the scenario's flow: a label, a statement or an
// assignment that compiled (and an IF in error, which still opens a block).
struct FlowLine {
  std::uint32_t line = 0;
  zef::LineKind kind = zef::LineKind::kStatement;
  std::uint16_t type = 0;  // CommandTable position
  // The label defined or used (an EQU's name, an ENDIF's end label), in
  // CheckReport::sources.
  std::uint32_t name_at = 0;
  std::uint32_t name_size = 0;
  std::uint32_t column = 0;  // of the statement's first character
  std::uint32_t name_column = 0;
  // Where the line as written, and the same with the blanks around it
  // removed, stand in CheckReport::sources.
  std::uint32_t raw_at = 0;
  std::uint32_t raw_size = 0;
  std::uint32_t text_at = 0;
  std::uint32_t text_size = 0;
};

struct CheckReport {
  // In the order ZEF meets them: line by line, then the label uses that no
  // line defines, then what only the whole script shows.
  std::vector<Diagnostic> diagnostics;
  std::vector<FlowLine> flow;
  std::string sources;  // the flow's lines as written, one after the other
  // The lines as written, by number, of every line a diagnostic points at.
  std::unordered_map<std::uint32_t, std::string> lines;
  // A limit error (or a failed read) ended the check before the end.
  bool stopped = false;

  std::string_view raw(const FlowLine& line) const {
    return std::string_view(sources).substr(line.raw_at, line.raw_size);
  }
  std::string_view name(const FlowLine& line) const {
    return std::string_view(sources).substr(line.name_at, line.name_size);
  }
  std::string_view text(const FlowLine& line) const {
    return std::string_view(sources).substr(line.text_at, line.text_size);
  }
};

CheckReport check_script(zef::ByteSource& script);

}  // namespace zefcheck
