/*
 * Collects findings as entries of one JSON array and wraps that array in a complete document when
 * asked to write. Each finding goes down one of two paths, the gcc form or SARIF, chosen by the
 * report's format; both take their place in the line from the same start and end columns, which
 * the SARIF path then converts from bytes to characters. Notes are attached to the last entry
 * collected, so findings must arrive with each note after the error or warning it explains. Rule
 * numbers in SARIF results rely on the rules being listed in the order of kWarnings.
 */
#include "zefcheck/machine_report.h"

#include <algorithm>
#include <string>

#include "common/version.h"
#include "zefcheck/warnings.h"

namespace zefcheck {

namespace {

using json = nlohmann::ordered_json;

// The id of the rule under which ZEF's own errors stand in SARIF.
constexpr std::string_view kErrorRule = "error";

// The words serve both as gcc's "kind" and as SARIF's "level", so they must stay valid in both
// forms.
const char* kind_name(const Finding& finding) {
  switch (finding.diagnostic->severity) {
    case Severity::kError:
      return "error";
    case Severity::kWarning:
      return finding.as_error ? "error" : "warning";
    case Severity::kNote:
      return "note";
  }
  return "error";
}

// The column a diagnostic points at, from 1 (0 when it points at no line).
std::uint32_t start_column(const Diagnostic& diagnostic, std::string_view source) {
  if (diagnostic.line == 0) return 0;
  // A line without a column stands for the whole statement: the first byte that is no blank is
  // taken, so two tabs before GOTO give 3, and an all-blank line gives 1.
  if (diagnostic.column != 0) return diagnostic.column;
  std::size_t first = source.find_first_not_of(" \t");
  return first == std::string_view::npos ? 1 : static_cast<std::uint32_t>(first + 1);
}

// The byte column just past the marked part.
std::uint32_t end_column(const Diagnostic& diagnostic, std::string_view source) {
  std::uint32_t start = start_column(diagnostic, source);
  std::uint32_t length = std::max<std::uint32_t>(diagnostic.length, 1);
  // Keeps the mark inside the line: with 10 bytes of source, start 8 and length 6, the length
  // becomes 3 and the result 11. A start beyond the text still marks one column. Without source
  // there is nothing to measure against, and the length stands.
  if (!source.empty() && start - 1 + length > source.size()) {
    length = static_cast<std::uint32_t>(
        std::max<std::size_t>(source.size() - std::min<std::size_t>(start - 1, source.size()), 1));
  }
  return start + length;
}

json gcc_location(std::string_view file, const Finding& finding) {
  const Diagnostic& diagnostic = *finding.diagnostic;
  json caret = {{"file", file}};
  // Without a line there is no position to give, so the caret names just the file and "finish" is
  // left out.
  if (diagnostic.line == 0) return {{"caret", caret}};
  caret["line"] = diagnostic.line;
  caret["column"] = start_column(diagnostic, finding.source);
  // The finish column is the last marked byte itself, hence the 1 taken off: start 8 and length 3
  // end at 10.
  json finish = {{"file", file},
                 {"line", diagnostic.line},
                 {"column", end_column(diagnostic, finding.source) - 1}};
  return {{"caret", caret}, {"finish", finish}};
}

json gcc_diagnostic(std::string_view file, const Finding& finding) {
  const Diagnostic& diagnostic = *finding.diagnostic;
  json entry = {{"kind", kind_name(finding)}, {"message", diagnostic.text}};
  if (diagnostic.severity == Severity::kWarning) {
    entry["option"] =
        std::string(finding.as_error ? "-Werror=" : "-W") + std::string(diagnostic.warning);
  }
  entry["locations"] = json::array({gcc_location(file, finding)});
  return entry;
}

// A byte column as a column of characters: continuation bytes of UTF-8 do
// not count.
std::uint32_t character_column(std::string_view source, std::uint32_t byte_column) {
  std::uint32_t column = 1;
  // In the bytes C3 A9 20 78, byte column 4 becomes character column 3, since A9 continues the
  // character begun by C3.
  for (std::size_t i = 0; i + 1 < byte_column && i < source.size(); ++i) {
    if ((static_cast<unsigned char>(source[i]) & 0xC0) != 0x80) ++column;
  }
  // Columns past the text count one character for each byte: with 10 ASCII bytes, byte column 12
  // stays 12. An empty source therefore leaves the column unchanged.
  if (byte_column > source.size() + 1)
    column += byte_column - 1 - static_cast<std::uint32_t>(source.size());
  return column;
}

// A file name as a relative URI reference: every byte but the unreserved
// characters and '/' percent-encoded.
std::string file_uri(std::string_view file) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string uri;
  for (char c : file) {
#if defined(_WIN32)
    if (c == '\\') c = '/';
#endif
    // Unsigned, so that the shift below gives an index from 0 to 15 even for bytes above 7F; the
    // byte C3 is written as %C3.
    auto byte = static_cast<unsigned char>(c);
    bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                 (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                 c == '/';
    if (plain) {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 15];
    }
  }
  return uri;
}

json sarif_location(std::string_view file, const Finding& finding) {
  const Diagnostic& diagnostic = *finding.diagnostic;
  json physical = {{"artifactLocation", {{"uri", file_uri(file)}}}};
  // The end column is passed on without taking 1 off, because a SARIF region ends just past its
  // last character.
  if (diagnostic.line != 0) {
    json region = {
        {"startLine", diagnostic.line},
        {"startColumn", character_column(finding.source, start_column(diagnostic, finding.source))},
        {"endColumn", character_column(finding.source, end_column(diagnostic, finding.source))}};
    if (!finding.source.empty()) region["snippet"] = {{"text", std::string(finding.source)}};
    physical["region"] = region;
  }
  return {{"physicalLocation", physical}};
}

// The index of a finding's rule in the list sarif_rules builds. Errors, and a warning whose name
// is not in kWarnings, get kWarnings.size(), the place of the error rule.
std::size_t rule_index(const Finding& finding) {
  if (finding.diagnostic->severity == Severity::kWarning) {
    for (std::size_t i = 0; i < kWarnings.size(); ++i) {
      if (kWarnings[i].name == finding.diagnostic->warning) return i;
    }
  }
  return kWarnings.size();
}

json sarif_rules() {
  json rules = json::array();
  for (const Warning& warning : kWarnings) {
    rules.push_back({{"id", warning.name},
                     {"shortDescription", {{"text", warning.summary}}},
                     {"defaultConfiguration", {{"level", "warning"}}}});
  }
  // Must stay last, directly after the warnings, or the index rule_index gives for errors would
  // point at another rule.
  rules.push_back({{"id", kErrorRule},
                   {"shortDescription", {{"text", "a line at which ZEF stops with an error"}}},
                   {"defaultConfiguration", {{"level", "error"}}}});
  return rules;
}

}  // namespace

