/*
 * Turns an assignment into record words while it is being read, so an unknown name is reported
 * after the words before it have been emitted.
 */
#include "compiler/assignment.h"

#include <array>
#include <optional>
#include <string>

#include "compiler/compile_error.h"

namespace zef {

namespace {

std::uint16_t find_operand(std::string_view name, std::string_view culprit,
                           const SymbolTable& symbols) {
  std::optional<std::uint16_t> value = symbols.lookup(name);
  // The dereference below relies on compile_error not returning.
  if (!value) compile_error(ErrorKind::kUnknownVariable, "Unknown Variable", culprit, name);
  return *value;
}

}  // namespace

void compile_assignment(std::string_view target, std::string_view operand_text,
                        OutputRecords& record, const SymbolTable& symbols) {
  record.emit_word(kAssignmentType);
  record.emit_word(0);  // next field, filled in when the record is finished
  record.emit_word(find_operand(target, target, symbols));

  read_assignment_operands(operand_text, [&](const AssignmentOperand& operand) {
    record.emit_word(find_operand(operand.name, operand.written, symbols));
    // The last operand has code 0 and writes none here; the closing 0 follows once all operands
    // are read.
    if (operand.operator_code != 0) record.emit_word(operand.operator_code);
  });
  record.emit_word(0);
}

}  // namespace zef
