#include "zefcheck/lsp/document.h"

#include <algorithm>

#include "common/fatal_error.h"
#include "compiler/assignment.h"
#include "compiler/builtin_symbols.h"
#include "compiler/conditions.h"
#include "compiler/labels.h"
#include "compiler/operands.h"
#include "compiler/source_reader.h"
#include "compiler/statements.h"
#include "compiler/symbols.h"
#include "compiler/upper_case.h"
#include "zefcheck/utf8_length.h"

namespace zefcheck::lsp {

namespace {

// Collects the names of one line, as the compiler reads them.
class LineNames {
 public:
  LineNames(const zef::ScriptLine& line, std::vector<NameUse>& names)
      : line_(line), names_(names) {}

  // A name written as it is read: `name` is a view into the line's text.
  void add(std::string_view name, NameKind kind, bool definition = false, std::uint16_t type = 0) {
    add_at(name, name, kind, definition, type);
  }

  // The name `name` as ZEF looks it up, read from `place` of the line's
  // text (a name read with the bytes dropped that it was written with, or
  // upper-cased).
  void add_at(std::string_view name, std::string_view place, NameKind kind, bool definition = false,
              std::uint16_t type = 0) {
    std::uint32_t column = line_.column_of(place);
    if (name.empty() || place.empty() || column == 0) return;
    auto last = static_cast<std::size_t>(place.data() - line_.text.data()) + place.size() - 1;
    names_.push_back(NameUse{kind, std::string(name), line_.number, column - 1,
                             line_.column_at(last), definition, type});
  }

  // The variables an operand list names, looked up in upper case: kind
  // decided later, once every EQU is known.
  void add_operands(std::string_view list, zef::OperandSignature signature) {
    zef::read_operand_list(list, signature, [&](const zef::OperandReading& operand) {
      if (operand.letter == 'V')
        add_at(zef::upper_case(operand.name), operand.name, NameKind::kBuiltin);
    });
  }

  // An assignment's target and operands, as above but looked up as written.
  // An operand's place runs from its first to its last name byte: the bytes
  // dropped around it are not part of the name.
  void add_assignment(const zef::LineForm& form) {
    add(form.first_word, NameKind::kBuiltin);
    zef::read_assignment_operands(form.operand_text, [&](const zef::AssignmentOperand& operand) {
      std::string_view place = operand.written;
      auto is_name_byte = [](char c) {
        return zef::kExpressionByteKinds[static_cast<unsigned char>(c)] == zef::kNameByte;
      };
      while (!place.empty() && !is_name_byte(place.front())) place.remove_prefix(1);
      while (!place.empty() && !is_name_byte(place.back())) place.remove_suffix(1);
      add_at(operand.name, place, NameKind::kBuiltin);
    });
  }

  // An IF's condition and the variables of its operands.
  void add_condition(std::string_view operand_text) {
    zef::ConditionText text = zef::split_condition(operand_text);
    std::size_t index = zef::find_condition(text.name);
    if (!text.valid() || index == zef::kConditionTable.size()) return;
    add(text.name, NameKind::kCondition);
    add_operands(text.operands, zef::kConditionTable[index].signature);
  }