void MachineReport::add(std::string_view file, const std::vector<Finding>& findings) {
  for (const Finding& finding : findings) {
    if (format_ == MachineFormat::kJson)
      add_json(file, finding);
    else
      add_sarif(file, finding);
  }
}

// A note belongs to the error or warning before it.
void MachineReport::add_json(std::string_view file, const Finding& finding) {
  json entry = gcc_diagnostic(file, finding);
  // A note with no entry before it becomes an entry of its own here, whereas add_sarif drops it.
  if (finding.diagnostic->severity == Severity::kNote && !results_.empty()) {
    results_.back()["children"].push_back(entry);
  } else {
    entry["children"] = json::array();
    results_.push_back(entry);
  }
}

void MachineReport::add_sarif(std::string_view file, const Finding& finding) {
  const Diagnostic& diagnostic = *finding.diagnostic;
  if (diagnostic.severity == Severity::kNote) {
    if (results_.empty()) return;
    json related = sarif_location(file, finding);
    related["message"] = {{"text", diagnostic.text}};
    // The first note creates the "relatedLocations" array, so a result without notes has no such
    // key.
    results_.back()["relatedLocations"].push_back(related);
    return;
  }
  const std::size_t rule = rule_index(finding);
  results_.push_back({{"ruleId", rule < kWarnings.size() ? kWarnings[rule].name : kErrorRule},
                      {"ruleIndex", rule},
                      {"level", kind_name(finding)},
                      {"message", {{"text", diagnostic.text}}},
                      {"locations", json::array({sarif_location(file, finding)})}});
}

// Leaves the collected results as they are. With no findings the gcc form is an empty array, while
// SARIF still gives a full log with its rules and empty results.
void MachineReport::write(std::ostream& out) const {
  json document;
  if (format_ == MachineFormat::kJson) {
    document = results_;
  } else {
    document = {{"$schema", "https://json.schemastore.org/sarif-2.1.0.json"},
                {"version", "2.1.0"},
                {"runs", json::array({{{"tool",
                                        {{"driver",
                                          {{"name", "ZEFCHECK"},
                                           {"version", SCENARIO_TOOLS_VERSION},
                                           {"rules", sarif_rules()}}}}},
                                       {"columnKind", "unicodeCodePoints"},
                                       {"results", results_}}})}};
  }
  // Texts of a script need not be UTF-8: bytes that are not become U+FFFD.
  out << document.dump(2, ' ', false, json::error_handler_t::replace) << '\n';
}

}  // namespace zefcheck
