// Files that are no chain ZEF could have written are refused with one
// message naming the offset of the record at fault, and nothing is listed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/zeflist/zeflist_helpers.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using zeflist_test::from_hex;

// Appends the low byte first, so 0x1234 becomes 34 12. Bits above the sixteenth are dropped: 65536
// is written as 0.
void append_word(Bytes& bytes, std::uint32_t word) {
  bytes.push_back(static_cast<std::uint8_t>(word & 0xFF));
  bytes.push_back(static_cast<std::uint8_t>(word >> 8 & 0xFF));
}

// `count` records of `size` bytes made by `record(bytes, offset)`.
Bytes repeated(int count, const std::function<void(Bytes&, std::uint32_t)>& record) {
  Bytes bytes;
  // The size before the call is the offset at which the new record starts, so a callback can
  // compute its next field as that offset plus the record's own length.
  for (int i = 0; i < count; ++i) record(bytes, static_cast<std::uint32_t>(bytes.size()));
  return bytes;
}

// Builds a type 4 record: type word, next word, text and closing zero, 4 + text_length + 1 bytes
// in all. The next field matches that length, so for a text of 196 the only fault is the total of
// 201 bytes, one over the limit of 200.
Bytes print_record(std::size_t text_length) {
  Bytes bytes = {4, 0};
  append_word(bytes, static_cast<std::uint32_t>(4 + text_length + 1));
  bytes.insert(bytes.end(), text_length, 'a');
  bytes.push_back(0);
  return bytes;
}

// The name only labels a failure; the message is compared in full, offset included.
struct MalformedCase {
  const char* name;
  Bytes bytes;
  const char* message;
};

