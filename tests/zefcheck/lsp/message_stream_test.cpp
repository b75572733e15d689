// The wire format: framed messages in, whatever a client or a fault sends.
#include "zefcheck/lsp/message_stream.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using zefcheck::lsp::MessageReader;
using zefcheck::lsp::ReadResult;
using zefcheck::lsp::ReadStatus;

// Each read of `input` as "M:body", "bad", "long" until the end.
std::vector<std::string> reads(const std::string& input, std::size_t max_body = 100) {
  std::istringstream in(input);
  MessageReader reader(in, max_body);
  std::vector<std::string> seen;
  // Twenty reads are more than any input here needs. A reader that never reported kEnd would
  // otherwise hang the test; this way the list ends in "never ends" and the comparison fails.
  for (int guard = 0; guard < 20; ++guard) {
    ReadResult result = reader.read();
    switch (result.status) {
      case ReadStatus::kMessage:
        seen.push_back("M:" + result.body);
        break;
      case ReadStatus::kBadHeader:
        seen.push_back("bad");
        break;
      case ReadStatus::kTooLong:
        seen.push_back("long");
        break;
      // The end adds no entry, so a message cut short in its header or body gives the same empty
      // list as no input.
      case ReadStatus::kEnd:
        return seen;
    }
  }
  seen.push_back("never ends");
  return seen;
}

using Reads = std::vector<std::string>;

TEST(MessageReader, FramesAndFaults) {
  struct Case {
    const char* what;
    std::string input;
    Reads expected;
  };
  // After a bad header, reading goes on behind its blank line: the Content-Length that follows
  // garbage is dropped with it, and the next header counts. A body of 101 bytes is over the limit
  // of 100 and is skipped, but the twenty-digit length does not fit 64 bits and is a bad header
  // instead.
  const Case cases[] = {
      {"two messages",
       "Content-Length: 2\r\n\r\n{}Content-Length: 3\r\n\r\n[1]",
       {"M:{}", "M:[1]"}},
      {"other fields, any case, LF alone, blanks",
       "content-length:  2 \nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n{}",
       {"M:{}"}},
      {"stray line ends before a header", "\r\n\r\nContent-Length: 1\r\n\r\n1", {"M:1"}},
      {"no length, then a good one",
       "Content-Type: x\r\n\r\nContent-Length: 1\r\n\r\n1",
       {"bad", "M:1"}},
      {"a length that is no number",
       "Content-Length: 1x\r\n\r\nContent-Length: 1\r\n\r\n2",
       {"bad", "M:2"}},
      {"a negative length", "Content-Length: -5\r\n\r\n", {"bad"}},
      {"a line without a colon",
       "garbage\r\nContent-Length: 1\r\n\r\nContent-Length: 1\r\n\r\n1",
       {"bad", "M:1"}},
      {"a body over the limit is skipped whole",
       "Content-Length: 101\r\n\r\n" + std::string(101, 'x') + "Content-Length: 1\r\n\r\n1",
       {"long", "M:1"}},
      {"a length past any memory", "Content-Length: 99999999999999999999\r\n\r\n", {"bad"}},
      {"a body cut short", "Content-Length: 10\r\n\r\n{}", {}},
      {"a header cut short", "Content-Length: 2", {}},
      {"nothing", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(reads(c.input), c.expected) << c.what;
}

TEST(MessageReader, ALongHeaderLineIsCutNotStored) {
  // The filler is 1,048,576 letters, far beyond the 100 that limit a body; the length on the
  // following line must still be read.
  std::string input = "X-Filler: " + std::string(1 << 20, 'a') + "\r\nContent-Length: 1\r\n\r\n7";
  EXPECT_EQ(reads(input), Reads{"M:7"});
}

TEST(MessageWriter, HeaderCountsBytes) {
  std::ostringstream out;
  zefcheck::lsp::write_message(out, "{\"a\":\"\xC3\xA9\"}");
  // Ten bytes for nine characters, as é takes two.
  EXPECT_EQ(out.str(), "Content-Length: 10\r\n\r\n{\"a\":\"\xC3\xA9\"}");
}

}  // namespace
