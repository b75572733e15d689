#include "compiler/source_reader.h"

#include <array>

#include "common/fatal_error.h"

namespace zef {

namespace {

constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kEndOfFileMark = 26;  // Ctrl-Z
constexpr unsigned char kDoubleQuote = '"';

// What each byte is stored as, outside and inside double quotes: 0 means the
// byte is dropped, kSpecial that it has a meaning of its own (line feed, CR,
// Ctrl-Z, the quote). Neither can be a stored character: outside quotes a
// control character becomes a blank, inside quotes it is dropped.
constexpr unsigned char kDropped = 0;
constexpr unsigned char kSpecial = 1;

struct CharacterTables {
  std::array<unsigned char, 256> outside{};
  std::array<unsigned char, 256> inside{};
};

constexpr CharacterTables make_character_tables() {
  CharacterTables tables;
  for (int c = 0; c < 256; ++c) {
    int outside = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
    if (outside < 32) outside = ' ';
    tables.outside[c] = static_cast<unsigned char>(outside);
    tables.inside[c] = static_cast<unsigned char>(c < 32 ? kDropped : c);
  }
  for (unsigned char c : {kLineFeed, kCarriageReturn, kEndOfFileMark, kDoubleQuote}) {
    tables.outside[c] = kSpecial;
    tables.inside[c] = kSpecial;
  }
  return tables;
}

constexpr CharacterTables kCharacters = make_character_tables();

}  // namespace

// The script is scanned a buffer at a time. The echo is every byte as
// delivered in text mode: the raw bytes but for the CR of each CR LF pair,
// up to a Ctrl-Z, which ends the input unechoed.
bool SourceReader::read_script_line(std::string& line) {
  std::array<char, kMaxLineLength> stored;
  std::size_t stored_count = 0;
  bool too_long = false;
  auto store = [&](unsigned char c) {
    if (c == kDropped) return;
    if (stored_count == kMaxLineLength) {
      too_long = true;  // keep reading: the whole line is echoed first
      return;
    }
    stored[stored_count++] = static_cast<char>(c);
  };
  // A CR stands for itself when no line feed follows it.
  auto store_carriage_return = [&](bool in_quotes) { store(in_quotes ? kDropped : ' '); };

  bool echoed = false;  // anything of this line
  bool in_quotes = false;
  bool line_feed = false;
  std::size_t look_ahead = 1;
  while (!ended_ && !line_feed) {
    std::string_view chunk = script_.buffered(look_ahead);
    look_ahead = 1;
    if (chunk.empty()) {
      ended_ = true;
      break;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(chunk.data());
    const std::size_t size = chunk.size();
    const unsigned char* table = kCharacters.outside.data();
    if (in_quotes) table = kCharacters.inside.data();
    std::size_t i = 0;
    std::size_t echo_start = 0;
    for (; i < size; ++i) {
      // The common case in a loop of its own, on a count kept in a register.
      std::size_t count = stored_count;
      unsigned char c = 0;
      unsigned char stored_as = kSpecial;
      for (; i < size; ++i) {
        c = bytes[i];
        stored_as = table[c];
        if (stored_as <= kSpecial || count == kMaxLineLength) break;
        stored[count++] = static_cast<char>(stored_as);
      }
      stored_count = count;
      if (i == size) break;
      if (stored_as > kSpecial) {
        too_long = true;  // keep reading: the whole line is echoed first
        continue;
      }
      if (stored_as == kDropped) continue;
      if (c == kLineFeed) {
        ++i;
        line_feed = true;
        break;
      }
      if (c == kEndOfFileMark) {
        ended_ = true;
        break;
      }
      if (c == kDoubleQuote) {
        in_quotes = !in_quotes;
        table = in_quotes ? kCharacters.inside.data() : kCharacters.outside.data();
        store(kDoubleQuote);
        continue;
      }
      if (i + 1 == size && !script_.failed()) {
        look_ahead = 2;  // a CR as the last byte read ahead: read on first
        break;
      }
      if (i + 1 < size && bytes[i + 1] == kLineFeed) {
        // CR LF reads as LF: the CR is neither echoed nor stored.
        echo_.append(chunk.data() + echo_start, i - echo_start);
        echo_start = i + 1;
        continue;
      }
      store_carriage_return(in_quotes);
    }
    echo_.append(chunk.data() + echo_start, i - echo_start);
    echoed = echoed || i != echo_start;
    script_.consume(i);
    if (look_ahead == 2 && script_.buffered(2).size() < 2) {
      // The CR is the input's last byte.
      store_carriage_return(in_quotes);
      echo_.push_back(static_cast<char>(kCarriageReturn));
      echoed = true;
      script_.consume(1);
      look_ahead = 1;
    }
    // A long line is echoed as it is read, never gathered whole: memory
    // stays the same whatever the line's length.
    if (echo_.size() >= kEchoBatch) flush_echo();
  }
  line.assign(stored.data(), stored_count);
  // The echo of a last line is closed by a line feed of its own.
  if (!line_feed && echoed) echo_.push_back('\n');
  if (echo_.size() >= kEchoBatch) flush_echo();
  // A failed read ends the input; what was read of the line is echoed first.
  if (script_.failed() || too_long) flush_echo();
  if (script_.failed()) common::fatal_error("Cannot read input file!");
  if (too_long) common::fatal_error("Line too long");
  trim_leading_blanks(line);
  return line_feed;
}

void SourceReader::flush_echo() {
  console_.write(echo_.data(), static_cast<std::streamsize>(echo_.size()));
  echo_.clear();
}

void trim_leading_blanks(std::string& text) {
  if (text.empty() || text[0] != ' ') return;
  std::size_t blanks = text.find_first_not_of(' ');
  text.erase(0, blanks == std::string::npos ? text.size() : blanks);
}

}  // namespace zef
