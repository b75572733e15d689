// The findings of a run for programs rather than people, as one JSON
// document on standard error once every script is checked:
//
//  - `json`: an array of errors and warnings in the form gcc's
//    -fdiagnostics-format=json gives (kind, message, option, locations with
//    caret and finish, notes as children);
//  - `sarif`: a SARIF 2.1.0 log, as code-scanning services read it, with one
//    rule for each warning and one for ZEF's errors.
//
// Columns count bytes in `json`, as in the gcc form, and characters in
// `sarif`, whose readers expect them.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>
#include <string_view>
#include <vector>

#include "zefcheck/diagnostic_writer.h"

namespace zefcheck {

enum class MachineFormat : std::uint8_t { kJson, kSarif };

class MachineReport {
 public:
  explicit MachineReport(MachineFormat format) : format_(format) {}

  // The findings of one script, in the order kept_findings gives them.
  void add(std::string_view file, const std::vector<Finding>& findings);

  // The whole document, ending in a line feed.
  void write(std::ostream& out) const;

 private:
  void add_json(std::string_view file, const Finding& finding);
  void add_sarif(std::string_view file, const Finding& finding);

  MachineFormat format_;
  nlohmann::ordered_json results_ = nlohmann::ordered_json::array();
};

}  // namespace zefcheck
