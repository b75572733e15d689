// Builds small .VOC inputs in memory and runs the voice tools on them.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/voc_file.h"
#include "voice/byte_stream.h"
#include "voice/voice_tool.h"

namespace voice_test {

using Bytes = std::vector<std::uint8_t>;

// A header with the signature and nonsense after it: the tools must copy it
// unchanged and interpret nothing but the signature.
inline Bytes header() {
  const std::string signature(test_support::kVocSignature);
  Bytes bytes(signature.begin(), signature.end());
  for (int i = 19; i < 26; ++i) bytes.push_back(static_cast<std::uint8_t>(0x40 + i));
  return bytes;
}

inline void append(Bytes& to, const Bytes& bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}

inline std::string as_string(const Bytes& bytes) {
  return {bytes.begin(), bytes.end()};
}
inline std::string hex(const Bytes& bytes) {
  return test_support::hex(as_string(bytes));
}

// Header, block type 1, the 3-byte length, rate byte, pack byte, then `data`
// (sample data and whatever is meant to follow the block).
inline Bytes voc(std::int32_t length, int pack_byte, const Bytes& data, int rate_byte = 0xA6) {
  const std::string file = test_support::voc_file(static_cast<std::uint32_t>(length), pack_byte,
                                                  as_string(data), rate_byte, as_string(header()));
  return Bytes(file.begin(), file.end());
}

// The length field of an output block.
inline std::int32_t block_length(const Bytes& file) {
  return file[27] | file[28] << 8 | file[29] << 16;
}

struct Run {
  int status = -1;
  std::string console;
  Bytes output;
};

inline Run run_on(const voice::VoiceTool& tool, voice::ByteInput& input,
                  const voice::ConversionOptions& options = {}) {
  voice::MemoryOutput output;
  std::ostringstream console;
  Run run;
  run.status = voice::convert_voice_file(tool, input, output, console, options);
  run.console = console.str();
  run.output = output.bytes();
  return run;
}

inline Run run_on(const voice::VoiceTool& tool, const Bytes& input,
                  const voice::ConversionOptions& options = {}) {
  voice::MemoryInput memory(input);
  return run_on(tool, memory, options);
}

// A block of another type: type byte, 3-byte length, contents.
inline Bytes block(int type, const Bytes& contents) {
  const auto length = static_cast<std::uint32_t>(contents.size());
  // Reserved first: MinGW's g++ 12 otherwise sees the insert overrun a
  // 4-byte buffer that it has in fact already grown (-Warray-bounds).
  Bytes bytes;
  bytes.reserve(4 + contents.size());
  for (int shift : {-1, 0, 8, 16}) {
    bytes.push_back(static_cast<std::uint8_t>(shift < 0 ? type : length >> shift));
  }
  bytes.insert(bytes.end(), contents.begin(), contents.end());
  return bytes;
}

}  // namespace voice_test
