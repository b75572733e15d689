// Windows: starts a program with CreateProcess, standard input on NUL and
// standard output captured, and waits for it. Used by run_program and by the
// hardening tests' run_child in the Windows build.
#pragma once

#include <string>
#include <vector>

namespace test_support {

struct WindowsRun {
  std::string output;  // the bytes as written: the console is in text mode
  int exit_status = -1;
  long peak_memory_kib = 0;  // the process's peak working set
};

WindowsRun run_windows_process(const std::string& program, const std::vector<std::string>& args,
                               const std::string& working_dir);

// What a program wrote to a text-mode console, as it meant it: every CR LF
// that the console made of a line feed is one line feed again. (The program's
// own CR before a line feed stays: it reached the console as CR CR LF.)
std::string console_text(const std::string& bytes);

// A UTF-8 string as the system's wide characters.
std::wstring widen(const std::string& text);

}  // namespace test_support
