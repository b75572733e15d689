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

#include <algorithm>
#include <array>
#include <cstddef>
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

// One operand of a list, as the compiler reads it. The compiler encodes it
// from `text`; the checker judges it by the rest.
struct OperandReading {
  char letter = 0;
  std::size_t index = 0;  // its place in the signature
  // From the operand to the end of the operand text: what the letter's
  // reader is given.
  std::string_view text;
  // The operand's own text, up to the comma or parenthesis that ends it.
  std::string_view extent;
  // For V, the variable it names, as written: what variable_name reads.
  std::string_view name;
  // The list closed before this operand, which is read from what follows it.
  bool after_list = false;
};

// The name a V operand gives, as written: `text` up to a comma, ')', a
// blank or control character, or a byte 128..255.
std::string_view variable_name(std::string_view text);

// Where an operand list ended.
struct OperandListEnd {
  // A closing parenthesis, or the text's end, came within the signature.
  bool closed = false;
  // Past the closing parenthesis (the text's size when the text ended first).
  std::size_t end = 0;
  // Where the operand after the last one would start: extra operands, when
  // the list did not close.
  std::size_t rest = 0;
  // An S text without its closing quote: where the list ends is not known.
  bool unclosed_text = false;
};

// The one reader of operand lists: calls visit(const OperandReading&) for
// each letter of `signature` and tells where the list ended. A quoted key or
// text may hold commas and parentheses: the list goes on after its closing
// quote. (C and S are the last letter of every signature that has them, so
// that changes where the list ends, never what an operand reads.)
template <typename Visit>
OperandListEnd read_operand_list(std::string_view operand_text, OperandSignature signature,
                                 Visit visit) {
  constexpr std::size_t npos = std::string_view::npos;
  OperandListEnd list;
  // The first character is never read; an empty text has no operands at all.
  std::size_t position = operand_text.empty() ? 0 : 1;
  list.closed = operand_text.empty();
  for (std::size_t index = 0; index < signature.size(); ++index) {
    const char letter = signature[index];
    const std::size_t stop = operand_text.find_first_of(",)", position);
    const std::size_t end = stop == npos ? operand_text.size() : stop;
    const std::string_view text = operand_text.substr(position);
    const OperandReading reading{letter,
                                 index,
                                 text,
                                 text.substr(0, end - position),
                                 letter == 'V' ? variable_name(text) : std::string_view(),
                                 list.closed};
    visit(reading);
    // Where the operand ends: past a quoted key or text, which may hold
    // commas and parentheses.
    std::size_t closing = stop;
    if (!reading.after_list && !list.unclosed_text) {
      if (letter == 'C' && reading.text.starts_with('"')) {
        std::size_t after = position + (reading.text.size() > 2 && reading.text[2] == '"' ? 3 : 2);
        closing = operand_text.find_first_of(",)", std::min(after, operand_text.size()));
      } else if (letter == 'S') {
        std::size_t open = operand_text.find('"', position);
        std::size_t close = open == npos ? npos : operand_text.find('"', open + 1);
        if (close == npos) list.unclosed_text = true;
        closing = close == npos ? npos : operand_text.find_first_of(",)", close + 1);
      }
      if (!list.unclosed_text && (closing == npos || operand_text[closing] == ')')) {
        list.closed = true;
        list.end = closing == npos ? operand_text.size() : closing + 1;
      }
    }
    position = closing == npos ? operand_text.size() : closing + 1;
  }
  list.rest = position;
  return list;
}

void encode_operands(std::string_view operand_text, OperandSignature signature,
                     OutputRecords& record, const SymbolTable& symbols);

}  // namespace zef
