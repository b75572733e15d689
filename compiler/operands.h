// Operand lists, encoded letter by letter along an OperandSignature.
//
// An operand list is the text "(a,b,...)" after a keyword or IF condition.
// Each letter of the signature reads one operand and emits its bytes:
//
//   V  variable name      one word: its SymbolTable value
//   S  "quoted string"    the string's bytes and a zero byte
//   C  "k" or integer     one word: the key's scan code, the character, or the integer
//   F  decimal number     two words: fraction (x 65535.0), then integer part
//   R  frequency (MHz)    one word: the digits of v - 100 as DD.DD, packed decimal
//   X  decimal number     one word: integer part
//   x  decimal number     four bytes: its ASCII digits as "%4d", blanks as '0'
//
// The first character of the text (the opening parenthesis) is never read.
// After each operand the position moves from that operand's start to just past
// the next comma or closing parenthesis; missing operands read the empty text,
// extra ones are never read.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "compiler/operand_signature.h"
#include "compiler/records.h"
#include "compiler/symbols.h"

namespace zef {

// The character of each key, indexed by its IBM PC keyboard scan code (set 1).
// Keys without a printable character hold '.' or 'x' as filler.
// clang-format off
inline constexpr std::array<char, 100> kScanCodeTable{
    'x', '.',                                                   // 0, 1
    '1', '2', '3', '4', '5', '6', '7', '8', '9', '0',           // 2..11
    '-', '=', '.', '.',                                         // 12..15
    'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P',           // 16..25
    '[', ']', '.', '.',                                         // 26..29
    'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K', 'L',                // 30..38
    ';', '\'', '`', '.', '\\',                                  // 39..43
    'Z', 'X', 'C', 'V', 'B', 'N', 'M',                          // 44..50
    ',', '.', '/', '.', '*', 'x', ' ', '.',                     // 51..58
    // 59..99: zero
};
// clang-format on

// Calls visit(letter, operand) for each letter of `signature`, where operand
// is the text from that operand's position to the end of `operand_text`:
// what the letter's reader is given.
template <typename Visit>
void for_each_operand(std::string_view operand_text, OperandSignature signature, Visit visit) {
  // The first character is never read; an empty text has no operands at all.
  std::size_t position = operand_text.empty() ? 0 : 1;
  for (char letter : signature) {
    visit(letter, operand_text.substr(position));
    std::size_t stop = operand_text.find_first_of(",)", position);
    position = stop == std::string_view::npos ? operand_text.size() : stop + 1;
  }
}

void encode_operands(std::string_view operand_text, OperandSignature signature,
                     OutputRecords& record, const SymbolTable& symbols);

}  // namespace zef
