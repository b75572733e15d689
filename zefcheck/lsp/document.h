// An open script as the language server sees it: the editor's text, the
// checker's report on it, and every name on its lines (labels, EQU names,
// built-in variables, keywords and conditions) with its place.
//
// Places are kept as the checker counts them (line from 1, byte column of
// the line as written) and turned into the protocol's positions (line from
// 0, UTF-16 code units) only at the edge, so that a tab, an é or a BOM moves
// nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zefcheck/checker.h"

namespace zefcheck::lsp {

// A place in the protocol's terms: line and character from 0, the
// character counted in UTF-16 code units.
struct Position {
  std::uint32_t line = 0;
  std::uint32_t character = 0;
  bool operator==(const Position&) const = default;
};

struct Range {
  Position start;
  Position end;
  bool operator==(const Range&) const = default;
};

enum class NameKind : std::uint8_t { kLabel, kEqu, kBuiltin, kKeyword, kCondition };

// One name written on a line.
struct NameUse {
  NameKind kind = NameKind::kLabel;
  std::string name;         // as ZEF reads it: upper case
  std::uint32_t line = 0;   // from 1
  std::uint32_t start = 0;  // byte of the line as written, from 0
  std::uint32_t end = 0;    // one past the name's last byte
  bool definition = false;  // the label's line, the EQU
  std::uint16_t type = 0;   // a keyword's CommandTable position
};

// What an EQU line gives its name.
struct EquDefinition {
  std::string name;
  std::uint32_t line = 0;
  std::uint16_t value = 0;
  bool valid = false;  // the value is a number ZEF keeps
};

class Document {
 public:
  explicit Document(std::string text, std::int64_t version = 0);

  const std::string& text() const { return text_; }
  std::int64_t version() const { return version_; }
  const CheckReport& report() const { return report_; }
  const std::vector<NameUse>& names() const { return names_; }
  const std::vector<EquDefinition>& equates() const { return equates_; }

  // The line as written (number from 1), without its line end; empty past
  // the end.
  std::string_view line(std::uint32_t number) const;
  std::uint32_t line_count() const { return static_cast<std::uint32_t>(line_starts_.size()); }

  // A byte of a line (from 1, byte from 0) as a protocol position, and
  // back; positions past a line's end or past the last line are clamped.
  Position position(std::uint32_t line, std::uint32_t byte) const;
  // The line from 1 and the byte in it.
  std::pair<std::uint32_t, std::uint32_t> place(Position position) const;

  // The name under `position`, if any.
  const NameUse* name_at(Position position) const;
  // The first EQU of `name` (the one that counts).
  const EquDefinition* equate(std::string_view name) const;
  Range range(const NameUse& use) const;

 private:
  void collect_names();

  std::string text_;
  std::int64_t version_;
  std::vector<std::size_t> line_starts_;
  CheckReport report_;
  std::vector<NameUse> names_;
  std::vector<EquDefinition> equates_;
};

}  // namespace zefcheck::lsp
