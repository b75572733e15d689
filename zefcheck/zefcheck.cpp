#include "zefcheck/zefcheck.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>

#include "common/input_file.h"
#include "compiler/byte_source.h"
#include "zefcheck/checker.h"
#include "zefcheck/diagnostic_writer.h"
#include "zefcheck/flow.h"
#include "zefcheck/graph_writer.h"
#include "zefcheck/machine_report.h"
#include "zefcheck/warnings.h"

namespace zefcheck {

namespace {

constexpr const char* kUsage = "USAGE:  ZEFCHECK [options] script.zef ...";

enum class Colour : std::uint8_t { kAuto, kAlways, kNever };
enum class Format : std::uint8_t { kGcc, kJson, kSarif };

struct Options {
  WarningOptions warnings;
  bool graph = false;
  std::optional<GraphForm> graph_form;  // unset: chosen by the script's size
  Colour colour = Colour::kAuto;
  Format format = Format::kGcc;
  bool list_warnings = false;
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

// One option; false when it is none ZEFCHECK knows.
bool read_option(std::string_view arg, Options& options) {
  static constexpr std::pair<std::string_view, Colour> kColours[] = {
      {"--color=auto", Colour::kAuto},
      {"--color=always", Colour::kAlways},
      {"--color=never", Colour::kNever}};
  static constexpr std::pair<std::string_view, Format> kFormats[] = {
      {"--format=gcc", Format::kGcc},
      {"--format=json", Format::kJson},
      {"--format=sarif", Format::kSarif}};
  for (const auto& [text, colour] : kColours) {
    if (arg == text) {
      options.colour = colour;
      return true;
    }
  }
  for (const auto& [text, format] : kFormats) {
    if (arg == text) {
      options.format = format;
      return true;
    }
  }
  if (arg == "--list-warnings") {
    options.list_warnings = true;
  } else if (arg == "--graph") {
    options.graph = true;
  } else if (arg == "--graph=full" || arg == "--graph=compact") {
    options.graph = true;
    options.graph_form = arg == "--graph=full" ? GraphForm::kFull : GraphForm::kCompact;
  } else {
    return read_warning_option(arg, options.warnings);
  }
  return true;
}

// Colour on a terminal that shows it: standard error a terminal, TERM set
// and not "dumb", not inside Emacs (whose compilation buffer reads the
// findings but shows no colour codes), and NO_COLOR unset or empty;
// --color=always and never decide alone. The Windows console is given no
// colour codes.
bool use_colour(Colour colour) {
  if (colour != Colour::kAuto) return colour == Colour::kAlways;
#if defined(_WIN32)
  return false;
#else
  auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  const char* term = std::getenv("TERM");
  return isatty(STDERR_FILENO) == 1 && set("TERM") && std::string_view(term) != "dumb" &&
         !set("INSIDE_EMACS") && !set("NO_COLOR");
#endif
}

// Where a run's findings go: written at once in gcc's form, gathered into
// one document for the machine formats.
class FindingsOutput {
 public:
  FindingsOutput(const Options& options, std::ostream& err)
      : err_(err), colour_(use_colour(options.colour)) {
    if (options.format == Format::kJson) machine_.emplace(MachineFormat::kJson);
    if (options.format == Format::kSarif) machine_.emplace(MachineFormat::kSarif);
  }

  void add(std::string_view file, const std::vector<Finding>& findings) {
    for (const Finding& finding : findings) counts_.add(finding);
    if (machine_) {
      machine_->add(file, findings);
      return;
    }
    for (const Finding& finding : findings) {
      write_diagnostic(err_, file, *finding.diagnostic, finding.source, finding.as_error, colour_);
    }
  }

  bool failed() const { return counts_.errors != 0; }

  // The summary line, or the machine format's document.
  void finish() {
    if (machine_) {
      machine_->write(err_);
    } else if (std::string summary = summary_line(counts_); !summary.empty()) {
      err_ << summary << '\n';
    }
  }

 private:
  std::ostream& err_;
  bool colour_;
  std::optional<MachineReport> machine_;
  FindingCounts counts_;
};

// The form asked for, or the full form unless it is too large to draw.
FlowGraph flow_graph(const CheckReport& report, std::optional<GraphForm> form) {
  FlowGraph graph = build_flow_graph(report, form.value_or(GraphForm::kFull));
  if (!form && graph.nodes.size() > kCompactGraphAbove) {
    graph = build_flow_graph(report, GraphForm::kCompact);
  }
  return graph;
}

void check_file(const std::string& path, const Options& options, std::ostream& out,
                FindingsOutput& findings) {
  common::FileHandle file = common::open_input_file(path);
  if (!file) {
    const Diagnostic cannot_open{Severity::kError, 0, 0, 1, "Cannot open input file!", {}, {}};
    findings.add(path, {Finding{&cannot_open, false, ""}});
    return;
  }
  zef::ByteSource source(file.get());
  CheckReport report = check_script(source);
  findings.add(path, kept_findings(report, options.warnings));
  if (options.graph) write_graph(flow_graph(report, options.graph_form), path, out);
}

}  // namespace

bool read_warning_option(std::string_view arg, WarningOptions& warnings) {
  if (arg == "-Werror" || arg == "-Wno-error") {
    warnings.as_errors = arg == "-Werror";
    return true;
  }
  for (const auto& [prefix, as_error] :
       {std::pair<std::string_view, bool>{"-Werror=", true}, {"-Wno-error=", false}}) {
    if (arg.starts_with(prefix) && is_warning_name(arg.substr(prefix.size()))) {
      std::string name(arg.substr(prefix.size()));
      warnings.error_settings[name] = as_error;
      if (as_error) warnings.disabled.erase(name);  // -Werror=NAME also turns NAME on
      return true;
    }
  }
  if (arg.starts_with("-Wno-") && is_warning_name(arg.substr(5))) {
    warnings.disabled.emplace(arg.substr(5));
    return true;
  }
  if (arg.starts_with("-W") && is_warning_name(arg.substr(2))) {
    if (auto named = warnings.disabled.find(arg.substr(2)); named != warnings.disabled.end())
      warnings.disabled.erase(named);
    return true;
  }
  return false;
}

int run_zefcheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Options options;
  bool only_scripts = false;
  for (const std::string& arg : args) {
    if (only_scripts || arg.empty() || arg[0] != '-' || arg == "-") {
      options.scripts.push_back(arg);
    } else if (arg == "--") {
      only_scripts = true;
    } else if (!read_option(arg, options)) {
      err << "ZEFCHECK: error: unknown option '" << arg << "' (see ZEFCHECK --help)\n";
      return 1;
    }
  }
  if (options.list_warnings) {
    list_warnings(out);
    return 0;
  }
  if (options.scripts.empty()) {
    err << kUsage << '\n';
    return 1;
  }
  FindingsOutput findings(options, err);
  for (const std::string& script : options.scripts) check_file(script, options, out, findings);
  findings.finish();
  out.flush();
  err.flush();
  return findings.failed() ? 1 : 0;
}

}  // namespace zefcheck
