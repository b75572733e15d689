#include "compiler/source_reader.h"

#include "common/fatal_error.h"

namespace zef {

namespace {
constexpr int kLineFeed = 10;
constexpr int kCarriageReturn = 13;
constexpr int kEndOfFileMark = 26;  // Ctrl-Z
constexpr int kDoubleQuote = '"';
}  // namespace

// One character of the script in text mode: CR LF reads as LF, Ctrl-Z and
// everything after it read as the end of the input.
int SourceReader::next_char() {
  if (ended_) return -1;
  int c = script_.get();
  if (c == kCarriageReturn && script_.peek() == kLineFeed) c = script_.get();
  if (c < 0 || c == kEndOfFileMark) {
    ended_ = true;
    return -1;
  }
  return c;
}

bool SourceReader::read_script_line(std::string& line) {
  // Characters are gathered in arrays and handed to the strings in bulk,
  // since a string's push_back is a call of its own for every character.
  char stored[kMaxLineLength];
  std::size_t stored_count = 0;
  char echoed[256];
  std::size_t echoed_count = 0;
  echo_.clear();
  bool in_quotes = false;
  bool too_long = false;
  bool line_feed = false;
  for (;;) {
    int c = next_char();
    if (c < 0) break;
    if (echoed_count == sizeof echoed) {
      echo_.append(echoed, echoed_count);
      echoed_count = 0;
    }
    echoed[echoed_count++] = static_cast<char>(c);
    if (c == kLineFeed) {
      line_feed = true;
      break;
    }
    if (c == kDoubleQuote) {
      in_quotes = !in_quotes;
    } else if (in_quotes) {
      if (c < 32) continue;
    } else {
      if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
      if (c < 32) c = ' ';
    }
    if (stored_count == kMaxLineLength) {
      too_long = true;  // keep reading: the whole line is echoed first
      continue;
    }
    stored[stored_count++] = static_cast<char>(c);
  }
  echo_.append(echoed, echoed_count);
  line.assign(stored, stored_count);
  console_.write(echo_.data(), static_cast<std::streamsize>(echo_.size()));
  if (!line_feed && !echo_.empty()) console_.put('\n');
  // A failed read ends the input; what was read of the line is echoed first.
  if (script_.failed()) common::fatal_error("Cannot read input file!");
  if (too_long) common::fatal_error("Line too long");
  trim_leading_blanks(line);
  return line_feed;
}

void trim_leading_blanks(std::string& text) {
  std::size_t blanks = text.find_first_not_of(' ');
  text.erase(0, blanks == std::string::npos ? text.size() : blanks);
}

}  // namespace zef
