// The server's life and its answers to what it cannot do: every fault gets
// the protocol's error (or, for a notification, nothing), and the server
// goes on answering.
#include "zefcheck/lsp/server.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/zefcheck/lsp/lsp_client.h"
#include "zefcheck/lsp/message_stream.h"

namespace {

using lsp_test::Client;
using lsp_test::json;

// Picks the error code out of what Client::request returned. The contains() check must come first,
// because operator[] on a const json needs the key to exist. An answer without a code becomes the
// string "no error", so a comparison with a number fails the test and prints that text.
json error_code(const json& answer) {
  return answer.is_object() && answer.contains("code") ? answer["code"] : json("no error");
}

// The document is parsed into a non-const json, so indexing an absent member yields null and a
// failed expectation instead of undefined behaviour. In the protocol, a change value of 1 means
// the client sends the full text at every edit.
TEST(Server, StartsWithItsCapabilities) {
  zefcheck::lsp::Server server;
  std::vector<std::string> answers =
      server.handle(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})");
  ASSERT_EQ(answers.size(), 1u);
  json capabilities = json::parse(answers[0])["result"]["capabilities"];
  EXPECT_EQ(capabilities["textDocumentSync"]["change"], 1);
  for (const char* provider :
       {"hoverProvider", "definitionProvider", "referencesProvider", "documentSymbolProvider",
        "completionProvider", "renameProvider", "codeActionProvider"}) {
    // Only the presence of the key is tested, since the protocol lets a provider be a boolean or
    // an options object.
    EXPECT_TRUE(capabilities.contains(provider)) << provider;
  }
}

TEST(Server, FaultsAreAnsweredAndTheServerGoesOn) {
  Client client;
  // One client serves the whole table, so damage done by one fault shows up in a later case or in
  // the definition request after the loop.
  client.open("GOTO END\nEND:\n");
  struct Case {
    const char* what;
    std::string message;
    int code;  // 0: no answer at all
  };
  // The codes are those of JSON-RPC: -32700 for text that does not parse, -32600 for JSON that is
  // no valid request, -32601 for an unknown method and -32602 for unusable parameters. Messages
  // without a method or without an id expect what their kind allows: id 5 alone is a faulty
  // request, while a result with id 9 is a reply and gets silence. The binary case passes its
  // length of 3, as the string would otherwise end at its zero byte.
  const Case cases[] = {
      {"malformed JSON", "{\"jsonrpc\":\"2.0\",\"id\":", -32700},
      {"binary bytes", std::string("\xFF\x00\x01", 3), -32700},
      {"no object", "[1,2]", -32600},
      {"no method", R"({"jsonrpc":"2.0","id":5})", -32600},
      {"unknown request", R"({"jsonrpc":"2.0","id":5,"method":"textDocument/formatting"})", -32601},
      {"unknown notification", R"({"jsonrpc":"2.0","method":"$/cancelRequest","params":{}})", 0},
      {"a notification with bad parameters",
       R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":7})", 0},
      {"a reply to nothing", R"({"jsonrpc":"2.0","id":9,"result":null})", 0},
      {"parameters of the wrong type",
       R"({"jsonrpc":"2.0","id":5,"method":"textDocument/hover","params":{"textDocument":{"uri":"file:///test.zef"},"position":{"line":"one","character":0}}})",
       -32602},
      {"no parameters", R"({"jsonrpc":"2.0","id":5,"method":"textDocument/definition"})", -32602},
      {"a script not open",
       R"({"jsonrpc":"2.0","id":5,"method":"textDocument/hover","params":{"textDocument":{"uri":"file:///other.zef"},"position":{"line":0,"character":0}}})",
       -32602},
  };
  for (const Case& c : cases) {
    std::vector<std::string> answers = client.server().handle(c.message);
    if (c.code == 0) {
      EXPECT_TRUE(answers.empty()) << c.what;
      continue;
    }
    // Fatal, because the next line reads answers[0].
    ASSERT_EQ(answers.size(), 1u) << c.what;
    EXPECT_EQ(json::parse(answers[0])["error"]["code"], c.code) << c.what << ": " << answers[0];
  }
  // Still serving the script opened before.
  EXPECT_EQ(client.request("textDocument/definition", Client::at(0, 6))[0]["range"]["start"],
            (json{{"line", 1}, {"character", 0}}));
}

TEST(Server, PlacesOutsideTheTextFindNothing) {
  Client client;
  client.open("GOTO END\nEND:\n");
  // The positions lie past the end of a line, past the last line, and at the largest 32-bit
  // unsigned value, where adding one in 32 bits would wrap to 0 and could land back inside the
  // text.
  for (json position :
       {json{{"line", 0}, {"character", 4000}}, json{{"line", 99}, {"character", 0}},
        json{{"line", 4294967295u}, {"character", 4294967295u}}}) {
    json params{{"textDocument", {{"uri", "file:///test.zef"}}}, {"position", position}};
    EXPECT_TRUE(client.request("textDocument/hover", params).is_null()) << position;
    EXPECT_TRUE(client.request("textDocument/definition", params).is_null()) << position;
    EXPECT_TRUE(client.request("textDocument/completion", params).is_array()) << position;
  }
}

