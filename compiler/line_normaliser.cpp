#include "compiler/line_normaliser.h"

#include <string>

#include "compiler/upper_case.h"

namespace zef {

namespace {

constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kDoubleQuote = '"';

// What each byte is stored as, outside and inside double quotes: kDropped
// means the byte is not stored, kSpecial that it has a meaning of its own (a
// CR standing alone, the quote). Neither can be a stored character: outside
// quotes a control character becomes a blank, inside quotes it is dropped.
constexpr unsigned char kDropped = 0;
constexpr unsigned char kSpecial = 1;

struct CharacterTables {
  std::array<unsigned char, 256> outside{};
  std::array<unsigned char, 256> inside{};
};

constexpr CharacterTables make_character_tables() {
  CharacterTables tables;
  for (int c = 0; c < 256; ++c) {
    int outside = static_cast<unsigned char>(upper_case(static_cast<char>(c)));
    if (outside < 32) outside = ' ';
    tables.outside[c] = static_cast<unsigned char>(outside);
    tables.inside[c] = static_cast<unsigned char>(c < 32 ? kDropped : c);
  }
  for (unsigned char c : {kCarriageReturn, kDoubleQuote}) {
    tables.outside[c] = kSpecial;
    tables.inside[c] = kSpecial;
  }
  return tables;
}

constexpr CharacterTables kCharacters = make_character_tables();

}  // namespace

void LineNormaliser::add(std::string_view bytes, std::uint32_t column) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  const unsigned char* table = in_quotes_ ? kCharacters.inside.data() : kCharacters.outside.data();
  std::size_t i = 0;
  while (i < size) {
    // The common case in a loop of its own, on a count kept in a register.
    if (count_ < kMaxLineLength && table[data[i]] > kSpecial) {
      note_column(column + static_cast<std::uint32_t>(i));
    }
    std::size_t count = count_;
    unsigned char c = 0;
    unsigned char stored_as = kSpecial;
    for (; i < size; ++i) {
      c = data[i];
      stored_as = table[c];
      if (stored_as <= kSpecial || count == kMaxLineLength) break;
      stored_[count++] = static_cast<char>(stored_as);
    }
    count_ = count;
    if (i == size) break;
    if (c == kDoubleQuote) {
      in_quotes_ = !in_quotes_;
      table = in_quotes_ ? kCharacters.inside.data() : kCharacters.outside.data();
      stored_as = kDoubleQuote;
    } else if (c == kCarriageReturn) {
      stored_as = in_quotes_ ? kDropped : ' ';  // a CR standing alone
    }
    if (stored_as != kDropped) {
      if (count_ == kMaxLineLength) {
        if (overflow_column_ == 0) overflow_column_ = column + static_cast<std::uint32_t>(i);
      } else {
        note_column(column + static_cast<std::uint32_t>(i));
        stored_[count_++] = static_cast<char>(stored_as);
      }
    }
    ++i;
  }
}

void LineNormaliser::finish(ScriptLine& line) const {
  std::size_t blanks = 0;
  while (blanks < count_ && stored_[blanks] == ' ') ++blanks;
  line.text.assign(stored_.data() + blanks, count_ - blanks);
  std::copy_n(runs_.begin(), run_count_, line.runs.begin());
  line.run_count = run_count_;
  line.trimmed = blanks;
}

void trim_leading_blanks(std::string& text) {
  if (text.empty() || text[0] != ' ') return;
  std::size_t blanks = text.find_first_not_of(' ');
  text.erase(0, blanks == std::string::npos ? text.size() : blanks);
}

}  // namespace zef
