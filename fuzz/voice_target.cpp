// Fuzz target: one voice tool (DEPAKT or ENPAKT, chosen when it is built)
// converting a .VOC file given as bytes, from the header copy to the
// terminator, on memory streams.
//
// A refusal is an ordinary outcome. Beyond not crashing, every run must:
//   - end with status 0 and no message or one notice of unconverted sound,
//     or status 1 and one message;
//   - after a refusal of the header or the block head, leave exactly the
//     bytes written before it: the header (26 bytes) or the header and the
//     type byte (27);
//   - otherwise (complete, or input ending inside the block) write the header
//     unchanged, a block head whose length equals the bytes that follow it up
//     to the terminator and follows from the input's by the tool's formula
//     (or exceeds it, when continuation blocks added to the sound), the rate
//     byte unchanged, the tool's pack byte, and the terminator last;
//   - give the same result when the input arrives in small chunks, so the
//     bulk loops meet every kind of buffer boundary.
// ENPAKT runs in both of its modes.
//
// A length field can claim up to 16 MiB of samples; the conversion would
// then spend its time on bytes the input does not have (ENPAKT codes the
// samples the first block lacks). The target caps every block's claim at a
// little beyond the data present, except for lengths that DEPAKT refuses as
// too long before it converts anything.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "voice/byte_stream.h"
#include "voice/depakt.h"
#include "voice/enpakt.h"
#include "voice/voc_container.h"

