/*
 * Splits a byte stream into message bodies and writes bodies back with their header. `read` takes
 * header lines through `read_header_line` up to the blank one, then exactly as many bytes as
 * Content-Length gives, which leaves the stream at the next header.
 */
#include "zefcheck/lsp/message_stream.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

namespace zefcheck::lsp {

namespace {

// Longer header lines are cut here: no header the protocol knows is longer.
constexpr std::size_t kMaxHeaderLine = 1024;

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  // std::tolower is undefined for negative values other than EOF, hence the casts to unsigned
  // char.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

bool MessageReader::read_header_line(std::string& line) {
  line.clear();
  for (int c = in_.get(); c != std::char_traits<char>::eof(); c = in_.get()) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
    // Bytes past the limit are still consumed up to the line feed, so the next call starts on a
    // new line.
    if (line.size() < kMaxHeaderLine) line.push_back(static_cast<char>(c));
  }
  // A last line without a line feed still counts; false means that nothing was left.
  return !line.empty();
}

ReadResult MessageReader::read() {
  std::string line;
  // Blank lines before a header (a client's stray line end) are skipped.
  do {
    if (!read_header_line(line)) return {ReadStatus::kEnd, {}};
  } while (line.empty());

  bool have_length = false;
  bool bad = false;
  std::size_t length = 0;
  while (!line.empty()) {
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) {
      bad = true;
    } else if (equal_ignoring_case(trim_blanks(std::string_view(line).substr(0, colon)),
                                   "Content-Length")) {
      std::string_view value = trim_blanks(std::string_view(line).substr(colon + 1));
      auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
      // The whole value must be a number that fits: `52` passes, while `52x`, `-1` and an empty
      // value fail.
      have_length = error == std::errc() && end == value.data() + value.size();
      bad = bad || !have_length;
    }
    if (!read_header_line(line)) break;
  }
  if (!have_length || bad) return {ReadStatus::kBadHeader, {}};
  if (length > max_body_) {
    in_.ignore(static_cast<std::streamsize>(
        std::min<std::size_t>(length, std::numeric_limits<std::streamsize>::max())));
    return {ReadStatus::kTooLong, {}};
  }
  ReadResult result{ReadStatus::kMessage, std::string(length, '\0')};
  in_.read(result.body.data(), static_cast<std::streamsize>(length));
  // Fewer bytes than announced means the input ended inside the body, so the partial message is
  // dropped.
  if (static_cast<std::size_t>(in_.gcount()) != length) return {ReadStatus::kEnd, {}};
  return result;
}

void write_message(std::ostream& out, std::string_view body) {
  out << "Content-Length: " << body.size() << "\r\n\r\n" << body;
  out.flush();
}

}  // namespace zefcheck::lsp
