#include "compiler/conditions.h"

#include "compiler/compile_error.h"
#include "compiler/operands.h"

namespace zef {

// A statement that fails leaves the blocks and labels as they were: the
// block is opened only once its operands are encoded.
void IfBlocks::compile_if(std::string_view operand_text, OutputRecords& record, LabelTable& labels,
                          const SymbolTable& symbols) {
  record.emit_word(0);  // end-label word, patched in pass two

  ConditionText condition = split_condition(operand_text);
  if (!condition.valid()) {
    compile_error(ErrorKind::kSyntaxErrorInIf, "Syntax error in IF command", operand_text);
  }
  std::size_t index = find_condition(condition.name);
  if (index == kConditionTable.size())
    compile_error(ErrorKind::kUnknownCondition, "Unknown condition", condition.name,
                  condition.name);
  record.emit_word(static_cast<std::uint16_t>(index));

  encode_operands(condition.operands, kConditionTable[index].signature, record, symbols);
  open_block(record.output_offset(), labels);
}

void IfBlocks::open_block(std::uint32_t output_offset, LabelTable& labels) {
  ++serial_;
  std::string end_label = "IFLBL" + std::to_string(serial_);
  labels.add_label_reference(kLabelWordAt, end_label, output_offset);
  end_labels_.push_back(std::move(end_label));
}

void IfBlocks::compile_endif(OutputRecords& record, LabelTable& labels) {
  // A stray ENDIF has no block to close: the script is unbalanced.
  if (end_labels_.empty()) compile_error(ErrorKind::kIfEndifMismatch, "IF .. ENDIF mismatch");
  labels.define_label(end_labels_.back(), record.output_offset());
  end_labels_.pop_back();
  record.start_record();
}

ConditionText split_condition(std::string_view operand_text) {
  std::size_t paren = operand_text.find('(');
  if (paren == std::string_view::npos || paren == 0) return {};
  return {operand_text.substr(0, paren), operand_text.substr(paren)};
}

std::size_t find_condition(std::string_view name) {
  std::size_t index = 0;
  while (index < kConditionTable.size() && kConditionTable[index].keyword != name) ++index;
  return index;
}

}  // namespace zef