// Words are stored low byte first. Most records hold their type and then the offset of the next
// record, so 09 00 04 00 at offset 0 is complete in itself. In a type 2 record the second word is
// the jump target instead, and a type 1 record has its end label after the next field, then its
// condition.
std::vector<MalformedCase> malformed_cases() {
  // Two traces show how labels are judged. In "GOTO into a record" the target is 6, but records
  // start at 0 and 4, so it falls inside the second. In "IF blocks that cross" the first block
  // ends at 0x10, while the second starts at 0x08 and ends at 0x14, beyond the block around it;
  // the message names the inner one.
  return {
      {"record type 22", from_hex("16 00 04 00"), "Bad record type at offset 0x0000"},
      {"record type of the second record", from_hex("09 00 04 00 FF 00 08 00"),
       "Bad record type at offset 0x0004"},
      {"next field one past the record", from_hex("09 00 05 00"),
       "Bad next field at offset 0x0000"},
      {"next field of a text record", from_hex("04 00 08 00 48 49 00"),
       "Bad next field at offset 0x0000"},
      {"header cut short", from_hex("09 00 04"), "Truncated record at offset 0x0000"},
      {"operands cut short", from_hex("09 00 04 00 06 00 0C 00 00 00"),
       "Truncated record at offset 0x0004"},
      {"text without its zero", from_hex("04 00 07 00 48 49"),
       "Text without its zero at offset 0x0000"},
      {"string without its zero", from_hex("0D 00 0A 00 80 02 48 49"),
       "Text without its zero at offset 0x0000"},
      {"control byte in a text", from_hex("04 00 07 00 48 09 00"),
       "Bad text byte at offset 0x0000"},
      {"double quote in a string", from_hex("0D 00 09 00 80 02 22 49 00"),
       "Bad text byte at offset 0x0000"},
      {"record longer than 200 bytes", print_record(196), "Record too long at offset 0x0000"},
      {"condition 28", from_hex("01 00 08 00 08 00 1C 00"), "Bad condition at offset 0x0000"},
      {"label word inside its own record", from_hex("08 00 06 00 02 00"),
       "Label inside a record at offset 0x0000"},
      {"GOTO past the end", from_hex("02 00 08 00"),
       "Label past the end of the file at offset 0x0000"},
      {"GOTO into a record", from_hex("02 00 06 00 09 00 08 00"),
       "Label inside a record at offset 0x0000"},
      {"IF that ends before its own end", from_hex("01 00 08 00 00 00 0F 00"),
       "Bad IF end label at offset 0x0000"},
      {"IF blocks that cross",
       from_hex("01 00 08 00 10 00 0F 00  01 00 10 00 14 00 0F 00  09 00 14 00  09 00 18 00"),
       "IF blocks overlap at offset 0x0008"},
      {"BCD digit above 9", from_hex("01 00 0A 00 0A 00 04 00 0A 13"),
       "Bad BCD digits at offset 0x0000"},
      {"minus inside four ASCII digits", from_hex("01 00 0C 00 0C 00 19 00 31 32 2D 34"),
       "Bad ASCII digits at offset 0x0000"},
      {"blank in four ASCII digits", from_hex("01 00 0C 00 0C 00 1A 00 20 31 32 33"),
       "Bad ASCII digits at offset 0x0000"},
      {"zero after the minus of ASCII digits", from_hex("01 00 0C 00 0C 00 19 00 2D 30 31 32"),
       "Bad ASCII digits at offset 0x0000"},
      {"operator code 8", from_hex("13 00 12 00 10 04 12 04 08 00 10 04 00 00 13 00 00 00"),
       "Bad operator at offset 0x0000"},
      {"assignment without its trailing 19 and 0",
       from_hex("13 00 0E 00 10 04 12 04 00 00 13 00 01 00"),
       "Bad assignment end at offset 0x0000"},
      {"variable 65535", from_hex("0A 00 08 00 FF FF 00 00"),
       "Variable 65535 has no name at offset 0x0000"},
      {"nine nested IF blocks",
       repeated(9,
                [](Bytes& bytes, std::uint32_t offset) {
                  // Nine records of 8 bytes make 72, a valid end label for every block, as blocks
                  // may end together. Eight levels are allowed, so the fault lies at the ninth
                  // record, 8 * 8 = 64 = 0x40.
                  append_word(bytes, 1);
                  append_word(bytes, offset + 8);
                  append_word(bytes, 72);  // all end with the file
                  append_word(bytes, 15);  // GEARUP
                }),
       "Too many nested IF statements at offset 0x0040"},
      {"4000 label references",
       repeated(4000,
                [](Bytes& bytes, std::uint32_t offset) {
                  // Label 0 is the start of the first record, so each reference is valid in itself
                  // and only their number is at fault. The 4000th record starts at 3999 * 6 =
                  // 23994 = 0x5DBA.
                  append_word(bytes, 8);  // GOSUB 0
                  append_word(bytes, offset + 6);
                  append_word(bytes, 0);
                }),
       "Too many label references at offset 0x5DBA"},
      {"739 values that need an equate",
       repeated(739,
                [](Bytes& bytes, std::uint32_t offset) {
                  append_word(bytes, 10);  // SETVAR
                  append_word(bytes, offset + 8);
                  // Dividing the offset by the record size gives the record's index, so the values
                  // are all different and none can share an equate. The 739th starts at 738 * 8 =
                  // 5904 = 0x1710.
                  append_word(bytes, 0x2000 + offset / 8);
                  append_word(bytes, 0);
                }),
       "Too many equates needed at offset 0x1710"},
      {"file longer than 65535 bytes",
       repeated(16384,
                [](Bytes& bytes, std::uint32_t offset) {
                  // 16384 records of 4 bytes make 65536, one byte too many. The last next field
                  // wraps to 0, yet the expected message names no offset, so the length has to be
                  // judged before that record.
                  append_word(bytes, 9);
                  append_word(bytes, offset + 4);
                }),
       "Scenario file too long"},
  };
}

TEST(ZeflistMalformedFiles, AreRefusedNamingTheOffset) {
  for (const MalformedCase& c : malformed_cases()) {
    SCOPED_TRACE(c.name);
    zeflist_test::Listed listed = zeflist_test::list(c.bytes);
    EXPECT_EQ(listed.result.status, zeflist::ListStatus::kRefused);
    EXPECT_EQ(listed.result.message, c.message);
    // Nothing may be listed even when the fault comes late, as in the 4000th record, so a lister
    // that writes while it checks would fail here.
    EXPECT_EQ(listed.listing, "");
  }
}

// A GOTO that jumps to itself, or two that jump to each other, must not make
// the lister follow them: the chain is walked by offset.
TEST(ZeflistMalformedFiles, JumpLoopsAreListedNotFollowed) {
  // The record at 0 jumps to 4, the one at 4 back to 0, and the one at 8 to itself. All three
  // targets are record starts, so the file is valid.
  zeflist_test::Listed listed =
      zeflist_test::list(from_hex("02 00 04 00  02 00 00 00  02 00 08 00"));
  ASSERT_EQ(listed.result.status, zeflist::ListStatus::kListed) << listed.result.message;
  // The self-jump needs its label placed before its own record, ahead of the line showing the
  // bytes and of the GOTO that refers to it.
  EXPECT_NE(listed.listing.find("L0008:\n; 0008  02 00 08 00\nGOTO L0008\n"), std::string::npos)
      << listed.listing;
}

}  // namespace
