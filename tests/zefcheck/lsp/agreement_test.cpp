// The language server and the command line find the same: on every script
// the project keeps (the fuzz seeds, which hold the compiler tests' scripts,
// the regression inputs, the examples, the lister's fixtures) and on every
// script of the checker's tests, the published diagnostics, turned back
// into line:column, are ZEFCHECK's findings line for line.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/zefcheck/lsp/lsp_client.h"
#include "zefcheck/lsp/features.h"
#include "zefcheck/zefcheck.h"

namespace {

using lsp_test::Client;
using lsp_test::json;

std::vector<std::string> files_in(const std::string& folder, const std::string& extension) {
  std::vector<std::string> files;
  if (!std::filesystem::is_directory(folder)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file() && (extension.empty() || entry.path().extension() == extension)) {
      files.push_back(entry.path().string());
    }
  }
  return files;
}

// The string literals of a C++ source that hold a line end: the scripts of a
// test's tables (adjacent literals joined, escapes read).
std::vector<std::string> scripts_in_source(const std::string& source) {
  std::vector<std::string> scripts;
  std::string current;
  bool pending = false;
  auto flush = [&] {
    if (pending && current.find('\n') != std::string::npos) scripts.push_back(current);
    current.clear();
    pending = false;
  };
  for (std::size_t i = 0; i < source.size(); ++i) {
    char c = source[i];
    if (c == '/' && i + 1 < source.size() && source[i + 1] == '/') {
      i = source.find('\n', i);
      if (i == std::string::npos) break;
    } else if (c == '\'') {
      i += source[i + 1] == '\\' ? 3 : 2;
    } else if (c == '"') {
      for (++i; i < source.size() && source[i] != '"'; ++i) {
        if (source[i] != '\\') {
          current += source[i];
          continue;
        }
        char e = source[++i];
        if (e == 'x') {
          std::size_t used = 0;
          current += static_cast<char>(std::stoi(source.substr(i + 1, 2), &used, 16));
          i += used;
        } else {
          const std::string from = "nrt0\"\\'";
          const std::string to{'\n', '\r', '\t', '\0', '"', '\\', '\''};
          std::size_t k = from.find(e);
          current += k == std::string::npos ? e : to[k];
        }
      }
      pending = true;
    } else if (c != ' ' && c != '\n') {
      flush();
    }
  }
  flush();
  return scripts;
}

// ZEFCHECK's findings on the command line, without the file name and the
// source lines shown under each.
std::vector<std::string> command_line_findings(const std::string& script) {
  test_support::TempDir dir;
  std::string path = dir.file("script.zef");
  test_support::write_file(path, script);
  std::ostringstream out;
  std::ostringstream err;
  zefcheck::run_zefcheck({path}, out, err);
  std::vector<std::string> findings;
  std::istringstream lines(err.str());
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(path + ":")) findings.push_back(line.substr(path.size() + 1));
  }
  return findings;
}

// The same from the server's diagnostics: each place turned back into the
// line and the byte column of the line as written.
std::vector<std::string> server_findings(const std::string& script) {
  json published;
  try {
    Client client;
    published = client.open(script);
  } catch (const json::exception&) {
    // Bytes that are no UTF-8 cannot travel in a JSON text; the server's
    // own conversion still handles them.
    published = zefcheck::lsp::diagnostics(zefcheck::lsp::Document(script), "file:///test.zef", {});
  }
  zefcheck::lsp::Document document(script);
  auto place = [&](const json& range) {
    auto [line, byte] = document.place(zefcheck::lsp::position_from(range["start"]));
    return std::to_string(line) + ":" + std::to_string(byte + 1) + ": ";
  };
  std::vector<std::string> findings;
  for (const json& d : published) {
    std::string text = place(d["range"]) + (d["severity"] == 1 ? "error: " : "warning: ") +
                       d["message"].get<std::string>();
    if (d.contains("code")) text += " [-W" + d["code"].get<std::string>() + "]";
    findings.push_back(text);
    for (const json& note : d.value("relatedInformation", json::array())) {
      findings.push_back(place(note["location"]["range"]) +
                         "note: " + note["message"].get<std::string>());
    }
  }
  return findings;
}

TEST(LanguageServerAgreement, SameFindingsAsTheCommandLine) {
  std::vector<std::string> scripts;
  for (const std::string& path : files_in(SEEDS_DIR, "")) {
    scripts.push_back(test_support::read_file(path));
  }
  ASSERT_GT(scripts.size(), 50u) << "the fuzz seeds are missing";
  for (const std::string& path : files_in(REGRESSIONS_DIR, "")) {
    scripts.push_back(test_support::read_file(path));
  }
  for (const char* folder : {EXAMPLES_DIR, ZEFLIST_FIXTURES_DIR}) {
    for (const std::string& path : files_in(folder, ".zef")) {
      scripts.push_back(test_support::read_file(path));
    }
  }
  std::vector<std::string> checker_scripts =
      scripts_in_source(test_support::read_file(CHECKER_TESTS));
  ASSERT_GT(checker_scripts.size(), 30u) << "the checker's test tables are missing";
  scripts.insert(scripts.end(), checker_scripts.begin(), checker_scripts.end());

  std::size_t with_findings = 0;
  for (const std::string& script : scripts) {
    std::vector<std::string> expected = command_line_findings(script);
    with_findings += !expected.empty();
    EXPECT_EQ(server_findings(script), expected) << test_support::hex(script.substr(0, 64));
  }
  EXPECT_GT(with_findings, 30u);
}

}  // namespace
