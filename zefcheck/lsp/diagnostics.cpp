#include <algorithm>

#include "zefcheck/lsp/features.h"

namespace zefcheck::lsp {

namespace {

// ZEFCHECK names itself as the source of what it finds.
constexpr const char* kSource = "ZEFCHECK";

// The place the checker gives, as a range: a column from 1 and a length in
// bytes; column 0 marks the line's text as a whole, line 0 the script.
Range range_of(const Document& document, const Diagnostic& diagnostic) {
  if (diagnostic.line == 0) return Range{};
  std::string_view line = document.line(diagnostic.line);
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  if (diagnostic.column == 0) {
    std::size_t first = line.find_first_not_of(" \t");
    start = first == std::string_view::npos ? 0 : static_cast<std::uint32_t>(first);
    end = static_cast<std::uint32_t>(line.size());
  } else {
    start = diagnostic.column - 1;
    end = start + std::max<std::uint32_t>(diagnostic.length, 1);
  }
  return Range{document.position(diagnostic.line, start), document.position(diagnostic.line, end)};
}

}  // namespace

json to_json(const Position& position) {
  return json{{"line", position.line}, {"character", position.character}};
}

json to_json(const Range& range) {
  return json{{"start", to_json(range.start)}, {"end", to_json(range.end)}};
}

Position position_from(const json& position) {
  return Position{position.at("line").get<std::uint32_t>(),
                  position.at("character").get<std::uint32_t>()};
}

std::vector<Published> published(const Document& document, const std::string& uri,
                                 const WarningOptions& options) {
  std::vector<Published> list;
  bool shown = false;  // the last error or warning was kept: so are its notes
  for (const Diagnostic& finding : document.report().diagnostics) {
    if (finding.severity == Severity::kNote) {
      if (shown) {
        list.back().diagnostic["relatedInformation"].push_back(
            json{{"location", {{"uri", uri}, {"range", to_json(range_of(document, finding))}}},
                 {"message", finding.text}});
      }
      continue;
    }
    bool warning = finding.severity == Severity::kWarning;
    shown = !warning || options.shows(finding.warning);
    if (!shown) continue;
    json item{{"range", to_json(range_of(document, finding))},
              {"severity", warning && !options.is_error(finding.warning) ? 2 : 1},
              {"source", kSource},
              {"message", finding.text}};
    if (warning) item["code"] = std::string(finding.warning);
    list.push_back(Published{&finding, std::move(item)});
  }
  return list;
}

json diagnostics(const Document& document, const std::string& uri, const WarningOptions& options) {
  json list = json::array();
  for (Published& item : published(document, uri, options))
    list.push_back(std::move(item.diagnostic));
  return list;
}

}  // namespace zefcheck::lsp
