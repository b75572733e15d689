// Benchmark of ZEFCHECK's language server: a 64 KiB script opened, then
// changed again and again, each change re-checked and its diagnostics
// published, as an editor sends them while the author types. Times each
// change from the message received to the answers' JSON texts made, and
// reports the median, the 95th percentile and the slowest, and the peak
// resident memory after the first 20 changes and after all of them (a
// document's memory must not grow with the changes).
//
//   lsp_bench [CHANGES]        (default 500)
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "zefcheck/lsp/server.h"

namespace {

using nlohmann::json;

// A script as authors write them, a little over 64 KiB: blocks of
// comments, labels, IF blocks, operand lists, texts and assignments, one
// warning in each block (a label no line uses) so every change publishes
// diagnostics too.
std::string make_script() {
  std::string script = "EQU SCORE 1076\nEQU FAULTS 1070\n";
  for (int block = 0; script.size() < 64 * 1024; ++block) {
    std::string n = std::to_string(block);
    script += "; ---- stage " + n +
              " ----------------------------------------\n"
              "STAGE" +
              n +
              ":\n"
              "\tIF ALTITUDE(1000," +
              std::to_string(2000 + block) +
              ")\n"
              "\t\tPRINT \"Stage " +
              n +
              ": hold the altitude\"\n"
              "\t\tSETVAR(SCORE,100)\n"
              "\tENDIF\n"
              "\tSCORE := SCORE - FAULTS\n"
              "\tWAIT(1.5)\n"
              "\tGOTO NEXT" +
              n +
              "\n"
              "NEXT" +
              n + ":\n";
  }
  return script;
}

double peak_rss_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  int changes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
  std::string script = make_script();
  zefcheck::lsp::Server server;
  server.handle(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})");
  json open{{"jsonrpc", "2.0"},
            {"method", "textDocument/didOpen"},
            {"params",
             {{"textDocument",
               {{"uri", "file:///bench.zef"},
                {"languageId", "zef"},
                {"version", 1},
                {"text", script}}}}}};
  std::vector<std::string> answers = server.handle(open.dump());
  std::size_t published = json::parse(answers.at(0))["params"]["diagnostics"].size();

  std::vector<double> times;
  double rss_early = 0;
  std::size_t middle = script.size() / 2;
  for (int i = 0; i < changes; ++i) {
    // One character typed in the middle of the script, then taken back.
    std::string text = script;
    text[middle] = i % 2 == 0 ? 'X' : script[middle];
    json change{{"jsonrpc", "2.0"},
                {"method", "textDocument/didChange"},
                {"params",
                 {{"textDocument", {{"uri", "file:///bench.zef"}, {"version", i + 2}}},
                  {"contentChanges", {{{"text", text}}}}}}};
    std::string body = change.dump();
    auto start = std::chrono::steady_clock::now();
    answers = server.handle(body);
    auto end = std::chrono::steady_clock::now();
    if (answers.size() != 1) {
      std::fprintf(stderr, "lsp_bench: a change published %zu messages\n", answers.size());
      return 1;
    }
    times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    if (i == 19) rss_early = peak_rss_mib();
  }
  std::sort(times.begin(), times.end());
  auto at = [&](double q) {
    return times[std::min(times.size() - 1, static_cast<std::size_t>(q * times.size()))];
  };
  std::printf("lsp_bench: a %zu-byte script, %zu diagnostics; %d changes re-published\n",
              script.size(), published, changes);
  std::printf("  time per change: median %.2f ms, 95th percentile %.2f ms, slowest %.2f ms\n",
              at(0.5), at(0.95), times.back());
  std::printf("  peak resident memory: %.1f MiB after 20 changes, %.1f MiB after %d\n", rss_early,
              peak_rss_mib(), changes);
  return 0;
}
