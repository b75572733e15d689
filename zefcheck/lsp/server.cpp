/*
 * Runs the language server: it turns each message body into zero or more reply texts and keeps the
 * open documents between them. `run_language_server` reads a message, passes it to
 * `Server::handle` and writes out what comes back. `handle` sends messages with an id to
 * `request`, which yields one result or error, and the others to `notification`, which may yield
 * published diagnostics. Both share the document map, the warning options and the flags for
 * initialize, shutdown and exit, so the order of messages decides what is accepted.
 */
#include "zefcheck/lsp/server.h"

#include "zefcheck/lsp/features.h"
#include "zefcheck/lsp/message_stream.h"
#include "zefcheck/warnings.h"

#ifndef ZEFCHECK_VERSION
// Stands in serverInfo when the build defines no version.
#define ZEFCHECK_VERSION "unknown"
#endif

namespace zefcheck::lsp {

namespace {

// The protocol's error codes.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kServerNotInitialized = -32002;
constexpr int kRequestFailed = -32803;

// The protocol's TextDocumentSyncKind for full text: the client sends the whole script with every
// change.
constexpr int kFullSync = 1;

// Carries the error code to `handle`, which makes the reply; thrown while handling a notification,
// it is dropped there.
class ProtocolError : public std::runtime_error {
 public:
  ProtocolError(int code, const std::string& message) : std::runtime_error(message), code(code) {}
  int code;
};

// Text from a script may hold bytes that are no UTF-8 (a message quoting
// part of a line): they are sent as U+FFFD rather than refused.
std::string text_of(const json& message) {
  return message.dump(-1, ' ', false, json::error_handler_t::replace);
}

json error_reply(const json& id, int code, const std::string& message) {
  return json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}

// Throws a JSON exception if the URI is missing or no string. The result refers into `params`, so
// it must not outlive them.
const std::string& uri_of(const json& params) {
  return params.at("textDocument").at("uri").get_ref<const std::string&>();
}

}  // namespace

// Starts from default options and applies the switches in order. Those that are not recognised go
// to `unknown`, or are ignored if it is null.
WarningOptions warning_options(const std::vector<std::string>& switches,
                               std::vector<std::string>* unknown) {
  WarningOptions options;
  for (const std::string& arg : switches) {
    if (!read_warning_option(arg, options) && unknown != nullptr) unknown->push_back(arg);
  }
  return options;
}

std::vector<std::string> Server::handle(std::string_view body) {
  // With exceptions turned off, a broken text gives a discarded value, which is tested below.
  json message = json::parse(body, nullptr, false);
  std::vector<json> out;
  if (message.is_discarded()) {
    out.push_back(error_reply(nullptr, kParseError, "the message is no JSON text"));
  } else if (!message.is_object() || !message.contains("method") ||
             !message["method"].is_string()) {
    // A reply to a request of ours (the server sends none) or no message.
    if (!message.is_object() || (!message.contains("result") && !message.contains("error"))) {
      // The id is echoed if there is one. An array or a bare number has none, so the reply carries
      // null.
      out.push_back(
          error_reply(message.is_object() && message.contains("id") ? message["id"] : json(),
                      kInvalidRequest, "a message needs a method"));
    }
  } else {
    const std::string& method = message["method"].get_ref<const std::string&>();
    json params = message.value("params", json::object());
    // The id alone tells a request from a notification: the first must be answered, the second
    // must not.
    if (!message.contains("id")) {
      try {
        notification(method, params, out);
      } catch (const std::exception&) {
        // A notification has no answer, not even an error.
      }
    } else {
      json id = message["id"];
      try {
        json result = request(method, params);
        out.push_back(json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
      } catch (const ProtocolError& error) {
        out.push_back(error_reply(id, error.code, error.what()));
      } catch (const RequestRefused& error) {
        // The arguments were sound but the action is refused, so the editor gets the reason as a
        // message to show.
        out.push_back(error_reply(id, kRequestFailed, error.what()));
      } catch (const json::exception& error) {
        // A missing or mistyped field, such as no `position`, surfaces as a JSON exception from
        // deep inside a feature and is answered here.
        out.push_back(error_reply(id, kInvalidParams, error.what()));
      } catch (const std::out_of_range& error) {
        out.push_back(error_reply(id, kInvalidParams, error.what()));
      }
    }
  }
  std::vector<std::string> texts;
  texts.reserve(out.size());
  // Replies keep the order in which they were added, which is the order the client receives them
  // in.
  for (const json& item : out) texts.push_back(text_of(item));
  return texts;
}

Server::json Server::request(const std::string& method, const json& params) {
  if (method == "initialize") {
    return initialize(params);
  }
  // These two tests guard everything below them, so a new method belongs after them.
  if (!initialized_) throw ProtocolError(kServerNotInitialized, "initialize comes first");
  if (shut_down_) throw ProtocolError(kInvalidRequest, "the server has been shut down");
  if (method == "shutdown") {
    shut_down_ = true;
    return nullptr;
  }
  if (method == "textDocument/hover") return hover(document(params), params);
  if (method == "textDocument/completion") return completion(document(params), params);
  if (method == "textDocument/definition") {
    return definition(document(params), uri_of(params), params);
  }
  if (method == "textDocument/references") {
    return references(document(params), uri_of(params), params);
  }
  if (method == "textDocument/prepareRename") return prepare_rename(document(params), params);
  if (method == "textDocument/rename") return rename(document(params), uri_of(params), params);
  if (method == "textDocument/documentSymbol") return document_symbols(document(params));
  if (method == "textDocument/codeAction") {
    return code_actions(document(params), uri_of(params), params, options_);
  }
  throw ProtocolError(kMethodNotFound, "unknown method " + method);
}

Server::json Server::initialize(const json& params) {
  initialized_ = true;
  if (params.contains("initializationOptions")) {
    std::vector<json> none;
    // Notifications sent before initialize are ignored, so at the first one no document is open
    // and there is nothing to publish; the list is thrown away.
    configure(params["initializationOptions"], none);
  }
  // These entries must match the methods that `request` and `notification` handle, since a client
  // goes by them. An empty object means that the feature exists without further options.
  json capabilities{
      {"textDocumentSync", {{"openClose", true}, {"change", kFullSync}}},
      {"hoverProvider", true},
      {"completionProvider", json::object()},
      {"definitionProvider", true},
      {"referencesProvider", true},
      {"renameProvider", {{"prepareProvider", true}}},
      {"documentSymbolProvider", true},
      {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}},
  };
  return json{{"capabilities", capabilities},
              {"serverInfo", {{"name", "ZEFCHECK"}, {"version", ZEFCHECK_VERSION}}}};
}

void Server::notification(const std::string& method, const json& params,
                          std::vector<json>& notifications) {
  // Comes before the state test below, so a client can end the server even if it never initialized
  // it or has already shut it down.
  if (method == "exit") {
    exited_ = true;
    return;
  }
  if (!initialized_ || shut_down_) return;
  if (method == "textDocument/didOpen") {
    const json& item = params.at("textDocument");
    const std::string& uri = item.at("uri").get_ref<const std::string&>();
    // The Document is built, and so checked, before the map is touched; if `text` is missing, the
    // exception leaves the map as it was. Opening a URI again replaces its document.
    documents_.insert_or_assign(
        uri, Document(item.at("text").get<std::string>(), item.value("version", std::int64_t{0})));
    publish(uri, notifications);
  } else if (method == "textDocument/didChange") {
    const std::string& uri = uri_of(params);
    const json& changes = params.at("contentChanges");
    // A change to a document that is not open is ignored, as there is no text it could belong to.
    if (documents_.count(uri) == 0 || !changes.is_array() || changes.empty()) return;
    // Full synchronisation: the last change holds the whole text.
    documents_.insert_or_assign(uri,
                                Document(changes.back().at("text").get<std::string>(),
                                         params["textDocument"].value("version", std::int64_t{0})));
    publish(uri, notifications);
  } else if (method == "textDocument/didClose") {
    const std::string& uri = uri_of(params);
    if (documents_.erase(uri) != 0) {
      // An empty list clears the marks the editor still shows for the closed document.
      notifications.push_back(json{{"jsonrpc", "2.0"},
                                   {"method", "textDocument/publishDiagnostics"},
                                   {"params", {{"uri", uri}, {"diagnostics", json::array()}}}});
    }
  } else if (method == "workspace/didChangeConfiguration") {
    configure(params.value("settings", json::object()), notifications);
  }
}

void Server::configure(const json& settings, std::vector<json>& notifications) {
  // Settings without a `zefcheck` object leave the current options as they are.
  if (!settings.is_object() || !settings.contains("zefcheck")) return;
  const json& ours = settings["zefcheck"];
  if (!ours.is_object()) return;
  std::vector<std::string> switches;
  // A missing `warnings` entry counts as an empty list, and items that are not strings are
  // skipped.
  for (const json& item : ours.value("warnings", json::array())) {
    if (item.is_string()) switches.push_back(item.get<std::string>());
  }
  // The options are replaced, not merged: a switch absent from the new list no longer holds.
  options_ = lsp::warning_options(switches);
  // The scripts are not checked again. Each Document keeps its full report, and the options only
  // filter it on publishing.
  for (const auto& [uri, document] : documents_) publish(uri, notifications);
}

void Server::publish(const std::string& uri, std::vector<json>& notifications) const {
  // The URI must be open, since `at` throws otherwise; the callers publish only after storing it
  // or while walking the map.
  const Document& document = documents_.at(uri);
  // The version tells the client which state of the text the findings belong to.
  notifications.push_back(json{{"jsonrpc", "2.0"},
                               {"method", "textDocument/publishDiagnostics"},
                               {"params",
                                {{"uri", uri},
                                 {"version", document.version()},
                                 {"diagnostics", diagnostics(document, uri, options_)}}}});
}

// The reference points into the map and holds only until that document is replaced or closed.
const Document& Server::document(const json& params) const {
  auto found = documents_.find(uri_of(params));
  if (found == documents_.end()) {
    throw ProtocolError(kInvalidParams, "the document is not open");
  }
  return found->second;
}

int run_language_server(std::istream& in, std::ostream& out, const WarningOptions& options) {
  Server server(options);
  MessageReader reader(in);
  while (!server.exited()) {
    ReadResult message = reader.read();
    // The input ended without an exit notification, which counts as a failure.
    if (message.status == ReadStatus::kEnd) return 1;
    // A message with a bad header or too long a body gets no reply, as its id was never read.
    if (message.status != ReadStatus::kMessage) continue;
    for (const std::string& reply : server.handle(message.body)) write_message(out, reply);
  }
  return server.exit_status();
}

}  // namespace zefcheck::lsp
