// Quick fixes: each finding that says "did you mean 'NAME'?" offers to put
// NAME in place of what it marks.
#include "zefcheck/lsp/features.h"

namespace zefcheck::lsp {

namespace {

constexpr std::string_view kDidYouMean = "(did you mean '";

// The name a finding suggests, or empty.
std::string suggested_name(const std::string& text) {
  std::size_t start = text.rfind(kDidYouMean);
  if (start == std::string::npos) return {};
  start += kDidYouMean.size();
  std::size_t end = text.find("'?)", start);
  return end == std::string::npos ? std::string() : text.substr(start, end - start);
}

bool overlaps(const json& a, const json& b) {
  auto before = [](const json& x, const json& y) {  // position x < position y
    return x["line"] < y["line"] || (x["line"] == y["line"] && x["character"] < y["character"]);
  };
  return !before(a["end"], b["start"]) && !before(b["end"], a["start"]);
}

}  // namespace

json code_actions(const Document& document, const std::string& uri, const json& params,
                  const WarningOptions& options) {
  json wanted = params.at("range");
  position_from(wanted.at("start"));
  position_from(wanted.at("end"));
  json actions = json::array();
  for (const json& finding : diagnostics(document, uri, options)) {
    std::string name = suggested_name(finding["message"].get<std::string>());
    if (name.empty() || !overlaps(finding["range"], wanted)) continue;
    json edit{{"range", finding["range"]}, {"newText", name}};
    actions.push_back(json{{"title", "Change to '" + name + "'"},
                           {"kind", "quickfix"},
                           {"isPreferred", true},
                           {"diagnostics", json::array({finding})},
                           {"edit", {{"changes", {{uri, json::array({edit})}}}}}});
  }
  return actions;
}

}  // namespace zefcheck::lsp
