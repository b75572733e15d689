// Quick fixes: the fix a finding carries (the parentheses or quotes a
// warning asks for, the statement an error needs), and for a finding that
// says "did you mean 'NAME'?" without one, NAME in place of what it marks.
#include <algorithm>

#include "zefcheck/lsp/features.h"
#include "zefcheck/mark_and_trim.h"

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
  for (const Published& item : published(document, uri, options)) {
    const json& finding = item.diagnostic;
    if (!overlaps(finding["range"], wanted)) continue;
    json edit;
    std::string title;
    if (const std::optional<FixIt>& fix = item.finding->fix; fix) {
      std::uint32_t start = fix->column == 0 ? 0 : fix->column - 1;
      edit = json{{"range", to_json(Range{document.position(fix->line, start),
                                          document.position(fix->line, start + fix->length)})},
                  {"newText", fix->replacement}};
      std::string shown = fix->replacement;
      std::replace(shown.begin(), shown.end(), '\n', ' ');
      title = std::string(fix->length == 0 ? "Insert '" : "Change to '") +
              std::string(trim(shown)) + "'";
    } else {
      std::string name = suggested_name(finding["message"].get<std::string>());
      if (name.empty()) continue;
      edit = json{{"range", finding["range"]}, {"newText", name}};
      title = "Change to '" + name + "'";
    }
    actions.push_back(json{{"title", title},
                           {"kind", "quickfix"},
                           {"isPreferred", true},
                           {"diagnostics", json::array({finding})},
                           {"edit", {{"changes", {{uri, json::array({edit})}}}}}});
  }
  return actions;
}

}  // namespace zefcheck::lsp
