// Upper case as the script language knows it: the ASCII letters a..z
// become A..Z, every other byte stays as it is. The reader upper-cases a
// line outside quotes, and names are looked up in upper case.
#pragma once

#include <string>
#include <string_view>

namespace zef {

constexpr char upper_case(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string upper_case(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = upper_case(c);
  return result;
}

}  // namespace zef
