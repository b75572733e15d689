#include "compiler/conditions.h"

#include "compiler/compile_error.h"
#include "compiler/operands.h"

namespace zef {

// A statement that fails leaves the blocks and labels as they were: the
// block is opened only once its operands are encoded.
void IfBlocks::compile_if(std::string_view operand_text, OutputRecords& record, LabelTable& labels,
                          const SymbolTable& symbols) {
  record.emit_word(0);  // end-label word, patched in pass two

  std::size_t paren = operand_text.find('(');
  if (paren == std::string_view::npos || paren == 0) {
    compile_error(ErrorKind::kSyntaxErrorInIf, "Syntax error in IF command", operand_text);
  }
  // Everything before the parenthesis, a trailing blank included, is the name.
  std::string_view name = operand_text.substr(0, paren);
  std::size_t index = find_condition(name);
  if (index == kConditionTable.size())
    compile_error(ErrorKind::kUnknownCondition, "Unknown condition", name, name);
  record.emit_word(static_cast<std::uint16_t>(index));

  encode_operands(operand_text.substr(paren), kConditionTable[index].signature, record, symbols);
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

std::size_t find_condition(std::string_view name) {
  std::size_t index = 0;
  while (index < kConditionTable.size() && kConditionTable[index].keyword != name) ++index;
  return index;
}

}  // namespace zef
