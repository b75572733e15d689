// The index that the LabelTable and the SymbolTable keep beside their
// entries, so that a name is found without searching the table from index 0.
//
// A NameIndex numbers the names added to it 0, 1, 2 ... and keeps them one
// after the other in one arena, so adding a name costs no allocation of its
// own. They are found through an open-addressing hash table of slots, each
// holding an entry's number and a few bits of its name's hash, so that a
// probe compares names only when those bits match. The table is never more
// than half full: a search ends after a probe or two.
//
// hash_name is also usable at compile time, for indexes built into the
// program (the built-in variables).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <vector>

namespace zef {

namespace name_hash_detail {

inline constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
inline constexpr std::uint64_t kSecondMultiplier = 0xC2B2AE3D27D4EB4Full;

// A bijection of 64-bit words (each step can be undone) that lets every bit
// of `word` reach both the low bits (the slot) and the high ones (the tag).
constexpr std::uint64_t mix(std::uint64_t word) {
  word *= kMultiplier;
  word ^= word >> 32;
  word *= kSecondMultiplier;
  return word ^ (word >> 29);
}

// `Size` (4 or 8) bytes from `bytes` as one word, in the machine's byte
// order, so that at run time it is one load.
template <std::size_t Size>
constexpr std::uint64_t load_word(const char* bytes) {
  using Word = std::conditional_t<Size == 8, std::uint64_t, std::uint32_t>;
  if (!std::is_constant_evaluated()) {
    Word word;
    std::memcpy(&word, bytes, Size);
    return word;
  }
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < Size; ++i) {
    std::size_t shift = std::endian::native == std::endian::little ? 8 * i : 8 * (Size - 1 - i);
    word |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])) << shift;
  }
  return word;
}

constexpr std::uint64_t byte_at(const char* bytes, std::size_t i) {
  return static_cast<unsigned char>(bytes[i]);
}

}  // namespace name_hash_detail

// A hash of the whole name and its length, eight bytes a step. The last
// word of a name overlaps the one before it (the length tells such names
// apart); a name of less than 8 bytes is read as two words of 4 that
// overlap, or as its first, middle and last byte.
constexpr std::uint64_t hash_name(std::string_view name) {
  using namespace name_hash_detail;
  const char* bytes = name.data();
  const std::size_t size = name.size();
  std::uint64_t hash = mix(size + kMultiplier);
  if (size >= 8) {
    for (std::size_t i = 0; i + 8 < size; i += 8) hash = mix(hash ^ load_word<8>(bytes + i));
    return mix(hash ^ load_word<8>(bytes + size - 8));
  }
  if (size >= 4) return mix(hash ^ (load_word<4>(bytes) << 32 | load_word<4>(bytes + size - 4)));
  if (size > 0) {
    return mix(hash ^ (byte_at(bytes, 0) << 16 | byte_at(bytes, size / 2) << 8 |
                       byte_at(bytes, size - 1)));
  }
  return hash;
}

// Whether two names are equal, compared in the words hash_name reads, which
// together cover every byte: for names this short a few loads beat a call.
constexpr bool same_name(std::string_view a, std::string_view b) {
  using namespace name_hash_detail;
  const std::size_t size = a.size();
  if (b.size() != size) return false;
  const char* x = a.data();
  const char* y = b.data();
  if (size >= 8) {
    for (std::size_t i = 0; i + 8 < size; i += 8) {
      if (load_word<8>(x + i) != load_word<8>(y + i)) return false;
    }
    return load_word<8>(x + size - 8) == load_word<8>(y + size - 8);
  }
  if (size >= 4) {
    return load_word<4>(x) == load_word<4>(y) &&
           load_word<4>(x + size - 4) == load_word<4>(y + size - 4);
  }
  return size == 0 || (x[0] == y[0] && x[size / 2] == y[size / 2] && x[size - 1] == y[size - 1]);
}

// One slot of a hash table of names: 0 when empty, else the entry's number
// plus one in the low 16 bits and the top 16 bits of its name's hash above.
// Entries are numbered below 65535.
using NameSlot = std::uint32_t;

constexpr NameSlot make_name_slot(std::uint64_t hash, std::size_t entry) {
  return static_cast<NameSlot>((hash >> 48) << 16 | (entry + 1));
}
constexpr std::uint16_t name_tag(std::uint64_t hash) {
  return static_cast<std::uint16_t>(hash >> 48);
}
constexpr std::uint16_t slot_tag(NameSlot slot) {
  return static_cast<std::uint16_t>(slot >> 16);
}
constexpr std::size_t slot_entry(NameSlot slot) {
  return (slot & 0xFFFF) - 1;
}

class NameIndex {
 public:
  static constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);
  static constexpr std::size_t kMaxEntries = 65535;

  // Room for `expected` names before the slots grow.
  explicit NameIndex(std::size_t expected) {
    std::size_t slots = 16;
    while (slots < 2 * expected) slots *= 2;
    slots_.assign(slots, 0);
    arena_.reserve(16 * expected);  // most names are shorter
    starts_.reserve(expected + 1);
    starts_.push_back(0);
  }

  // The number of the entry named `name`, or kAbsent; `hash` is its
  // hash_name.
  std::size_t find(std::string_view name) const { return find(name, hash_name(name)); }
  std::size_t find(std::string_view name, std::uint64_t hash) const {
    std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      NameSlot slot = slots_[at];
      if (slot == 0) return kAbsent;
      if (slot_tag(slot) == name_tag(hash) && same_name(this->name(slot_entry(slot)), name)) {
        return slot_entry(slot);
      }
    }
  }

  // Adds `name`, which must not be in the index yet; returns its number.
  std::size_t add(std::string_view name) { return add(name, hash_name(name)); }
  std::size_t add(std::string_view name, std::uint64_t hash) {
    std::size_t entry = size();
    // The tables that use an index stop far below this.
    if (entry == kMaxEntries) throw std::length_error("NameIndex is full");
    if (2 * (entry + 1) > slots_.size()) grow();
    arena_.insert(arena_.end(), name.begin(), name.end());
    starts_.push_back(static_cast<std::uint32_t>(arena_.size()));
    place(hash, entry);
    return entry;
  }

  std::string_view name(std::size_t entry) const {
    return std::string_view(arena_.data() + starts_[entry], starts_[entry + 1] - starts_[entry]);
  }
  std::size_t size() const { return starts_.size() - 1; }

 private:
  void place(std::uint64_t hash, std::size_t entry) {
    std::size_t mask = slots_.size() - 1;
    std::size_t at = hash & mask;
    while (slots_[at] != 0) at = (at + 1) & mask;
    slots_[at] = make_name_slot(hash, entry);
  }
  void grow() {
    slots_.assign(2 * slots_.size(), 0);
    for (std::size_t entry = 0; entry < size(); ++entry) place(hash_name(name(entry)), entry);
  }

  std::vector<char> arena_;            // every name, one after the other
  std::vector<std::uint32_t> starts_;  // entry k's name is arena_[starts_[k], starts_[k + 1])
  std::vector<NameSlot> slots_;        // a power of two of them
};

}  // namespace zef
