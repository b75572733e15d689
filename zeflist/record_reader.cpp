#include "zeflist/record_reader.h"

#include <algorithm>

#include "compiler/assignment.h"
#include "compiler/conditions.h"
#include "compiler/records.h"
#include "compiler/statements.h"
#include "zeflist/listing_error.h"

namespace zeflist {

namespace {

// Reads the fields of the record that starts at `record_offset`.
class FieldReader {
 public:
  FieldReader(std::span<const std::uint8_t> file, std::uint32_t record_offset)
      : file_(file), record_offset_(record_offset), at_(record_offset) {}

  // Reads on from `field` bytes into the record.
  void skip_to(std::uint32_t field) { at_ = record_offset_ + field; }

  // The word of the field at `field` bytes into the record; the fields after
  // it are read from there on.
  std::uint16_t word_at(std::uint32_t field) {
    skip_to(field);
    return word();
  }

  std::uint16_t word() {
    need(2);
    auto value = static_cast<std::uint16_t>(file_[at_] | file_[at_ + 1] << 8);
    at_ += 2;
    return value;
  }

  std::uint8_t byte() {
    need(1);
    return file_[at_++];
  }

  // The bytes up to the next zero, which is read too.
  std::string text() {
    auto start = file_.begin() + at_;
    auto zero = std::find(start, file_.end(), std::uint8_t{0});
    if (zero == file_.end()) refuse("Text without its zero", record_offset_);
    std::string bytes(start, zero);
    // Inside double quotes a script keeps every byte but the control
    // characters, which the reader drops, and the quote, which ends the text.
    for (char c : bytes) {
      if (static_cast<unsigned char>(c) < 32 || c == '"') refuse("Bad text byte", record_offset_);
    }
    at_ += static_cast<std::uint32_t>(bytes.size()) + 1;
    return bytes;
  }

  std::uint32_t length() const { return at_ - record_offset_; }

  // Refuses the record once it is longer than the compiler's record buffer.
  void check_length() const {
    if (length() > zef::kRecordCapacity) refuse("Record too long", record_offset_);
  }

 private:
  void need(std::uint32_t count) const {
    if (file_.size() - at_ < count) refuse("Truncated record", record_offset_);
  }

  std::span<const std::uint8_t> file_;
  std::uint32_t record_offset_;
  std::uint32_t at_;
};

Operand read_operand(char letter, FieldReader& fields) {
  Operand operand;
  operand.letter = letter;
  switch (letter) {
    case 'V':
    case 'C':
    case 'R':
    case 'X':
      operand.word = fields.word();
      break;
    case 'F':
      operand.fraction = fields.word();
      operand.word = fields.word();
      break;
    case 'x':
      for (std::uint8_t& digit : operand.digits) digit = fields.byte();
      break;
    default:  // 'S', the last letter an OperandSignature can hold
      operand.text = fields.text();
      break;
  }
  return operand;
}

void read_operands(zef::OperandSignature signature, FieldReader& fields, Record& record) {
  for (char letter : signature) record.operands.push_back(read_operand(letter, fields));
}

// target := a op b op c ... : the values and operator codes up to the zero
// word, then the type word and next field that ZEF appends to every
// assignment record.
void read_assignment(FieldReader& fields, Record& record) {
  record.values.push_back(fields.word_at(zef::kAssignmentTargetAt));
  record.values.push_back(fields.word_at(zef::kAssignmentExpressionAt));  // the first operand
  for (;;) {
    std::uint16_t code = fields.word();
    if (code == 0) break;
    if (code > zef::kOperators.size()) refuse("Bad operator", record.offset);
    record.operators.push_back(code);
    record.values.push_back(fields.word());
    fields.check_length();
  }
  std::uint16_t type = fields.word();
  std::uint16_t next = fields.word();
  if (type != zef::kAssignmentType || next != 0) refuse("Bad assignment end", record.offset);
}

Record read_record(std::span<const std::uint8_t> file, std::uint32_t offset) {
  FieldReader fields(file, offset);
  Record record;
  record.offset = offset;
  record.type = fields.word_at(zef::kTypeWordAt);
  std::uint16_t next = fields.word_at(zef::kNextFieldAt);
  if (record.type >= zef::kFirstTypeWithoutRecord) refuse("Bad record type", offset);

  const zef::Command& command = zef::kCommandTable[record.type];
  switch (command.form) {
    case zef::OperandForm::kIfCondition:
      record.target = fields.word_at(zef::kLabelWordAt);
      record.condition = fields.word_at(zef::kConditionIndexAt);
      if (record.condition >= zef::kConditionTable.size()) refuse("Bad condition", offset);
      fields.skip_to(zef::kConditionOperandsAt);
      read_operands(zef::kConditionTable[record.condition].signature, fields, record);
      break;
    case zef::OperandForm::kGotoLabel:
      record.target = next;
      break;
    case zef::OperandForm::kLabelWord:
      record.target = fields.word_at(zef::kLabelWordAt);
      break;
    case zef::OperandForm::kQuotedText:
      record.text = fields.text();
      break;
    case zef::OperandForm::kOperandList:
      read_operands(command.signature, fields, record);
      break;
    case zef::OperandForm::kAssignment:
      read_assignment(fields, record);
      break;
    default:
      break;  // no operands
  }
  fields.check_length();
  record.size = fields.length();
  bool jumps = command.form == zef::OperandForm::kGotoLabel;
  if (!jumps && next != offset + record.size) refuse("Bad next field", offset);
  return record;
}

}  // namespace

bool refers_to_label(const Record& record) {
  zef::OperandForm form = zef::kCommandTable[record.type].form;
  return form == zef::OperandForm::kIfCondition || form == zef::OperandForm::kGotoLabel ||
         form == zef::OperandForm::kLabelWord;
}

std::vector<Record> read_records(std::span<const std::uint8_t> file) {
  if (file.size() > zef::kMaxScenarioLength) refuse("Scenario file too long");
  std::vector<Record> records;
  std::uint32_t offset = 0;
  while (offset < file.size()) {
    records.push_back(read_record(file, offset));
    offset += records.back().size;
  }
  return records;
}

}  // namespace zeflist