 private:
  const zef::ScriptLine& line_;
  std::vector<NameUse>& names_;
};

bool is_builtin(std::string_view name) {
  if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') return true;
  return std::any_of(zef::kBuiltinSymbols.begin(), zef::kBuiltinSymbols.end(),
                     [&](const zef::BuiltinSymbol& symbol) { return symbol.name == name; });
}

}  // namespace

Document::Document(std::string text, std::int64_t version)
    : text_(std::move(text)), version_(version) {
  line_starts_.push_back(0);
  for (std::size_t i = text_.find('\n'); i != std::string::npos; i = text_.find('\n', i + 1)) {
    line_starts_.push_back(i + 1);
  }
  zef::ByteSource source(text_);
  report_ = check_script(source);
  collect_names();
}

void Document::collect_names() {
  zef::ByteSource source(text_);
  zef::SourceReader reader(source, nullptr);
  zef::ScriptLine line;
  for (bool more = true; more;) {
    try {
      more = reader.read_script_line(line);
    } catch (const common::FatalError&) {
      // A line too long for ZEF: its first characters still name things.
      more = line.line_feed;
    }
    LineNames names(line, names_);
    zef::LineForm form = zef::classify_line(line.text);
    if (form.kind == zef::LineKind::kLabel) {
      names.add(form.first_word, NameKind::kLabel, true);
    } else if (form.kind == zef::LineKind::kAssignment) {
      names.add_assignment(form);
    } else if (form.kind == zef::LineKind::kStatement) {
      names.add(form.first_word, NameKind::kKeyword, false, form.type);
      const zef::Command& command = zef::kCommandTable[form.type];
      if (command.form == zef::OperandForm::kGotoLabel ||
          command.form == zef::OperandForm::kLabelWord) {
        names.add(zef::label_use_name(form.operand_text), NameKind::kLabel);
      } else if (command.form == zef::OperandForm::kEquate) {
        std::string_view name = zef::equ_name(form.operand_text);
        names.add(name, NameKind::kEqu, true);
        std::optional<zef::Equate> equate = zef::read_equate(form.operand_text);
        if (!name.empty()) {
          equates_.push_back(EquDefinition{std::string(name), line.number,
                                           equate ? equate->value : std::uint16_t{0},
                                           equate.has_value()});
        }
      } else if (command.form == zef::OperandForm::kOperandList) {
        names.add_operands(form.operand_text, command.signature);
      } else if (command.form == zef::OperandForm::kIfCondition) {
        names.add_condition(form.operand_text);
      }
    }
  }
  // A variable is an EQU name if any line defines it, a built-in if ZEF
  // knows it; other names (misspellings) name nothing.
  std::erase_if(names_, [&](NameUse& use) {
    if (use.kind != NameKind::kBuiltin) return false;
    if (equate(use.name) != nullptr && !is_builtin(use.name)) {
      use.kind = NameKind::kEqu;
      return false;
    }
    return !is_builtin(use.name);
  });
}

std::string_view Document::line(std::uint32_t number) const {
  if (number == 0 || number > line_starts_.size()) return {};
  std::size_t start = line_starts_[number - 1];
  std::size_t end = number < line_starts_.size() ? line_starts_[number] - 1 : text_.size();
  std::string_view text = std::string_view(text_).substr(start, end - start);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return text;
}

Position Document::position(std::uint32_t line_number, std::uint32_t byte) const {
  if (line_number == 0) line_number = 1;
  if (line_number > line_count()) return Position{line_count() - 1, 0};
  std::string_view text = line(line_number);
  std::uint32_t units = 0;
  for (std::size_t i = 0; i < text.size() && i < byte;) {
    std::size_t length = utf8_length(text, i);
    units += length == 4 ? 2 : 1;
    i += length == 0 ? 1 : length;
  }
  return Position{line_number - 1, units};
}

std::pair<std::uint32_t, std::uint32_t> Document::place(Position at) const {
  std::uint32_t number = std::min(at.line + 1, line_count());
  std::string_view text = line(number);
  std::uint32_t units = 0;
  std::size_t i = 0;
  while (i < text.size() && units < at.character) {
    std::size_t length = utf8_length(text, i);
    units += length == 4 ? 2 : 1;
    i += length == 0 ? 1 : length;
  }
  return {number, static_cast<std::uint32_t>(i)};
}

const NameUse* Document::name_at(Position at) const {
  if (at.line >= line_count()) return nullptr;
  auto [number, byte] = place(at);
  // Past the line's end is no name, even though the place is clamped there.
  if (position(number, byte).character < at.character) return nullptr;
  for (const NameUse& use : names_) {
    if (use.line == number && use.start <= byte && byte <= use.end) return &use;
  }
  return nullptr;
}

const EquDefinition* Document::equate(std::string_view name) const {
  for (const EquDefinition& equ : equates_) {
    if (equ.name == name) return &equ;
  }
  return nullptr;
}

Range Document::range(const NameUse& use) const {
  return Range{position(use.line, use.start), position(use.line, use.end)};
}

}  // namespace zefcheck::lsp
