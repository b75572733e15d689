// Completion offers what fits where the cursor is: a keyword as a line's
// first word, a label after GOTO, GOSUB, ONCRASH and ONSTALL, a condition
// after IF, and a variable (built-in, letter or EQU) in the operands where
// ZEF reads a variable and in assignments.
#include <algorithm>
#include <set>

#include "compiler/builtin_symbols.h"
#include "compiler/conditions.h"
#include "compiler/operands.h"
#include "compiler/statements.h"
#include "compiler/upper_case.h"
#include "zefcheck/lsp/features.h"

namespace zefcheck::lsp {

namespace {

// The protocol's CompletionItemKind values.
constexpr int kFunction = 3;
constexpr int kVariable = 6;
constexpr int kKeyword = 14;
constexpr int kConstant = 21;

enum class Slot { kFirstWord, kLabel, kCondition, kVariable, kNothing };

// The operand the cursor stands in, at the end of `list`, as ZEF reads the
// list: a variable where ZEF reads one; nothing where it reads a number, a
// key, a frequency or a text, after the blank that ends a name, in an
// operand past the signature's, or after the list.
Slot operand_slot(std::string_view list, zef::OperandSignature signature) {
  bool in_name = false;  // the last operand read is a variable's name up to the cursor
  zef::OperandListEnd end =
      zef::read_operand_list(list, signature, [&](const zef::OperandReading& operand) {
        if (operand.after_list) return;
        in_name = operand.letter == 'V' && operand.name.size() == operand.text.size();
      });
  bool in_last = end.closed && end.end == list.size() && !list.ends_with(')');
  return in_name && in_last ? Slot::kVariable : Slot::kNothing;
}

// What the text of the line before the cursor leaves room for.
Slot slot_of(std::string_view before) {
  std::size_t first = before.find_first_not_of(" \t");
  if (first == std::string_view::npos) return Slot::kFirstWord;
  before.remove_prefix(first);
  if (before[0] == ';') return Slot::kNothing;
  if (std::count(before.begin(), before.end(), '"') % 2 != 0) return Slot::kNothing;
  std::size_t end = before.find_first_of(" \t(\":");
  if (end == std::string_view::npos) return Slot::kFirstWord;
  std::string keyword = zef::upper_case(before.substr(0, end));
  std::string_view rest = before.substr(end);
  if (rest.find(":=") != std::string_view::npos) return Slot::kVariable;
  if (rest[0] == ':') return Slot::kNothing;  // after a label's colon
  std::optional<std::uint16_t> type = zef::find_command(keyword);
  if (!type) return Slot::kNothing;
  zef::OperandForm form = zef::kCommandTable[*type].form;
  if (form == zef::OperandForm::kGotoLabel || form == zef::OperandForm::kLabelWord) {
    std::size_t operand = rest.find_first_not_of(" \t");
    bool in_first_word = operand == std::string_view::npos ||
                         rest.find_first_of(" \t", operand) == std::string_view::npos;
    return in_first_word ? Slot::kLabel : Slot::kNothing;
  }
  // The operand text as ZEF reads it: from the first character that is no blank.
  std::string_view operands = rest.substr(std::min(rest.find_first_not_of(" \t"), rest.size()));
  if (form == zef::OperandForm::kIfCondition) {
    zef::ConditionText condition = zef::split_condition(operands);
    if (!condition.valid()) {
      return operands.find('(') == std::string_view::npos ? Slot::kCondition : Slot::kNothing;
    }
    std::size_t index = zef::find_condition(zef::upper_case(condition.name));
    if (index == zef::kConditionTable.size()) return Slot::kNothing;
    return operand_slot(condition.operands, zef::kConditionTable[index].signature);
  }
  if (form == zef::OperandForm::kOperandList) {
    return operand_slot(operands, zef::kCommandTable[*type].signature);
  }
  return Slot::kNothing;
}

json item(std::string_view label, int kind, std::string detail) {
  return json{{"label", label}, {"kind", kind}, {"detail", std::move(detail)}};
}

}  // namespace

json completion(const Document& document, const json& params) {
  Position at = position_from(params.at("position"));
  json items = json::array();
  if (at.line >= document.line_count()) return items;
  auto [line, byte] = document.place(at);
  std::set<std::string> seen;
  auto own = [&](NameKind kind, int item_kind, const char* detail) {
    for (const NameUse& use : document.names()) {
      if (use.kind == kind && use.definition && seen.insert(use.name).second) {
        items.push_back(item(use.name, item_kind, detail));
      }
    }
  };
  switch (slot_of(document.line(line).substr(0, byte))) {
    case Slot::kFirstWord:
      for (const zef::Command& command : zef::kCommandTable) {
        if (command.form != zef::OperandForm::kAssignment) {
          items.push_back(item(command.keyword, kKeyword, "statement"));
        }
      }
      break;
    case Slot::kLabel:
      own(NameKind::kLabel, kFunction, "label");
      break;
    case Slot::kCondition:
      for (const zef::Condition& condition : zef::kConditionTable) {
        items.push_back(item(condition.keyword, kFunction, "condition"));
      }
      break;
    case Slot::kVariable:
      own(NameKind::kEqu, kConstant, "EQU");
      for (const zef::BuiltinSymbol& symbol : zef::kBuiltinSymbols) {
        if (seen.insert(std::string(symbol.name)).second) {
          items.push_back(item(symbol.name, kVariable, "built-in variable"));
        }
      }
      for (char letter = 'A'; letter <= 'Z'; ++letter) {
        items.push_back(item(std::string(1, letter), kVariable, "letter variable"));
      }
      break;
    case Slot::kNothing:
      break;
  }
  return items;
}

}  // namespace zefcheck::lsp
