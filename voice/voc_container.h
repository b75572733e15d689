// The .VOC file shape that both voice tools read and write.
//
// A 26-byte header that begins with the signature "Creative Voice File",
// then the blocks, from the data offset the header gives (26 in nearly every
// file). All values are little-endian.
//
//   offset  size   field
//   0       26     header: checked for the signature, copied unchanged
//   26      1      block type: 1 (sound data); anything else is refused
//   27      3      length L: bytes in the block after this field (rate byte,
//                  pack byte and sample data), unsigned 24-bit
//   30      1      rate byte: the block's sample-rate code, copied unchanged
//   31      1      pack byte: 0 = 8-bit unsigned PCM, one sample a byte;
//                  1 = 4-bit ADPCM, two codes a byte, high nibble first
//   32      L - 2  sample data
//
// Text and marker blocks ahead of the sound are skipped. The sound may also
// be an extended block (type 8: a 16-bit time constant, the packing and mono
// or stereo) followed by the sound data block it describes, or a new-format
// block (type 9: the rate in hertz, bits a sample, channels and a coding).
//
// Blocks that follow the sound each have a type byte and, except the terminator
// (type 0), a 3-byte length of the bytes after it. Continuation blocks
// (type 2) carry more sample data of the same sound, and the tools convert
// them with the first block's data as one sound. Other sound (a new sound
// block, silence, a repeat, an extended or a type-9 block) is not
// converted, only counted; markers and text are ignored. The walk stops at a
// terminator, and at a block that the input ends inside: such trailing bytes
// are no failure.
//
// Each tool copies the header, reads and checks the block head, writes a new
// head, converts the sound and closes with one terminator: the output holds
// exactly one sound block. When continuation blocks added to the sound, the
// new head's length is rewritten at the end so that it counts exactly the
// bytes written.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "voice/byte_stream.h"

namespace voice {

inline constexpr int kHeaderSize = 26;
inline constexpr int kBlockTypeOffset = 26;
inline constexpr int kBlockLengthOffset = 27;
inline constexpr int kRateByteOffset = 30;
inline constexpr int kPackByteOffset = 31;
inline constexpr int kSampleDataOffset = 32;

inline constexpr int kTerminatorType = 0;
inline constexpr int kSoundDataBlock = 1;
inline constexpr int kContinuationBlock = 2;
inline constexpr int kSilenceBlock = 3;
inline constexpr int kMarkerBlock = 4;
inline constexpr int kTextBlock = 5;
inline constexpr int kExtendedBlock = 8;  // describes the sound data block after it
inline constexpr int kNewSoundBlock = 9;  // any sample format, with its own head
inline constexpr int kPack8BitPcm = 0;
inline constexpr int kPack4BitAdpcm = 1;
inline constexpr std::uint8_t kTerminatorBlock = 0;

// The largest value the 3-byte length field holds.
inline constexpr std::int32_t kMaxBlockLength = 0xFFFFFF;

inline constexpr const char kVocSignature[] = "Creative Voice File";

inline constexpr const char* kNotSoundData =
    "Please use RARUV to remove every field but voice data";
// The line printed after kNotSoundData: what does it with the tools at hand.
inline constexpr const char* kNotSoundDataHint =
    "No sound comes first in this file: re-save it with the sound first, with sox in.voc out.voc";
inline constexpr const char* kNotVocFile =
    "Not a .VOC file: it does not begin with \"Creative Voice File\"";

// A first block with no room for the sound, or one whose sound the output's
// length field could not count.
inline constexpr const char* kBlockTooShort = ".VOC block is too short!";
inline constexpr const char* kBlockTooLong = ".VOC block is too long!";

// The head of the input's first block, as read. The rate and pack bytes keep
// the value the byte read gave: 0..255, or kEndOfInput.
struct BlockHead {
  std::int32_t length = 0;
  int rate_byte = kEndOfInput;
  int pack_byte = kEndOfInput;
};

using HeaderBytes = std::array<std::uint8_t, kHeaderSize>;

// The first `count` header bytes, into `header` from `from` on; a byte
// missing at the end of the input reads as 0xFF, the low 8 bits of the
// end-of-input value.
void read_header_bytes(ByteInput& input, HeaderBytes& header, int from = 0,
                       int count = kHeaderSize);

// Whether the bytes read begin a RIFF/WAVE file.
bool is_wave_header(const HeaderBytes& header);

// Writes the header read, refuses one without the signature through
// fatal_error, and skips to the first block. A valid header (its check word
// matches its version) is taken at its data offset; the output's header then
// says 26, where its block starts. Others are copied unchanged and read from
// byte 26 on.
void take_voice_header(const HeaderBytes& header, ByteInput& input, ByteOutput& output);

// read_header_bytes, then take_voice_header.
void copy_voice_header(ByteInput& input, ByteOutput& output);

// How the first sound of a file is held.
enum class SoundForm {
  kSoundData,  // a sound data block (type 1): `head` as read
  kExtended,   // an extended block, then the sound data block it describes
  kNewFormat,  // a new-format block (type 9)
};

struct FirstSound {
  SoundForm form = SoundForm::kSoundData;
  // kSoundData: the block head as read. Otherwise the length is that of the
  // data plus 2 (as a sound data block of the same data would have), the rate
  // byte is kEndOfInput and the pack byte the packing or coding.
  BlockHead head;
  double rate_hz = 0;  // kExtended, kNewFormat
  int channels = 1;    // kExtended, kNewFormat
  int bits = 8;        // kNewFormat: bits a sample
};

// Reads blocks up to the first that holds sound: text and marker blocks are
// skipped. The first sound is then described; its data is next in the input.
// A file whose first sound is none of the FirstSound forms (silence, a
// repeat, a continuation, the end) is refused through fatal_error with
// kNotSoundData and kNotSoundDataHint, as is one that ends inside the head
// of an extended or new-format block.
FirstSound find_first_sound(ByteInput& input);

// Reads the length, the rate byte and the pack byte. Length bytes missing at
// the end of the input count as 0.
BlockHead read_block_head(ByteInput& input);

// Writes the low three bytes of `new_length`, the rate byte and the pack byte.
void write_block_head(ByteOutput& output, std::int32_t new_length, int rate_byte, int pack_byte);

// Rewrites the length field of the block head written by write_block_head.
void rewrite_block_length(ByteOutput& output, std::int32_t new_length);

void write_terminator(ByteOutput& output);

// The sample data of one sound: the first block's, then that of each
// continuation block after it, read in order straight from the input's
// buffer. A continuation whose data would take the sound past `most_bytes`
// is refused through fatal_error with `too_long_message`. The input ending
// inside the first block's data is a truncation. A continuation whose length
// runs past the end of the input is trailing bytes and ends the sound before
// it (where the input cannot tell, a pipe, its bytes present are taken).
class SoundData {
 public:
  SoundData(ByteInput& input, std::int32_t first_block_bytes, std::int64_t most_bytes,
            const char* too_long_message)
      : input_(input),
        left_in_block_(first_block_bytes),
        most_bytes_(most_bytes),
        too_long_message_(too_long_message) {}

