#include "compiler/source_reader.h"

#include <algorithm>
#include <array>

#include "compiler/compile_error.h"

namespace zef {

namespace {

constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kEndOfFileMark = 26;  // Ctrl-Z

constexpr const char* kLineTooLong = "Line too long";

// The bytes that end a line, end the input, or may be dropped (the CR of a
// CR LF pair); every other byte is delivered as it is.
constexpr std::array<bool, 256> make_line_marks() {
  std::array<bool, 256> marks{};
  marks[kLineFeed] = marks[kCarriageReturn] = marks[kEndOfFileMark] = true;
  return marks;
}
constexpr std::array<bool, 256> kLineMarks = make_line_marks();

}  // namespace

void SourceReader::deliver(std::string_view bytes, ScriptLine& line) {
  if (bytes.empty()) return;
  if (console_ != nullptr) echo_.append(bytes);
  if (line.raw.size() < kRawLineKept) {
    line.raw.append(bytes.substr(0, kRawLineKept - line.raw.size()));
  }
  normaliser_.add(bytes, line.raw_length + 1);
  line.raw_length += static_cast<std::uint32_t>(bytes.size());
  // A long line is echoed as it is read, never gathered whole: memory stays
  // the same whatever the line's length.
  if (echo_.size() >= kEchoBatch) flush_echo();
}

// The script is scanned a buffer at a time. What is delivered (and echoed) is
// every byte as text mode gives it: the raw bytes but for the CR of each
// CR LF pair, up to a Ctrl-Z, which ends the input undelivered.
bool SourceReader::read_script_line(ScriptLine& line) {
  normaliser_.start();
  line.raw.clear();
  line.raw_length = 0;
  line.number = ++line_count_;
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
    std::size_t start = 0;  // of the bytes not yet delivered
    std::size_t i = 0;
    for (;; ++i) {
      while (i < size && !kLineMarks[bytes[i]]) ++i;
      if (i == size) break;
      if (bytes[i] == kLineFeed) {
        deliver(chunk.substr(start, i - start), line);
        if (console_ != nullptr) echo_.push_back('\n');  // echoed, not part of the line
        start = ++i;
        line_feed = true;
        break;
      }
      if (bytes[i] == kEndOfFileMark) {
        deliver(chunk.substr(start, i - start), line);
        start = i;
        ended_ = true;
        break;
      }
      // A CR: dropped before a line feed, delivered anywhere else.
      if (i + 1 < size) {
        if (bytes[i + 1] == kLineFeed) {
          deliver(chunk.substr(start, i - start), line);
          start = i + 1;
        }
        continue;
      }
      if (script_.failed()) continue;
      look_ahead = 2;  // a CR as the last byte read ahead: read on first
      break;
    }
    deliver(chunk.substr(start, i - start), line);
    script_.consume(i);
    if (look_ahead == 2 && script_.buffered(2).size() < 2) {
      // The CR is the input's last byte.
      deliver(script_.buffered(1).substr(0, 1), line);
      script_.consume(1);
      look_ahead = 1;
    }
  }
  normaliser_.finish(line);
  line.line_feed = line_feed;
  // The echo of a last line is closed by a line feed of its own.
  if (console_ != nullptr && !line_feed && line.raw_length != 0) echo_.push_back('\n');
  if (echo_.size() >= kEchoBatch) flush_echo();
  // A failed read ends the input; what was read of the line is echoed first.
  if (script_.failed() || normaliser_.overflow_column() != 0) flush_echo();
  if (script_.failed()) common::fatal_error("Cannot read input file!");
  if (normaliser_.overflow_column() != 0) {
    throw CompileError(kLineTooLong, {}, "", normaliser_.overflow_column());
  }
  return line_feed;
}

void SourceReader::flush_echo() {
  if (console_ == nullptr) return;
  console_->write(echo_.data(), static_cast<std::streamsize>(echo_.size()));
  echo_.clear();
}

}  // namespace zef
