// ZEFCHECK --lsp: a language server (Language Server Protocol 3.17) on the
// checker's core. The server holds the open scripts; it takes one message
// at a time and returns what to send back, so it runs and is tested without
// any stream. run_language_server() is the loop over standard input and
// output that ZEFCHECK --lsp runs.
//
// Scripts are synchronised whole (each change sends the full text). Every
// open and change publishes the checker's findings; hover, definition,
// references, rename, document symbols, completion and code actions answer
// on the text as last sent, saved or not. Warning switches come from the
// settings "zefcheck.warnings" (["-Wno-unused-label", "-Werror"]), given as
// initializationOptions or by workspace/didChangeConfiguration.
//
// No input ends the server but "exit" or the end of its input: malformed
// JSON, an unknown method, bad parameters, a position outside the text are
// answered with the protocol's errors (or ignored, for a notification).
#pragma once

#include <istream>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "zefcheck/diagnostic_writer.h"
#include "zefcheck/lsp/document.h"

namespace zefcheck::lsp {

class Server {
 public:
  // `options`: the warning switches of the command line, until settings
  // replace them.
  explicit Server(WarningOptions options = {}) : options_(std::move(options)) {}

  // The messages (JSON texts) to send for one message received.
  std::vector<std::string> handle(std::string_view body);

  // After "exit": the exit status the protocol asks for (0 after a
  // shutdown request, 1 without).
  bool exited() const { return exited_; }
  int exit_status() const { return shut_down_ ? 0 : 1; }

  const WarningOptions& options() const { return options_; }

 private:
  using json = nlohmann::json;

  json request(const std::string& method, const json& params);
  void notification(const std::string& method, const json& params,
                    std::vector<json>& notifications);
  json initialize(const json& params);
  void configure(const json& settings, std::vector<json>& notifications);
  void publish(const std::string& uri, std::vector<json>& notifications) const;
  const Document& document(const json& params) const;

  std::map<std::string, Document, std::less<>> documents_;
  WarningOptions options_;
  bool initialized_ = false;
  bool shut_down_ = false;
  bool exited_ = false;
};

// The warning switches given as settings or on the command line
// (-Wno-NAME, -WNAME, -Werror, -Wno-error); `unknown` receives any other.
WarningOptions warning_options(const std::vector<std::string>& switches,
                               std::vector<std::string>* unknown = nullptr);

// Serves `in` and `out` until "exit" or the end of the input; returns the
// exit status.
int run_language_server(std::istream& in, std::ostream& out, const WarningOptions& options = {});

}  // namespace zefcheck::lsp
