/*
 * Serves codes of any width from one buffered byte, refilled only once its eight bits are spent.
 */
#include "voice/code_reader.h"

namespace voice {

unsigned CodeReader::read_bit() {
  if (bits_left_ == 0) {
    current_ = static_cast<std::uint8_t>(input_.get());  // end of input: 0xFF
    bits_left_ = 8;
  }
  unsigned bit = current_ >> 7;
  current_ = static_cast<std::uint8_t>(current_ << 1);
  --bits_left_;
  return bit;
}

unsigned CodeReader::read_code(int bits) {
  unsigned code = 0;
  // Bits 1, 0, 1, 1 build 1, 2, 5, 11.
  for (int i = 0; i < bits; ++i) code = code * 2 + read_bit();
  return code;
}

}  // namespace voice
