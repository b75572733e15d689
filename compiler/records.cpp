/*
 * Turns operand text and finished records into file bytes. finish_record must run before
 * write_record, which appends the buffer as it stands, next field included.
 */
#include "compiler/records.h"

#include "compiler/compile_error.h"

namespace zef {

void OutputRecords::record_too_long() {
  throw CompileError(ErrorKind::kRecordTooLong, "Record too long");
}

std::string_view quoted_text(std::string_view operand_text) {
  // A text of 0 or 1 characters gives the empty text.
  std::size_t end = 1;
  while (end + 1 < operand_text.size() && operand_text[end] != '"') ++end;
  // For "HI" in both its quotes, end stops at 3 and the two characters between are returned.
  return operand_text.size() < 2 ? std::string_view() : operand_text.substr(1, end - 1);
}

void OutputRecords::emit_quoted_text(std::string_view operand_text) {
  for (char c : quoted_text(operand_text)) emit_byte(static_cast<std::uint8_t>(c));
  emit_byte(0);
}

void OutputRecords::finish_record() {
  std::uint32_t next = output_offset_ + static_cast<std::uint32_t>(length_);
  // Checked before anything is stored, so the offset always fits the 16-bit next field.
  if (next > kMaxScenarioLength)
    throw CompileError(ErrorKind::kScenarioTooLong, "Scenario file too long");
  output_offset_ = next;
  // A next offset of 310 is stored as the bytes 54 and 1.
  buffer_[kNextFieldAt] = static_cast<std::uint8_t>(next & 0xFF);
  buffer_[kNextFieldAt + 1] = static_cast<std::uint8_t>(next >> 8);
}

void OutputRecords::write_record(ScenarioFile& file) const {
  file.append(buffer_.data(), length_);
}

}  // namespace zef
