/*
 * Answers a hover request with Markdown about the name under the cursor. Control starts in
 * `hover`, which asks the Document for the name recorded at the position and picks a text builder
 * by its kind. The builders lean on what Document recorded: a condition is one the condition table
 * knows, and a built-in is either a table symbol or a single letter. Nothing is kept between
 * calls, so hovering over a defined label compiles the whole script each time.
 */
#include <cstdio>
#include <optional>
#include <sstream>

#include "compiler/builtin_symbols.h"
#include "compiler/compiler.h"
#include "compiler/conditions.h"
#include "compiler/scenario_file.h"
#include "compiler/statements.h"
#include "compiler/symbols.h"
#include "zefcheck/lsp/features.h"
#include "zefcheck/lsp/statement_help.h"

namespace zefcheck::lsp {

namespace {

std::string hex_word(std::uint16_t value) {
  // The text is at most six characters and a terminating null, so eight bytes hold any 16-bit
  // value.
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

// 300 gives `0x012C (300)`.
std::string value_text(std::uint16_t value) {
  return hex_word(value) + " (" + std::to_string(value) + ")";
}

// What an operand of each signature letter is, as the manual's operand
// columns name it.
std::string_view operand_word(char letter) {
  switch (letter) {
    case 'V':
      return "variable";
    case 'R':
      return "frequency";
    case 'C':
      return "key";
    case 'S':
      return "\"text\"";
    default:
      return "number";
  }
}

// `type` indexes both the help table and the command table, so the two must keep the same order.
std::string keyword_help(std::uint16_t type) {
  const StatementHelp& help = kStatementHelp[type];
  std::string text = "**" + std::string(help.keyword) + "** (statement type " +
                     std::to_string(type) + ")\n\nOperands: " + std::string(help.operands);
  std::string_view letters = zef::kCommandTable[type].signature.letters();
  if (!letters.empty()) text += " — letters `" + std::string(letters) + "`";
  return text + "\n\nRecord: " + std::string(help.record);
}

std::string condition_help(std::string_view name) {
  // An unknown name would give the table's size as its index. Document records a kCondition only
  // after this same lookup succeeded, so the index is in range here.
  std::size_t index = zef::find_condition(name);
  std::string_view letters = zef::kConditionTable[index].signature.letters();
  std::string operands;
  // The letters `VR` become `variable,frequency`.
  for (char letter : letters) {
    if (!operands.empty()) operands += ',';
    operands += operand_word(letter);
  }
  return "**IF " + std::string(name) + "(" + operands + ")** (condition " + std::to_string(index) +
         ")" + (letters.empty() ? "" : " — letters `" + std::string(letters) + "`");
}

std::string builtin_help(std::string_view name) {
  for (std::size_t i = 0; i < zef::kBuiltinSymbols.size(); ++i) {
    if (zef::kBuiltinSymbols[i].name == name) {
      return "**" + std::string(name) + "**: the simulator's built-in variable " +
             std::to_string(i) + ", value " + value_text(zef::kBuiltinSymbols[i].value);
    }
  }
  // A recorded built-in that the table lacks is one letter from A to Z, so its first character is
  // the whole name.
  return "**" + std::string(name) + "**: a letter variable, value " +
         value_text(zef::letter_variable_value(name[0]));
}

// The file offset ZEF gives the label `name`. Only a script that ZEF
// compiles has offsets; nothing otherwise. Compiled when asked for, since
// only a hover needs it.
std::optional<std::uint32_t> label_offset(const Document& document, std::string_view name) {
  zef::MemoryScenarioFile file;
  std::ostringstream console;
  zef::ByteSource source(document.text());
  zef::ScriptNames names;
  // The compiled file and the console text are dropped with these locals; only the status and the
  // label list are used.
  if (zef::compile_source(source, file, console, &names).status != 0) return std::nullopt;
  for (const auto& [label, offset] : names.labels) {
    if (label == name) return offset;
  }
  return std::nullopt;
}

std::string label_help(const Document& document, const NameUse& use) {
  std::string text = "**" + use.name + ":** label";
  std::size_t uses = 0;
  std::uint32_t defined = 0;
  for (const NameUse& other : document.names()) {
    if (other.kind != NameKind::kLabel || other.name != use.name) continue;
    // With several definitions the first line is reported, and no defining line counts as a use.
    if (other.definition && defined == 0) defined = other.line;
    if (!other.definition) ++uses;
  }
  text += defined != 0 ? ", defined on line " + std::to_string(defined) : ", defined on no line";
  text += "; used " + std::to_string(uses) + (uses == 1 ? " time" : " times");
  // Leaving here spares an undefined label the compilation.
  if (defined == 0) return text;
  std::optional<std::uint32_t> offset = label_offset(document, use.name);
  return text + (offset ? "\n\nFile offset: " + value_text(static_cast<std::uint16_t>(*offset))
                        : "\n\nFile offset: known once ZEF compiles the script");
}

std::string equ_help(const Document& document, const NameUse& use) {
  // This finds the first EQU of the name, so hovering over a later duplicate still shows the first
  // one's line and value.
  const EquDefinition* equ = document.equate(use.name);
  if (equ == nullptr) return "**" + use.name + "**";
  std::string text = "**EQU " + equ->name + "** on line " + std::to_string(equ->line);
  return text + (equ->valid ? ": value " + value_text(equ->value) : ": no valid value");
}

}  // namespace

json hover(const Document& document, const json& params) {
  const NameUse* use = document.name_at(position_from(params.at("position")));
  if (use == nullptr) return nullptr;
  std::string text;
  switch (use->kind) {
    case NameKind::kKeyword:
      text = keyword_help(use->type);
      break;
    case NameKind::kCondition:
      text = condition_help(use->name);
      break;
    case NameKind::kBuiltin:
      text = builtin_help(use->name);
      break;
    case NameKind::kLabel:
      text = label_help(document, *use);
      break;
    case NameKind::kEqu:
      text = equ_help(document, *use);
      break;
  }
  // The range covers the name alone, so the editor can mark what the text is about.
  return json{{"contents", {{"kind", "markdown"}, {"value", text}}},
              {"range", to_json(document.range(*use))}};
}

}  // namespace zefcheck::lsp
