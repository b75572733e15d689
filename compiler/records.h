// Output records: how one statement becomes bytes of the scenario file.
//
// The scenario file is a chain of records with no header, trailer or gaps;
// every value in it is a little-endian 16-bit word. Each record is:
//
//   offset 0  type word   the statement's record type, 0..21
//   offset 2  next field  file offset of the following record (for GOTO,
//                         after pass two: the offset of the target label)
//   offset 4  operands    by record type:
//     ONCRASH, GOSUB, ONSTALL   4: label word
//     IF                        4: end-label word, 6: condition index,
//                               8: the condition's operands
//     assignment (type 19)      4: target, 6: first operand, then operator
//                               and operand words, a 0 word, and the
//                               words 19 and 0
//     operand lists             4: the operands along the signature
//     PLAY, PRINT               4: the text and a zero byte
//
// A record is built in the RecordBuffer, then appended to the file at once;
// only one record is held in memory at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "compiler/scenario_file.h"

namespace zef {

// Where the fields lie, in bytes from the start of a record. The compiler
// writes the fields and the lister reads them through these names.
inline constexpr std::uint32_t kTypeWordAt = 0;
inline constexpr std::uint32_t kNextFieldAt = 2;
inline constexpr std::uint32_t kRecordHeaderSize = 4;  // the type word and the next field
// ONCRASH, GOSUB, ONSTALL: the label word; IF: the end-label word.
inline constexpr std::uint32_t kLabelWordAt = 4;
// IF: the condition's index in the ConditionTable, then its operands.
inline constexpr std::uint32_t kConditionIndexAt = 6;
inline constexpr std::uint32_t kConditionOperandsAt = 8;
// Assignment: the target's value, then the expression from the first operand.
inline constexpr std::uint32_t kAssignmentTargetAt = 4;
inline constexpr std::uint32_t kAssignmentExpressionAt = 6;

static_assert(kNextFieldAt == kTypeWordAt + 2 && kRecordHeaderSize == kNextFieldAt + 2);
static_assert(kLabelWordAt == kRecordHeaderSize && kAssignmentTargetAt == kRecordHeaderSize);
static_assert(kConditionIndexAt == kLabelWordAt + 2 &&
              kConditionOperandsAt == kConditionIndexAt + 2);
static_assert(kAssignmentExpressionAt == kAssignmentTargetAt + 2);

// CommandTable positions that the compiler and the tools on it single out.
inline constexpr std::uint16_t kIfType = 1;
// The record type of an assignment (its CommandTable position is ":=").
inline constexpr std::uint16_t kAssignmentType = 19;
inline constexpr std::uint16_t kEquType = 22;
inline constexpr std::uint16_t kEndIfType = 23;
// Statement types from EQU on (EQU, ENDIF, KEY) write no record.
inline constexpr std::uint16_t kFirstTypeWithoutRecord = kEquType;

// Capacity of the RecordBuffer, in bytes.
inline constexpr std::size_t kRecordCapacity = 200;
// File offsets are 16-bit words: the file can be at most this long.
inline constexpr std::uint32_t kMaxScenarioLength = 65535;

// The part of a PLAY or PRINT operand text that emit_quoted_text writes:
// from the second character (the first, normally the opening quote, is
// skipped whatever it is) up to the next double quote, never the text's last
// character.
std::string_view quoted_text(std::string_view operand_text);

class OutputRecords {
 public:
  // Starts a new, empty record (the start of every line).
  void start_record() { length_ = 0; }

  // Both end the run with "Record too long" when the RecordBuffer is full.
  void emit_word(std::uint16_t value) {
    if (kRecordCapacity - length_ < 2) record_too_long();
    buffer_[length_] = static_cast<std::uint8_t>(value & 0xFF);
    buffer_[length_ + 1] = static_cast<std::uint8_t>(value >> 8);
    length_ += 2;
  }
  void emit_byte(std::uint8_t value) {
    if (length_ == kRecordCapacity) record_too_long();
    buffer_[length_++] = value;
  }
  // The text of PLAY and PRINT: from the character after the opening quote up
  // to the closing quote (never the text's last character), then a zero byte.
  void emit_quoted_text(std::string_view operand_text);

  // Moves the output offset past the record and stores the new offset in the
  // record's next field.
  void finish_record();
  void write_record(ScenarioFile& file) const;

  std::size_t record_length() const { return length_; }
  std::uint32_t output_offset() const { return output_offset_; }
  const std::uint8_t* record_bytes() const { return buffer_.data(); }

 private:
  [[noreturn]] static void record_too_long();

  std::array<std::uint8_t, kRecordCapacity> buffer_{};
  std::size_t length_ = 0;
  std::uint32_t output_offset_ = 0;
};

}  // namespace zef
