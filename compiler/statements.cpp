#include "compiler/statements.h"

#include <algorithm>
#include <array>
#include <optional>

#include "common/fatal_error.h"
#include "compiler/assignment.h"
#include "compiler/operands.h"
#include "compiler/source_reader.h"

namespace zef {

namespace {

// The first word ends at a blank, any byte that read as a signed 8-bit number
// is at most 32 (control characters and bytes 128..255), ':', '(' or '"'.
constexpr std::array<bool, 256> make_first_word_stops() {
  std::array<bool, 256> stops{};
  for (int c = 0; c < 256; ++c) {
    stops[c] = static_cast<signed char>(c) <= 32 || c == ':' || c == '(' || c == '"';
  }
  return stops;
}
constexpr std::array<bool, 256> kFirstWordStops = make_first_word_stops();

bool ends_first_word(char c) {
  return kFirstWordStops[static_cast<unsigned char>(c)];
}

std::optional<std::uint16_t> find_command(std::string_view word) {
  for (std::size_t type = 0; type < kCommandTable.size(); ++type) {
    if (kCommandTable[type].keyword == word) return static_cast<std::uint16_t>(type);
  }
  return std::nullopt;
}

}  // namespace

void parse_statement(std::string& line, CompilerState& state, ScenarioFile& file) {
  state.records.start_record();
  if (!line.empty() && line[0] == ';') line.clear();  // comment

  if (!line.empty()) {
    std::size_t n = 0;
    while (n < line.size() && !ends_first_word(line[n])) ++n;

    if (n < line.size() && line[n] == ':' && (n + 1 == line.size() || line[n + 1] != '=')) {
      // name:   (the rest of the line is ignored)
      state.labels.define_label(std::string_view(line).substr(0, n), state.records.output_offset());
    } else {
      std::string_view operand_text = std::string_view(line).substr(n);
      operand_text.remove_prefix(
          std::min(operand_text.find_first_not_of(' '), operand_text.size()));
      std::string_view first_word = std::string_view(line).substr(0, n);

      std::optional<std::uint16_t> type = find_command(first_word);
      if (operand_text.starts_with(":=")) {
        // target := expression, whatever the first word is
        compile_assignment(first_word, operand_text, state.records, state.symbols);
        type = kAssignmentType;
      }
      if (!type) common::fatal_error("Syntax Error");

      dispatch_command(*type, operand_text, state);
      if (*type < kFirstTypeWithoutRecord) {
        state.records.finish_record();
        state.records.write_record(file);
      }
    }
  }
  check_limits(state);
}

void dispatch_command(std::uint16_t type, std::string_view operand_text, CompilerState& state) {
  OutputRecords& records = state.records;
  if (type < kFirstTypeWithoutRecord) {
    records.emit_word(type);
    records.emit_word(0);  // next field, filled in by finish_record
  }
  const Command& command = kCommandTable[type];
  switch (command.form) {
    case OperandForm::kNone:
    case OperandForm::kAssignment:
      break;
    case OperandForm::kIfCondition:
      state.if_blocks.compile_if(operand_text, records, state.labels, state.symbols);
      break;
    case OperandForm::kGotoLabel:
      // GOTO label: the next field itself receives the label's offset.
      state.labels.add_label_reference(kNextFieldAt, operand_text, records.output_offset());
      break;
    case OperandForm::kLabelWord:
      // ONCRASH / GOSUB / ONSTALL label
      records.emit_word(0);
      state.labels.add_label_reference(kLabelWordAt, operand_text, records.output_offset());
      break;
    case OperandForm::kQuotedText:
      records.emit_quoted_text(operand_text);
      break;
    case OperandForm::kOperandList:
      encode_operands(operand_text, command.signature, records, state.symbols);
      break;
    case OperandForm::kEquate:
      state.symbols.compile_equ(operand_text);
      break;
    case OperandForm::kEndIf:
      state.if_blocks.compile_endif(records, state.labels);
      break;
  }
}

void check_limits(const CompilerState& state) {
  if (state.labels.label_count() >= kMaxLabels) common::fatal_error("Too many labels - Aborting!");
  if (state.labels.reference_count() >= kMaxLabelReferences) {
    common::fatal_error("Too many label references - Aborting!");
  }
  if (state.if_blocks.depth() > kMaxIfDepth) {
    common::fatal_error("Too many nested IF statements - Aborting!");
  }
  if (state.symbols.symbol_count() >= kMaxSymbols) {
    common::fatal_error("Too many equates - Aborting!");
  }
}

}  // namespace zef
