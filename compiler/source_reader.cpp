#include "compiler/source_reader.h"

#include <algorithm>
#include <cstring>

#include "compiler/compile_error.h"

namespace zef {

namespace {

constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kEndOfFileMark = 26;  // Ctrl-Z

constexpr const char* kLineTooLong = "Line too long";

}  // namespace

void SourceReader::deliver(std::string_view bytes, ScriptLine& line) {
  if (bytes.empty()) return;
  if (console_ != nullptr) echo_.append(bytes);
  if (keep_raw_ && line.raw.size() < kRawLineKept) {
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
    const char* data = chunk.data();
    const std::size_t size = chunk.size();
    const auto* feed = static_cast<const char*>(std::memchr(data, kLineFeed, size));
    const std::size_t end = feed != nullptr ? static_cast<std::size_t>(feed - data) : size;
    if (const auto* mark = static_cast<const char*>(std::memchr(data, kEndOfFileMark, end))) {
      deliver(chunk.substr(0, static_cast<std::size_t>(mark - data)), line);
      script_.consume(static_cast<std::size_t>(mark - data));
      ended_ = true;
      break;
    }
    if (feed != nullptr) {
      // CR LF reads as LF: that CR is neither echoed nor stored.
      std::size_t stop = end > 0 && data[end - 1] == kCarriageReturn ? end - 1 : end;
      deliver(chunk.substr(0, stop), line);
      if (console_ != nullptr) echo_.push_back('\n');  // echoed, not part of the line
      script_.consume(end + 1);
      line_feed = true;
      break;
    }
    if (data[size - 1] != kCarriageReturn || script_.failed()) {
      deliver(chunk, line);
      script_.consume(size);
      continue;
    }
    // A CR as the last byte read ahead may be the first of a CR LF pair:
    // read on first.
    deliver(chunk.substr(0, size - 1), line);
    script_.consume(size - 1);
    if (script_.buffered(2).size() < 2) {
      // The CR is the input's last byte.
      deliver(script_.buffered(1).substr(0, 1), line);
      script_.consume(1);
    } else {
      look_ahead = 2;
    }
  }
  normaliser_.finish(line);
  line.line_feed = line_feed;
  // The echo of a last line is closed by a line feed of its own.
  if (console_ != nullptr && !line_feed && line.raw_length != 0) echo_.push_back('\n');
  if (echo_.size() >= kEchoBatch) flush_echo();
  // A failed read ends the input; what was read of the line is echoed first.
  if (script_.failed() || normaliser_.overflow_column() != 0) flush_echo();
  if (script_.failed()) throw CompileError(ErrorKind::kCannotRead, "Cannot read input file!");
  if (normaliser_.overflow_column() != 0) {
    throw CompileError(ErrorKind::kLineTooLong, kLineTooLong, {}, "",
                       normaliser_.overflow_column());
  }
  return line_feed;
}

void SourceReader::flush_echo() {
  if (console_ == nullptr) return;
  console_->write(echo_.data(), static_cast<std::streamsize>(echo_.size()));
  echo_.clear();
}

}  // namespace zef
