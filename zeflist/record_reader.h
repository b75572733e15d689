// The record reader: splits a scenario file into its chain of records.
//
// The file is walked by offset, one record after the other from offset 0,
// never by following next fields: a record's size follows from its type, its
// IF condition, its zero-terminated texts and its assignment expression, and
// its next field must then hold the offset right after it. Only a GOTO's next
// field is different: it is the jump's target. Walking by offset makes every
// file, even one whose GOTOs loop, take a bounded number of steps.
//
// Everything that ZEF can never write is refused here with the offset of the
// record: unknown record and condition types, next fields that do not match,
// truncated records, texts without their zero or with bytes a script cannot
// hold, records longer than ZEF's record buffer, bad assignment expressions.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zeflist {

// One operand of an operand list or IF condition, by its signature letter.
struct Operand {
  char letter = 0;
  std::uint16_t word = 0;                // V C R X: the word; F: the integer part
  std::uint16_t fraction = 0;            // F: the fraction word
  std::array<std::uint8_t, 4> digits{};  // x: the four ASCII bytes
  std::string text;                      // S: the bytes before the zero
};

struct Record {
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
  std::uint16_t type = 0;       // also the position of its keyword in the CommandTable
  std::uint16_t target = 0;     // GOTO: its next field; ONCRASH, GOSUB, ONSTALL, IF: the label word
  std::uint16_t condition = 0;  // IF: the ConditionTable index
  std::string text;             // PLAY, PRINT: the bytes before the zero
  std::vector<Operand> operands;         // operand lists and IF conditions, in signature order
  std::vector<std::uint16_t> values;     // assignment: the target, then each operand's value
  std::vector<std::uint16_t> operators;  // assignment: the code before each further operand
};

// True for the records whose `target` is a label offset.
bool refers_to_label(const Record& record);

// The file's records in file order; refuses a file that is no valid chain.
std::vector<Record> read_records(std::span<const std::uint8_t> file);

}  // namespace zeflist
