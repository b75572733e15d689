// The index that the LabelTable and the SymbolTable keep beside their
// entries, so that a name is found without searching the table from index 0.
// Names are short: FNV-1a hashes them in a few instructions a byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zef {

struct NameHash {
  using is_transparent = void;  // look names up as string_views, uncopied
  std::size_t operator()(std::string_view name) const {
    std::uint64_t hash = 14695981039346656037ull;
    for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return static_cast<std::size_t>(hash);
  }
};

template <typename Value>
using NameIndex = std::unordered_map<std::string, Value, NameHash, std::equal_to<>>;

}  // namespace zef
