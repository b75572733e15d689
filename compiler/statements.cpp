/*
 * Compiles one normalised script line at a time. The line is first classified, with views into the
 * caller's text, and the result decides whether a label is defined, a statement is compiled or the
 * run ends. A record is built in the shared CompilerState, finished and appended to the file, and
 * only then are the table limits checked. The output offset moves only when a record is finished,
 * so label code called before that sees where the current record starts.
 */
#include "compiler/statements.h"

#include <algorithm>
#include <array>
#include <optional>

#include "common/fatal_error.h"
#include "compiler/assignment.h"
#include "compiler/compile_error.h"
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
  // The cast keeps the index in 0..255 where char is signed: a byte of 200 would otherwise index
  // at -56.
  return kFirstWordStops[static_cast<unsigned char>(c)];
}

}  // namespace

// Compares the whole word, case included, with each entry in turn; the index of the match is the
// type.
std::optional<std::uint16_t> find_command(std::string_view word) {
  for (std::size_t type = 0; type < kCommandTable.size(); ++type) {
    if (kCommandTable[type].keyword == word) return static_cast<std::uint16_t>(type);
  }
  return std::nullopt;
}

LineForm classify_line(std::string_view line) {
  LineForm form;
  if (line.empty()) return form;
  if (line[0] == ';') {
    form.kind = LineKind::kComment;
    return form;
  }
  std::size_t n = 0;
  while (n < line.size() && !ends_first_word(line[n])) ++n;
  form.first_word = line.substr(0, n);
  // X:=5 is no label, since '=' follows the colon. The size test comes first so that a colon
  // ending the line is not read past.
  if (n < line.size() && line[n] == ':' && (n + 1 == line.size() || line[n + 1] != '=')) {
    form.kind = LineKind::kLabel;  // name:   (the rest of the line is ignored)
    form.operand_text = line.substr(n + 1);
    return form;
  }
  std::string_view operand_text = line.substr(n);
  // With no non-blank character the search gives npos, which min cuts to the text's size, leaving
  // an empty operand text.
  operand_text.remove_prefix(std::min(operand_text.find_first_not_of(' '), operand_text.size()));
  form.operand_text = operand_text;
  if (operand_text.starts_with(":=")) {
    // target := expression, whatever the first word is
    form.kind = LineKind::kAssignment;
    form.type = kAssignmentType;
    return form;
  }
  std::optional<std::uint16_t> type = find_command(form.first_word);
  form.kind = type ? LineKind::kStatement : LineKind::kNoStatement;
  // 0 is also the type of EOF, so kind must be tested before type is used.
  form.type = type.value_or(0);
  return form;
}

void parse_statement(std::string_view line, CompilerState& state, ScenarioFile& file) {
  parse_statement(line, classify_line(line), state, file);
}

void parse_statement(std::string_view line, const LineForm& form, CompilerState& state,
                     ScenarioFile& file) {
  state.records.start_record();
  switch (form.kind) {
    case LineKind::kEmpty:
    case LineKind::kComment:
      break;
    case LineKind::kLabel:
      // A label writes no record, so it stands for the offset where the next record will start.
      state.labels.define_label(form.first_word, state.records.output_offset());
      break;
    case LineKind::kNoStatement:
      // The first word, or what stands where it should be.
      compile_error(ErrorKind::kSyntaxError, "Syntax Error",
                    form.first_word.empty() ? line.substr(0, 1) : form.first_word, form.first_word);
    case LineKind::kAssignment:
      // Runs before dispatch_command, whose type word and 0 therefore land behind the expression,
      // as the 19 and 0 that close an assignment record.
      compile_assignment(form.first_word, form.operand_text, state.records, state.symbols);
      [[fallthrough]];
    case LineKind::kStatement:
      dispatch_command(form.type, form.operand_text, state);
      if (form.type < kFirstTypeWithoutRecord) {
        state.records.finish_record();
        state.records.write_record(file);
      }
      break;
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

// Labels, references and equates end the run on reaching their maximum; IF blocks may reach theirs
// and end it only beyond.
void check_limits(const CompilerState& state) {
  if (state.labels.label_count() >= kMaxLabels)
    throw CompileError(ErrorKind::kTooManyLabels, "Too many labels - Aborting!");
  if (state.labels.reference_count() >= kMaxLabelReferences) {
    throw CompileError(ErrorKind::kTooManyLabelReferences, "Too many label references - Aborting!");
  }
  if (state.if_blocks.depth() > kMaxIfDepth) {
    throw CompileError(ErrorKind::kTooManyNestedIfs, "Too many nested IF statements - Aborting!");
  }
  if (state.symbols.symbol_count() >= kMaxSymbols) {
    throw CompileError(ErrorKind::kTooManyEquates, "Too many equates - Aborting!");
  }
}

}  // namespace zef
