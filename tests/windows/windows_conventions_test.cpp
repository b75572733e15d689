// Windows: what a user of cmd.exe expects of a console program. `/?` gives
// the help of every program; ZEFCHECK expands the wildcards that cmd.exe
// leaves to the program; every .exe carries a version resource with the
// project's version.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "common/version.h"
#include "tests/support/run_program.h"
#include "tests/support/windows_process.h"

namespace {

using test_support::run_program;
using test_support::TempDir;
using test_support::write_file;

struct Program {
  const char* name;
  const char* binary;
};

const Program kPrograms[] = {{"ZEF", ZEF_BINARY},
                             {"ZEFLIST", ZEFLIST_BINARY},
                             {"ZEFCHECK", ZEFCHECK_BINARY},
                             {"DEPAKT", DEPAKT_BINARY},
                             {"ENPAKT", ENPAKT_BINARY}};

TEST(WindowsConventions, SlashQuestionMarkGivesTheHelp) {
  for (const Program& program : kPrograms) {
    const auto help = run_program(program.binary, {"--help"});
    const auto slash = run_program(program.binary, {"/?"});
    EXPECT_EQ(slash.exit_status, 0) << program.name;
    EXPECT_EQ(slash.output, help.output) << program.name;
    EXPECT_NE(help.output.find(program.name), std::string::npos)
        << program.name << ": " << help.output;
  }
}

// The pattern reaches ZEFCHECK as typed (CreateProcess, like cmd.exe, does
// not expand it): the exit status shows which scripts were checked.
TEST(WindowsConventions, ZefcheckExpandsWildcards) {
  struct Case {
    const char* what;
    const char* second_script;
    const char* pattern;
    int exit_status;
  };
  const Case kCases[] = {
      // Left as "*.zef", the name would be refused: status 1.
      {"two good scripts", "PRINT \"B\"\n", "*.zef", 0},
      // Only the second script's error gives 1: it was checked too.
      {"the second has an error", "BOGUS\n", "*.zef", 1},
      {"a pattern that matches nothing stays a name", "PRINT \"B\"\n", "*.none", 1},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    write_file(dir.file("a.zef"), "PRINT \"A\"\n");
    write_file(dir.file("b.zef"), c.second_script);
    const auto run = run_program(ZEFCHECK_BINARY, {c.pattern}, dir.path());
    EXPECT_EQ(run.exit_status, c.exit_status) << c.what << "\n" << run.output;
  }
}

std::wstring version_string(const std::vector<char>& info, const wchar_t* name) {
  const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(info.data(), key.c_str(), &value, &length) || length == 0) return L"";
  return static_cast<const wchar_t*>(value);
}

TEST(WindowsConventions, EveryProgramHasAVersionResource) {
  for (const Program& program : kPrograms) {
    const std::wstring path = test_support::widen(program.binary);
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
    ASSERT_GT(size, 0u) << program.name << " has no version resource";
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data())) << program.name;

    void* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", &fixed, &length)) << program.name;
    const auto* version = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    EXPECT_EQ(HIWORD(version->dwFileVersionMS), SCENARIO_TOOLS_VERSION_MAJOR) << program.name;
    EXPECT_EQ(LOWORD(version->dwFileVersionMS), SCENARIO_TOOLS_VERSION_MINOR) << program.name;
    EXPECT_EQ(HIWORD(version->dwFileVersionLS), SCENARIO_TOOLS_VERSION_PATCH) << program.name;

    EXPECT_EQ(version_string(info, L"FileVersion"), test_support::widen(SCENARIO_TOOLS_VERSION))
        << program.name;
    EXPECT_EQ(version_string(info, L"ProductName"), L"Scenario tools") << program.name;
    EXPECT_EQ(version_string(info, L"OriginalFilename"),
              test_support::widen(std::string(program.name) + ".exe"))
        << program.name;
  }
}

}  // namespace
