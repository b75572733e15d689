// A client for the language server's tests: sends messages to a Server in
// memory and reads its answers back as JSON.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "zefcheck/lsp/server.h"

namespace lsp_test {

using nlohmann::json;

class Client {
 public:
  // Starts the server: initialize (with `options` as its
  // initializationOptions, unless null) and initialized.
  explicit Client(const json& options = nullptr) {
    json params = json::object();
    if (!options.is_null()) params["initializationOptions"] = options;
    request("initialize", params);
    notify("initialized", json::object());
  }

  std::vector<json> send(const json& message) {
    std::vector<json> answers;
    for (const std::string& text : server_.handle(message.dump())) {
      answers.push_back(json::parse(text));
    }
    return answers;
  }

  // A request's answer: its result, or its error object.
  json request(const std::string& method, const json& params) {
    json message{{"jsonrpc", "2.0"}, {"id", ++id_}, {"method", method}, {"params", params}};
    for (const json& answer : send(message)) {
      if (answer.contains("id") && answer["id"] == id_) {
        return answer.contains("error") ? answer["error"] : answer["result"];
      }
    }
    return "no answer";
  }

  std::vector<json> notify(const std::string& method, const json& params) {
    return send(json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
  }

  // Opens (or replaces) the script and returns the diagnostics published.
  json open(const std::string& text, const std::string& uri = "file:///test.zef") {
    return published(notify(
        "textDocument/didOpen",
        {{"textDocument", {{"uri", uri}, {"languageId", "zef"}, {"version", 1}, {"text", text}}}}));
  }

  // The diagnostics of the last publishDiagnostics among `messages`.
  static json published(const std::vector<json>& messages) {
    json found = "nothing published";
    for (const json& message : messages) {
      if (message.value("method", "") == "textDocument/publishDiagnostics") {
        found = message["params"]["diagnostics"];
      }
    }
    return found;
  }

  // The parameters of a request about a place of the open script.
  static json at(std::uint32_t line, std::uint32_t character,
                 const std::string& uri = "file:///test.zef") {
    return {{"textDocument", {{"uri", uri}}},
            {"position", {{"line", line}, {"character", character}}}};
  }

  zefcheck::lsp::Server& server() { return server_; }

 private:
  zefcheck::lsp::Server server_;
  int id_ = 0;
};

}  // namespace lsp_test
