// What a check of a script found: its diagnostics, and the lines that took
// part in the scenario's flow, which the flow analysis and the graph read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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
  // The labels a misspelt label use most likely meant, by the name used:
  // the flow takes them as used, so that the misspelling is reported once.
  std::unordered_map<std::string, std::string> meant_labels;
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

}  // namespace zefcheck
