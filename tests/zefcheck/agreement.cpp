/*
 * Compares ZEF's compile of a script with ZEFCHECK's check of it and returns the first difference
 * found in words, or an empty string. The one-argument form compiles in memory and hands the
 * result to the other form, which compares whether both fail, then a second check in small chunks,
 * then the error's line and text.
 */
#include "tests/zefcheck/agreement.h"

#include <algorithm>
#include <ostream>
#include <streambuf>

#include "compiler/compiler.h"
#include "zefcheck/checker.h"

namespace zefcheck_test {

namespace {

struct Discard : std::streambuf {
  // Any result but EOF tells the stream the byte was taken, so the console never goes bad.
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

}  // namespace

std::string disagreement(std::string_view script) {
  zef::ByteSource zef_source(script);
  zef::MemoryScenarioFile scenario;
  Discard discard;
  std::ostream console(&discard);
  return disagreement(script, zef::compile_source(zef_source, scenario, console));
}

std::string disagreement(std::string_view script, const zef::CompileResult& zef) {
  zef::ByteSource check_source(script);
  zefcheck::CheckReport report = zefcheck::check_script(check_source);
  // First in the report's order, which need not be the lowest line number.
  auto first_error = std::find_if(
      report.diagnostics.begin(), report.diagnostics.end(),
      [](const zefcheck::Diagnostic& d) { return d.severity == zefcheck::Severity::kError; });
  bool check_failed = first_error != report.diagnostics.end();
  if (zef.status == 0 && check_failed) {
    return "ZEF compiles it, ZEFCHECK reports line " + std::to_string(first_error->line) + ": " +
           first_error->text;
  }
  if (zef.status != 0 && !check_failed) {
    return "ZEF stops on line " + std::to_string(zef.line) + " with \"" + zef.message +
           "\", ZEFCHECK reports no error";
  }
  // Read a few bytes at a time, as from a file, the script gives the same
  // findings at the same places.
  zef::ByteSource chunked(script, 1 + script.size() % 7);
  // The script's length picks a chunk of 1 to 7 bytes: 20 bytes give 1 + 6 = 7, 21 give 1.
  zefcheck::CheckReport chunked_report = zefcheck::check_script(chunked);
  // Equal counts keep the index valid in both lists below.
  bool same = chunked_report.diagnostics.size() == report.diagnostics.size();
  for (std::size_t i = 0; same && i < report.diagnostics.size(); ++i) {
    const zefcheck::Diagnostic& a = report.diagnostics[i];
    const zefcheck::Diagnostic& b = chunked_report.diagnostics[i];
    same = a.line == b.line && a.column == b.column && a.length == b.length && a.text == b.text &&
           chunked_report.lines[a.line] == report.lines[a.line];
  }
  if (!same) return "ZEFCHECK finds otherwise when the script is read a few bytes at a time";
  // After the checks above, a status of 0 means first_error is end(), so this return must stay
  // ahead of the lines that dereference it.
  if (zef.status == 0) return "";
  if (first_error->line != zef.line) {
    return "ZEF stops on line " + std::to_string(zef.line) + " with \"" + zef.message +
           "\", ZEFCHECK's first error is on line " + std::to_string(first_error->line) + ": " +
           first_error->text;
  }
  const std::string& message = zef.text;
  if (first_error->text.find(message) == std::string::npos) {
    return "ZEF's message \"" + message +
           "\" is not in ZEFCHECK's first error: " + first_error->text;
  }
  return "";
}

}  // namespace zefcheck_test
