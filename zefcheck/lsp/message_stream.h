// The language server's wire format: each message is a JSON text after a
// header of "Name: value" lines ended by CR LF, and a blank line. Only
// Content-Length matters; other header fields are skipped.
//
//   Content-Length: 52\r\n
//   \r\n
//   {"jsonrpc":"2.0","id":1,"method":"shutdown"}
#pragma once

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

namespace zefcheck::lsp {

enum class ReadStatus {
  kMessage,    // `body` holds the message's bytes
  kEnd,        // the input has ended
  kBadHeader,  // a header without a usable Content-Length: skipped
  kTooLong,    // a body longer than the reader takes: skipped
};

struct ReadResult {
  ReadStatus status = ReadStatus::kEnd;
  std::string body;
};

class MessageReader {
 public:
  // Bodies longer than `max_body` bytes are skipped without being stored, so
  // a client (or a fault) cannot make the server hold any amount of memory.
  static constexpr std::size_t kDefaultMaxBody = 64 * 1024 * 1024;
  explicit MessageReader(std::istream& in, std::size_t max_body = kDefaultMaxBody)
      : in_(in), max_body_(max_body) {}

  // The next message. After kBadHeader or kTooLong the reader stands at the
  // next header, so reading goes on.
  ReadResult read();

 private:
  // One header line without its line end; false at the end of the input.
  bool read_header_line(std::string& line);

  std::istream& in_;
  std::size_t max_body_;
};

// Writes `body` with its header and flushes, so the client sees it at once.
void write_message(std::ostream& out, std::string_view body);

}  // namespace zefcheck::lsp
