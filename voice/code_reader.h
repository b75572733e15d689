// Takes ADPCM codes from the input stream bit by bit.
//
// Each byte gives its bits from the most significant down, so with 4 bits a
// code the high nibble is the earlier code. Once the input has ended, the byte
// read is -1, whose low 8 bits are all ones: every further bit is 1 and every
// further 4-bit code is 15.
#pragma once

#include <cstdint>

#include "voice/byte_stream.h"

namespace voice {

class CodeReader {
 public:
  // Starts empty: the first read_bit() fetches the next byte of `input`.
  explicit CodeReader(ByteInput& input) : input_(input) {}

  // The next bit of the input, 0 or 1.
  unsigned read_bit();

  // A code of `bits` bits, the first bit read being the most significant.
  unsigned read_code(int bits);

 private:
  ByteInput& input_;
  std::uint8_t current_ = 0;  // the bits not yet taken, from bit 7 down
  int bits_left_ = 0;
};

}  // namespace voice
