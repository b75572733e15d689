// Numbers as the listing writes them, one function per operand letter.
//
// Each gives a text that ZEF encodes into exactly the given bytes, or nothing
// when no operand text can give them. Every text is checked by encoding it
// again with the compiler's own encode_operands before it is returned, so a
// form that would not round-trip is never printed.
//
//   F  the shortest decimal whose fraction (scaled by 65535.0) and integer
//      part give the two words; the negative reading wins when it is shorter
//      ("-3.75" rather than "65533.25002"), the positive one on a tie unless
//      the integer word reads as negative
//   X  the word as an unsigned decimal number, 0..65535; where the statement
//      takes a signed number (ADDVAR), a word of 32768 and more as the
//      negative number it stands for, -32768..-1
//   R  the frequency 100 + DD.DD with two decimals ("113.90"); nothing when a
//      digit of the packed word is above 9
//   x  the integer the four ASCII bytes stand for ("350" for "0350", "-5" for
//      "00-5"); nothing for bytes that "%4d" never writes
//   C  a quoted key ("A") where the ScanCodeTable gives the word back as the
//      first position of that key, else the word as a number
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace zeflist {

std::optional<std::string> fraction_pair_text(std::uint16_t fraction, std::uint16_t integer_part);
std::optional<std::string> integer_text(std::uint16_t word);
std::optional<std::string> signed_integer_text(std::uint16_t word);
std::optional<std::string> frequency_text(std::uint16_t word);
std::optional<std::string> ascii_digits_text(const std::array<std::uint8_t, 4>& digits);
std::optional<std::string> key_text(std::uint16_t word);

}  // namespace zeflist
