/*
 * Checks CodeReader over in-memory bytes: the bit order, what it gives once the input has ended,
 * and that it leaves unread bytes to the input it shares.
 */
#include "voice/code_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "voice/byte_stream.h"

namespace {

TEST(CodeReader, TakesEachBytesBitsFromTheTopAndOnesAfterTheEnd) {
  const std::vector<std::uint8_t> bytes = {0xA5, 0x3C};
  voice::MemoryInput input(bytes);
  voice::CodeReader reader(input);
  // A5 is 1010 0101 and 3C is 0011 1100; the nine ones after them reach past one whole byte, so
  // the end must keep giving ones.
  const std::vector<unsigned> expected = {1, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 1, 1,
                                          1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(reader.read_bit(), expected[i]) << "bit " << i;
  }
}

TEST(CodeReader, FourBitCodesAreHighNibbleFirstThenFifteenAtTheEnd) {
  const std::vector<std::uint8_t> bytes = {0xF7, 0x73, 0x08};
  voice::MemoryInput input(bytes);
  voice::CodeReader reader(input);
  // Three codes past the end need a second byte's worth of ones.
  const std::vector<unsigned> expected = {15, 7, 7, 3, 0, 8, 15, 15, 15};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(reader.read_code(4), expected[i]) << "code " << i;
  }
}

// The reader takes only the bytes it needs, so the driver's plain reads and
// the reader's share one position in the stream.
TEST(CodeReader, ReadsNoByteBeforeItNeedsOne) {
  const std::vector<std::uint8_t> bytes = {0x12, 0x34};
  voice::MemoryInput input(bytes);
  voice::CodeReader reader(input);
  EXPECT_EQ(reader.read_code(4), 1u);
  EXPECT_EQ(reader.read_code(4), 2u);
  // Both codes came from 0x12, so a reader that fetched ahead would have used up 0x34 already.
  EXPECT_EQ(input.get(), 0x34);
}

}  // namespace
