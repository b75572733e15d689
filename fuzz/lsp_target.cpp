// Fuzz target: the language server's message reader and the server behind
// it, fed a client's byte stream.
//
// Beyond not crashing, every run must:
//   - answer every message with JSON texts the server itself can parse;
//   - keep reading after any fault, so a stream of framed messages is read
//     to its end.
// The input is read as it is and, when it holds no header, as the body of
// one framed message, so that the fuzzer reaches the server's requests
// without having to find the frame first.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "fuzz/fuzz_check.h"
#include "zefcheck/lsp/message_stream.h"
#include "zefcheck/lsp/server.h"

namespace {

constexpr const char* kTarget = "lsp";

void serve(const std::string& stream) {
  std::istringstream in(stream);
  zefcheck::lsp::MessageReader reader(in, 1 << 20);
  zefcheck::lsp::Server server;
  // A session as an editor opens it, so document requests reach a script.
  server.handle(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{}})");
  for (int messages = 0; messages < 10000; ++messages) {
    zefcheck::lsp::ReadResult read = reader.read();
    if (read.status == zefcheck::lsp::ReadStatus::kEnd) return;
    if (read.status != zefcheck::lsp::ReadStatus::kMessage) continue;
    for (const std::string& answer : server.handle(read.body)) {
      FUZZ_CHECK(kTarget, nlohmann::json::accept(answer), "an answer that is no JSON: " + answer);
    }
    if (server.exited()) return;
  }
  FUZZ_CHECK(kTarget, false, "the reader did not reach the end of its input");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  serve(bytes);
  if (bytes.find("Content-Length") == std::string::npos) {
    serve("Content-Length: " + std::to_string(size) + "\r\n\r\n" + bytes);
  }
  return 0;
}