  // The next bytes of the sound that are at hand; empty once it has ended.
  // Take them with take().
  std::span<const std::uint8_t> peek();
  void take(std::size_t count) {
    input_.skip(count);
    left_in_block_ -= static_cast<std::int64_t>(count);
    taken_ += static_cast<std::int64_t>(count);
  }

  // After the end: the bytes taken, and those of the first block that the
  // input did not have.
  std::int64_t bytes_taken() const { return taken_; }
  std::int64_t missing_from_first_block() const { return first_block_missing_; }

  // After the end: the first byte after the sound, as read (the type of the
  // next block, or kEndOfInput).
  int byte_after() const { return byte_after_; }

  // After the end: the bytes present of a continuation block that the input
  // ends inside, which were left out of the sound (0 for none).
  std::int64_t cut_continuation_bytes() const { return cut_continuation_bytes_; }

  // After the end: walks the rest of the input and counts the blocks that
  // hold sound and were not converted, and their samples.
  struct Unconverted {
    int blocks = 0;
    std::int64_t samples = 0;
    double seconds = 0;
  };
  // `samples_per_byte` and `rate` are the sound's, for continuation blocks
  // of a sound that was not converted.
  Unconverted count_unconverted_sound(double samples_per_byte, double rate);

 private:
  // At the end of a block's data: reads the next block's head and gives
  // true if it continues the sound.
  bool enter_continuation();

  ByteInput& input_;
  std::int64_t left_in_block_;
  std::int64_t most_bytes_;
  const char* too_long_message_;
  bool in_first_block_ = true;
  bool ended_ = false;
  bool stopped_at_block_ = false;  // the sound ended at the type byte of a whole block
  std::int64_t taken_ = 0;
  std::int64_t first_block_missing_ = 0;
  std::int64_t cut_continuation_bytes_ = 0;
  int byte_after_ = kEndOfInput;
};

// The notice for sound that was not converted, or "" for none.
std::string unconverted_sound_notice(int blocks);

}  // namespace voice