TEST(Server, ABinaryOrHugeScriptIsCheckedLikeAnyOther) {
  Client client;
  std::string binary;
  // 37 is odd, so the products modulo 128 run through all 128 ASCII values, zero and newline
  // included, before they repeat: 0, 37, 74, 111, 20 and so on. The mask keeps bytes below 0x80,
  // which leaves the text valid UTF-8 that a JSON string can carry.
  for (int i = 0; i < 256 * 64; ++i) binary += static_cast<char>((i * 37) & 0x7F);
  json found = client.open(binary);
  ASSERT_TRUE(found.is_array());
  EXPECT_FALSE(found.empty());
  std::string huge;
  std::uint32_t lines = 0;
  for (; huge.size() < 4 * 1024 * 1024; ++lines) huge += "\t; a comment line of a big script\n";
  huge += "\tPRINT \"A\"\n";
  EXPECT_EQ(client.open(huge), json::array());
  // Character 0 is the tab and 1 the P, so 2 falls inside the word PRINT. The bold heading is 2 +
  // 5 + 2 = 9 characters long.
  EXPECT_EQ(client.request("textDocument/hover", Client::at(lines, 2))["contents"]["value"]
                .get<std::string>()
                .substr(0, 9),
            "**PRINT**");
}

TEST(Server, LifeCycle) {
  // A bare Server, because this step needs one that has not yet received initialize.
  zefcheck::lsp::Server server;
  // Before initialize: requests are refused, notifications ignored.
  std::vector<std::string> early =
      server.handle(R"({"jsonrpc":"2.0","id":1,"method":"textDocument/hover","params":{}})");
  ASSERT_EQ(early.size(), 1u);
  EXPECT_EQ(json::parse(early[0])["error"]["code"], -32002);
  Client client;
  EXPECT_TRUE(client.request("shutdown", nullptr).is_null());
  // Shutdown leaves the server running but refusing requests; it is the later exit notification
  // that makes exited() true, with status 0 because shutdown came first.
  EXPECT_EQ(error_code(client.request("textDocument/hover", Client::at(0, 0))), -32600);
  EXPECT_FALSE(client.server().exited());
  client.notify("exit", nullptr);
  EXPECT_TRUE(client.server().exited());
  EXPECT_EQ(client.server().exit_status(), 0);

  Client abrupt;  // exit without shutdown: status 1
  abrupt.notify("exit", nullptr);
  EXPECT_EQ(abrupt.server().exit_status(), 1);
}

TEST(Server, RunsOverStreams) {
  std::string input;
  for (
      const char* body :
      {R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})",
       R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///a.zef","version":3,"text":"WAIT 25\n"}}})",
       "not json", R"({"jsonrpc":"2.0","id":2,"method":"shutdown"})",
       R"({"jsonrpc":"2.0","method":"exit"})", R"({"jsonrpc":"2.0","id":3,"method":"shutdown"})"}) {
    // The length counts the bytes of the body alone. "not json" gives 8, so the reader can skip
    // exactly that much and find the next header even though the body does not parse.
    input += "Content-Length: " + std::to_string(std::string_view(body).size()) + "\r\n\r\n" + body;
  }
  std::istringstream in(input);
  std::ostringstream out;
  // Status 0 depends on shutdown preceding exit in the input. The request with id 3 follows exit
  // and must stay unanswered.
  EXPECT_EQ(zefcheck::lsp::run_language_server(in, out), 0);
  std::istringstream back(out.str());
  zefcheck::lsp::MessageReader reader(back);
  std::vector<json> answers;
  for (auto read = reader.read(); read.status == zefcheck::lsp::ReadStatus::kMessage;
       read = reader.read()) {
    answers.push_back(json::parse(read.body));
  }
  // initialize, the diagnostics, the parse error, shutdown; nothing after exit.
  ASSERT_EQ(answers.size(), 4u) << out.str();
  EXPECT_EQ(answers[1]["params"]["version"], 3);
  EXPECT_EQ(answers[1]["params"]["diagnostics"][0]["code"], "parentheses");
  EXPECT_EQ(answers[2]["error"]["code"], -32700);
  EXPECT_EQ(answers[3]["id"], 2);

  std::istringstream cut("Content-Length: 2\r\n\r\n{}");  // the input ends without exit
  // Here out still holds the first run's answers, so only the returned status is checked.
  EXPECT_EQ(zefcheck::lsp::run_language_server(cut, out), 1);
}

}  // namespace