namespace {

#if defined(VOICE_FUZZ_DEPAKT)
constexpr const char* kTarget = "depakt";
const voice::VoiceTool& tool() {
  return voice::depakt_tool();
}
constexpr int kOutputPackByte = voice::kPack8BitPcm;
std::int64_t new_length(std::int64_t length) {
  return 2 * length - 2;
}
bool refused_before_converting(std::int64_t length) {
  return length > voice::kMaxPackedBlockLength;
}
#elif defined(VOICE_FUZZ_ENPAKT)
constexpr const char* kTarget = "enpakt";
const voice::VoiceTool& tool() {
  return voice::enpakt_tool();
}
constexpr int kOutputPackByte = voice::kPack4BitAdpcm;
std::int64_t new_length(std::int64_t length) {
  return (length - 2) / 2 + 2;
}
bool refused_before_converting(std::int64_t) {
  return false;
}
#else
#error "build with VOICE_FUZZ_DEPAKT or VOICE_FUZZ_ENPAKT"
#endif

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kLengthOffset = voice::kBlockLengthOffset;
constexpr std::int64_t kSlack = 1024;  // how far a block may reach past the data

std::int64_t length_at(const Bytes& file, std::size_t field) {
  return file[field] | file[field + 1] << 8 | file[field + 2] << 16;
}

std::int64_t length_field(const Bytes& file) {
  return length_at(file, kLengthOffset);
}

// A header as .VOC writers make it (the tools then follow its data offset):
// the end-of-text byte after the signature, and a check word that is the
// version's complement plus 0x1234.
bool has_valid_header(const Bytes& file) {
  if (file.size() < static_cast<std::size_t>(voice::kHeaderSize)) return false;
  const int version = file[22] | file[23] << 8;
  return file[19] == 0x1A && (file[24] | file[25] << 8) == ((~version + 0x1234) & 0xFFFF);
}

std::size_t data_offset(const Bytes& file) {
  return static_cast<std::size_t>(file[20] | file[21] << 8);
}

// Where the tools read the first block: at the header's data offset when the
// header is valid and points past itself, else right after the header.
std::size_t first_block_offset(const Bytes& file) {
  constexpr auto kAfterHeader = static_cast<std::size_t>(voice::kHeaderSize);
  return has_valid_header(file) && data_offset(file) > kAfterHeader ? data_offset(file)
                                                                    : kAfterHeader;
}

// Caps the length every block claims, from the first block on, at a little
// beyond the data present: the sound block need not be the first one, nor
// the first block at byte 26.
void cap_block_lengths(Bytes& file) {
  for (std::size_t block = first_block_offset(file);
       block + 4 <= file.size() && file[block] != voice::kTerminatorBlock;) {
    std::int64_t length = length_at(file, block + 1);
    const std::int64_t most = static_cast<std::int64_t>(file.size() - block - 4) + kSlack;
    if (length > most && !refused_before_converting(length)) {
      for (int i = 0; i < 3; ++i) file[block + 1 + i] = static_cast<std::uint8_t>(most >> (8 * i));
      length = most;
    }
    block += 4 + static_cast<std::size_t>(length);
  }
}

struct Result {
  int status;
  std::string console;
  Bytes output;
  bool operator==(const Result&) const = default;
};

Result convert(voice::ByteInput& input, const voice::ConversionOptions& options) {
  voice::MemoryOutput output;
  std::ostringstream console;
  Result result;
  result.status = voice::convert_voice_file(tool(), input, output, console, options);
  result.console = console.str();
  result.output = output.bytes();
  return result;
}

void check_written_file(const Bytes& input, const Bytes& output) {
  FUZZ_CHECK(kTarget, output.size() >= 31, "output of " + std::to_string(output.size()) + " bytes");
  for (int i = 0; i < voice::kHeaderSize; ++i) {
    const int expected = static_cast<std::size_t>(i) < input.size() ? input[i] : 0xFF;
    FUZZ_CHECK(kTarget, output[i] == expected, "header byte " + std::to_string(i) + " changed");
  }
  FUZZ_CHECK(kTarget, output[voice::kBlockTypeOffset] == voice::kSoundDataBlock, "block type");
  const std::int64_t written = length_field(output);
  const std::int64_t following =
      static_cast<std::int64_t>(output.size()) - voice::kRateByteOffset - 1;
  FUZZ_CHECK(kTarget, written == following,
             "block length " + std::to_string(written) + " but " + std::to_string(following) +
                 " bytes before the terminator");
  // A continuation block right after the first block's data can add to it.
  const std::int64_t after_block = voice::kSampleDataOffset + length_field(input) - 2;
  const bool continued = after_block >= 0 && static_cast<std::size_t>(after_block) < input.size() &&
                         input[static_cast<std::size_t>(after_block)] == voice::kContinuationBlock;
  FUZZ_CHECK(kTarget,
             continued ? written >= new_length(length_field(input))
                       : written == new_length(length_field(input)),
             "block length " + std::to_string(written) + " from input length " +
                 std::to_string(length_field(input)));
  FUZZ_CHECK(kTarget, output[voice::kRateByteOffset] == input[voice::kRateByteOffset],
             "rate byte changed");
  FUZZ_CHECK(kTarget, output[voice::kPackByteOffset] == kOutputPackByte, "pack byte");
  FUZZ_CHECK(kTarget, output.back() == voice::kTerminatorBlock, "no terminator at the end");
}

// Every line a complete run may print.
bool is_notice(const std::string& console) {
  constexpr const char* kNoticeStarts[] = {"Left out with them: ",
                                           "A continuation block cut short ",
                                           "The odd last sample was left out ",
                                           "An incomplete sample frame ",
                                           "Mixed down to mono ",
                                           "Resampled from ",
                                           "1 sound block after the first was not converted"};
  std::size_t start = 0;
  while (start < console.size()) {
    const std::size_t end = console.find('\n', start);
    if (end == std::string::npos) return false;
    const std::string line = console.substr(start, end - start);
    const bool known = line.ends_with(" after the first were not converted") ||
                       std::any_of(std::begin(kNoticeStarts), std::end(kNoticeStarts),
                                   [&](const char* prefix) { return line.starts_with(prefix); });
    if (!known) return false;
    start = end + 1;
  }
  return !console.empty();
}

// An input in the tools' first form: a header copied unchanged (no valid
// header pointing elsewhere) and a sound data block at byte 26. Only these
// outputs follow the input's block head field for field.
bool is_plain_form(const Bytes& input) {
  if (input.size() <= voice::kBlockTypeOffset) return false;
  if (input[voice::kBlockTypeOffset] != voice::kSoundDataBlock) return false;
  if (std::memcmp(input.data(), "RIFF", 4) == 0) return false;
  return !has_valid_header(input) || data_offset(input) == 26;
}

void check_run(const Bytes& input, const voice::ConversionOptions& options, std::size_t chunk) {
  voice::MemoryInput whole(input);
  const Result result = convert(whole, options);
  FUZZ_CHECK(kTarget, result.status == 0 || result.status == 1,
             "exit status " + std::to_string(result.status));
  FUZZ_CHECK(
      kTarget,
      result.status == 0 ? result.console.empty() || is_notice(result.console)
                         : !result.console.empty() && !is_notice(result.console),
      "status " + std::to_string(result.status) + " with console \"" + result.console + "\"");

  if (!is_plain_form(input)) {
    // Other forms (text first, extended, new-format, WAV files) are checked
    // for what every run gives: a status, its lines, and the same result in
    // chunks.
  } else if (result.status == 0 || result.console == std::string(voice::kInputTruncated) + "\n") {
    check_written_file(input, result.output);
  } else if (result.console == ".VOC block is too long!\n" ||
             result.console == ".VOC block is too short!\n") {
    // Refused at the block head, or once the sound's length is known.
    FUZZ_CHECK(kTarget, result.output.size() >= 27,
               std::to_string(result.output.size()) + " bytes left after a length refusal");
  } else {
    // Refused before any sample: the header, and the type byte if it was 1.
    const bool at_type = result.console.starts_with(voice::kNotSoundData) ||
                         result.console.starts_with(voice::kNotVocFile) ||
                         result.console.starts_with("The sound is in a type 9 block");
    const std::size_t expected = at_type ? 26 : 27;
    FUZZ_CHECK(
        kTarget, result.output.size() == expected,
        std::to_string(result.output.size()) + " bytes left after \"" + result.console + "\"");
  }

  voice::ChunkedMemoryInput chunked(input, chunk);
  FUZZ_CHECK(kTarget, convert(chunked, options) == result,
             "input in chunks of " + std::to_string(chunk) + " gives another result");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes input(data, data + size);
  cap_block_lengths(input);
  // Chunk sizes 1..64, picked by the input itself so a run is repeatable.
  const std::size_t chunk = 1 + (size * 131 + (size ? data[size / 2] : 0)) % 64;
  check_run(input, {}, chunk);
  if (kOutputPackByte == voice::kPack4BitAdpcm) check_run(input, {.open_loop = true}, chunk);
  return 0;
}
