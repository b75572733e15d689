// The language server's answers about one open script. Each takes the
// request's parameters and returns the result the protocol defines (null
// where there is nothing to show); a request the server refuses throws
// RequestRefused.
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "zefcheck/diagnostic_writer.h"
#include "zefcheck/lsp/document.h"

namespace zefcheck::lsp {

using nlohmann::json;

// A request that is well-formed but cannot be done (a rename of a built-in
// variable): answered with an error that the editor shows.
class RequestRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

json to_json(const Position& position);
json to_json(const Range& range);
Position position_from(const json& position);

// The checker's findings as the protocol's diagnostics, with the warnings
// that `options` turn off left out and notes as related information.
json diagnostics(const Document& document, const std::string& uri, const WarningOptions& options);

// The same, each beside the finding it comes from.
struct Published {
  const Diagnostic* finding;
  json diagnostic;
};
std::vector<Published> published(const Document& document, const std::string& uri,
                                 const WarningOptions& options);

json hover(const Document& document, const json& params);
json completion(const Document& document, const json& params);
json definition(const Document& document, const std::string& uri, const json& params);
json references(const Document& document, const std::string& uri, const json& params);
json prepare_rename(const Document& document, const json& params);
json rename(const Document& document, const std::string& uri, const json& params);
json document_symbols(const Document& document);
json code_actions(const Document& document, const std::string& uri, const json& params,
                  const WarningOptions& options);

}  // namespace zefcheck::lsp
