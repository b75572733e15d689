#include "zefcheck/zefcheck.h"

#include "common/input_file.h"
#include "compiler/byte_source.h"
#include "zefcheck/checker.h"
#include "zefcheck/diagnostic_writer.h"
#include "zefcheck/flow.h"
#include "zefcheck/graph_writer.h"
#include "zefcheck/warnings.h"

#ifndef ZEFCHECK_VERSION
#define ZEFCHECK_VERSION "unknown"
#endif

namespace zefcheck {

namespace {

constexpr const char* kUsage = "USAGE:  ZEFCHECK [options] script.zef ...";

struct Options {
  WarningOptions warnings;
  bool graph = false;
  std::vector<std::string> scripts;
};

void write_help(std::ostream& out) {
  out << kUsage << "\n\n"
      << "Checks scenario scripts as ZEF compiles them, without writing a scenario file, and\n"
      << "reports every error ZEF would stop at and every warning, in gcc's form.\n\n"
      << "Options:\n"
      << "  -Wno-NAME   turn the warning NAME off\n"
      << "  -WNAME      turn the warning NAME on again (all are on by default)\n"
      << "  -Werror     treat warnings as errors\n"
      << "  --graph     write the flow of each script as a Graphviz graph (DOT) on standard "
         "output\n"
      << "  --help      show this text\n"
      << "  --version   show the version\n\n"
      << "Warnings:\n";
  for (const Warning& warning : kWarnings) {
    out << "  -W" << warning.name << std::string(18 - warning.name.size(), ' ') << warning.summary
        << '\n';
  }
  out << "\nExit status: 0 when no script has an error, 1 otherwise.\n";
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
    } else if (arg == "--help") {
      write_help(out);
      return 0;
    } else if (arg == "--version") {
      out << "ZEFCHECK " << ZEFCHECK_VERSION << '\n';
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
