// ZEFCHECK [options] script.zef ...: checks scenario scripts as ZEF would
// compile them, and reports every error and warning.
// ZEFCHECK --lsp [warning switches]: the same checks as a language server
// for editors, over standard input and output.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "common/program_entry.h"
#include "zefcheck/lsp/server.h"
#include "zefcheck/zefcheck.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace {

constexpr const char* kOutOfMemory = "ZEFCHECK: error: out of memory";

constexpr const char* kHelp =
    "Usage: ZEFCHECK [options] script.zef ...\n"
    "Checks scenario scripts as ZEF compiles them, without writing a scenario file,\n"
    "and reports every error ZEF would stop at and every warning, in gcc's form.\n"
    "  script.zef          a script to check; the findings go to standard error\n"
    "  -Wno-NAME           turns the warning NAME off\n"
    "  -WNAME              turns the warning NAME on again (all are on by default)\n"
    "  -Werror             treats warnings as errors\n"
    "  -Werror=NAME        treats the warning NAME as an error (and turns it on)\n"
    "  -Wno-error=NAME     keeps the warning NAME a warning, even with -Werror\n"
    "  --color=WHEN        colours the findings: auto (on a terminal, unless\n"
    "                      NO_COLOR is set; the default), always or never\n"
    "  --format=FORM       gcc (the default: as compilers print them, with a\n"
    "                      summary line), json, or sarif (SARIF 2.1.0)\n"
    "  --graph[=FORM]      writes the flow of each script as a Graphviz graph (DOT)\n"
    "                      on standard output: full, or compact (the default for a\n"
    "                      large script)\n"
    "  --list-warnings     lists the warnings' names, each with what it is about\n"
    "  --lsp               serves an editor as a language server on standard input\n"
    "                      and output; only warning switches may go with it\n"
    "  --                  ends the options: every argument after it is a script\n";

constexpr common::Program kZefcheck{.name = "ZEFCHECK",
                                    .help = kHelp,
                                    .core = nullptr,
                                    .out_of_memory = kOutOfMemory,
                                    .core_with_findings = zefcheck::run_zefcheck,
                                    .takes_options = true};

// --lsp among the options (before any "--"), and no request for help, the
// version or the warnings' list, which are answered as always.
bool asks_for_the_server(const std::vector<std::string>& args) {
  auto end = std::find(args.begin(), args.end(), "--");
  auto given = [&](const char* option) { return std::find(args.begin(), end, option) != end; };
  return given("--lsp") && !given("--help") && !given("--version") && !given("--list-warnings");
}

int serve(std::vector<std::string> args) {
  std::erase(args, "--lsp");
  std::vector<std::string> unknown;
  zefcheck::WarningOptions options = zefcheck::lsp::warning_options(args, &unknown);
  if (!unknown.empty()) {
    std::cerr << "ZEFCHECK: error: --lsp takes only warning switches, not '" << unknown[0] << "'\n";
    return 1;
  }
#if defined(_WIN32)
  // Message lengths count bytes: no CR LF translation either way.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  std::ios::sync_with_stdio(false);
  return zefcheck::lsp::run_language_server(std::cin, std::cout, options);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (asks_for_the_server(args)) return serve(std::move(args));
  return common::run_program(argc, argv, kZefcheck);
}
