#include "zefcheck/zefcheck.h"

#include <algorithm>

#include "common/input_file.h"
#include "compiler/byte_source.h"
#include "zefcheck/checker.h"
#include "zefcheck/diagnostic_writer.h"
#include "zefcheck/flow.h"
#include "zefcheck/graph_writer.h"
#include "zefcheck/warnings.h"

namespace zefcheck {

namespace {

constexpr const char* kUsage = "USAGE:  ZEFCHECK [options] script.zef ...";

struct Options {
  WarningOptions warnings;
  bool graph = false;
  std::vector<std::string> scripts;
};

// The warnings as the options that turn them on, each with what it is
// about, in one column.
void list_warnings(std::ostream& out) {
  std::size_t width = 0;
  for (const Warning& warning : kWarnings) width = std::max(width, warning.name.size());
  for (const Warning& warning : kWarnings) {
    out << "-W" << warning.name << std::string(width + 2 - warning.name.size(), ' ')
        << warning.summary << '\n';
  }
}

// Returns whether the script has an error.
bool check_file(const std::string& path, const Options& options, std::ostream& out,
                std::ostream& err) {
  common::FileHandle file = common::open_input_file(path);
  if (!file) {
    write_diagnostic(
        err, path, Diagnostic{Severity::kError, 0, 0, 1, "Cannot open input file!", {}}, "", false);
    return true;
  }
  zef::ByteSource source(file.get());
  CheckReport report = check_script(source);
  bool failed = write_report(err, path, report, options.warnings);
  if (options.graph) write_graph(build_flow_graph(report), path, out);
  return failed;
}

}  // namespace

int run_zefcheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Options options;
  bool only_scripts = false;
  for (const std::string& arg : args) {
    if (only_scripts || arg.empty() || arg[0] != '-' || arg == "-") {
      options.scripts.push_back(arg);
    } else if (arg == "--") {
      only_scripts = true;
    } else if (arg == "--list-warnings") {
      list_warnings(out);
      return 0;
    } else if (arg == "--graph") {
      options.graph = true;
    } else if (arg == "-Werror") {
      options.warnings.as_errors = true;
    } else if (arg == "-Wno-error") {
      options.warnings.as_errors = false;
    } else if (arg.starts_with("-Wno-") && is_warning_name(arg.substr(5))) {
      options.warnings.disabled.insert(arg.substr(5));
    } else if (arg.starts_with("-W") && is_warning_name(arg.substr(2))) {
      options.warnings.disabled.erase(arg.substr(2));
    } else {
      err << "ZEFCHECK: error: unknown option '" << arg << "' (see ZEFCHECK --help)\n";
      return 1;
    }
  }
  if (options.scripts.empty()) {
    err << kUsage << '\n';
    return 1;
  }
  bool failed = false;
  for (const std::string& script : options.scripts) {
    failed = check_file(script, options, out, err) || failed;
  }
  out.flush();
  err.flush();
  return failed ? 1 : 0;
}

}  // namespace zefcheck
