// Which warnings a run shows, and which of them count as errors: -Wno-NAME,
// -WNAME, -Werror, -Werror=NAME and -Wno-error=NAME. A warning's own
// setting beats -Werror whatever their order, as with gcc.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace zefcheck {

struct WarningOptions {
  std::set<std::string, std::less<>> disabled;
  bool as_errors = false;  // -Werror
  // -Werror=NAME (true) and -Wno-error=NAME (false); the last one given wins.
  std::map<std::string, bool, std::less<>> error_settings;

  bool shows(std::string_view warning) const { return disabled.find(warning) == disabled.end(); }

  bool is_error(std::string_view warning) const {
    auto setting = error_settings.find(warning);
    return setting != error_settings.end() ? setting->second : as_errors;
  }
};

// Reads one of the options above into `warnings` (the language server reads
// its settings so too); false for any other argument.
bool read_warning_option(std::string_view arg, WarningOptions& warnings);

}  // namespace zefcheck
