#include "compiler/conditions.h"

#include "common/fatal_error.h"
#include "compiler/operands.h"

namespace zef {

void IfBlocks::compile_if(std::string_view operand_text, OutputRecords& record, LabelTable& labels,
                          const SymbolTable& symbols) {
  record.emit_word(0);  // end-label word, patched in pass two

  std::size_t paren = operand_text.find('(');
  if (paren == std::string_view::npos || paren == 0) {
    common::fatal_error("Syntax error in IF command");
  }
  // Everything before the parenthesis, a trailing blank included, is the name.
  std::string_view name = operand_text.substr(0, paren);
  std::size_t index = 0;
  while (index < kConditionTable.size() && kConditionTable[index].keyword != name) ++index;
  if (index == kConditionTable.size()) common::fatal_error("Unknown condition");
  record.emit_word(static_cast<std::uint16_t>(index));

  ++serial_;
  std::string end_label = "IFLBL" + std::to_string(serial_);
  labels.add_label_reference(kLabelWordAt, end_label, record.output_offset());
  end_labels_.push_back(std::move(end_label));

  encode_operands(operand_text.substr(paren), kConditionTable[index].signature, record, symbols);
}

void IfBlocks::compile_endif(OutputRecords& record, LabelTable& labels) {
  // A stray ENDIF has no block to close: the script is unbalanced.
  if (end_labels_.empty()) common::fatal_error("IF .. ENDIF mismatch");
  std::string end_label = std::move(end_labels_.back());
  end_labels_.pop_back();
  labels.define_label(end_label, record.output_offset());
  record.start_record();
}

}  // namespace zef
