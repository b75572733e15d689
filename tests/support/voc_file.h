// Small .VOC files for the tests of the voice tools, built in memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace test_support {

// The signature every .VOC file starts with.
inline constexpr std::string_view kVocSignature = "Creative Voice File";

// A 26-byte header: the signature, then bytes the tools copy unchanged
// without reading them.
inline const std::string kVocHeader = std::string(kVocSignature) + std::string(7, 'H');

// `header`, block type 1, the 3-byte length, the rate byte, the pack byte,
// then `data` (the sample data and whatever is meant to follow the block).
inline std::string voc_file(std::uint32_t length, int pack_byte, const std::string& data,
                            int rate_byte = 0xA6, const std::string& header = kVocHeader) {
  std::string file = header;
  file += '\x01';
  for (int i = 0; i < 3; ++i) file += static_cast<char>(length >> (8 * i));
  file += static_cast<char>(rate_byte);
  file += static_cast<char>(pack_byte);
  return file + data;
}

}  // namespace test_support
