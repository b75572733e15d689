// The length of one UTF-8 character in a script's bytes, shared by the
// writers that show a script's text (the findings, the flow graph) and the
// language server that counts its positions as an editor does.
#pragma once

#include <cstddef>
#include <string_view>

namespace zefcheck {

// The length of the UTF-8 character that starts at `text[i]`: 1 for ASCII,
// 2 to 4 for a well-formed sequence, 0 when the bytes there are no
// well-formed UTF-8 (a stray continuation byte, a lead byte that no
// character starts with, a sequence cut short).
inline std::size_t utf8_length(std::string_view text, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  std::size_t length = lead > 0xF4 ? 0 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  return length;
}

}  // namespace zefcheck
