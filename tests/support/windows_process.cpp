/*
 * Runs a program through CreateProcessW with its standard output on a pipe, and returns the raw
 * output, exit status and peak memory. Arguments are widened from UTF-8 and quoted into the single
 * command line that Windows passes on. The output keeps its carriage returns until a caller passes
 * it through console_text.
 */
#include "tests/support/windows_process.h"

#include <windows.h>
// After windows.h:
#include <psapi.h>

#include <stdexcept>

namespace test_support {

namespace {

// One argument as the C library's command-line parser splits it back:
// quoted, with backslashes doubled only before a quote.
std::wstring quote(const std::wstring& argument) {
  // An empty argument must still be quoted, or it would vanish from the command line.
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // One backslash before a quote becomes 1 * 2 + 1 = 3: two stand for the backslash, the third
    // escapes the quote.
    if (c == L'"') backslashes = backslashes * 2 + 1;
    quoted.append(backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  // Trailing backslashes are doubled so that the last one does not escape the closing quote.
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

// Closes its handle on every way out, including the throws below.
struct Handle {
  HANDLE value = nullptr;
  ~Handle() {
    if (value != nullptr && value != INVALID_HANDLE_VALUE) CloseHandle(value);
  }
};

}  // namespace

std::string console_text(const std::string& bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Only a carriage return directly before a line feed is dropped; a lone one stays.
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text += bytes[i];
  }
  return text;
}

std::wstring widen(const std::string& text) {
  if (text.empty()) return L"";
  // The first call only counts the wide characters; the second fills the string.
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

WindowsRun run_windows_process(const std::string& program, const std::vector<std::string>& args,
                               const std::string& working_dir) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle read_end;
  Handle write_end;
  if (!CreatePipe(&read_end.value, &write_end.value, &inherited, 0)) {
    throw std::runtime_error("CreatePipe failed");
  }
  // The pipe was created with both ends inheritable; the child should get only the write end.
  SetHandleInformation(read_end.value, HANDLE_FLAG_INHERIT, 0);
  Handle null_input;
  null_input.value = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &inherited, OPEN_EXISTING, 0, nullptr);
  Handle error_output;
  DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_ERROR_HANDLE), GetCurrentProcess(),
                  &error_output.value, 0, TRUE, DUPLICATE_SAME_ACCESS);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = null_input.value;
  startup.hStdOutput = write_end.value;
  // With no standard error to duplicate, error text joins the captured output.
  startup.hStdError = error_output.value != nullptr ? error_output.value : write_end.value;

  std::wstring command_line = quote(widen(program));
  for (const std::string& argument : args) command_line += L" " + quote(widen(argument));
  const std::wstring folder = widen(working_dir);
  PROCESS_INFORMATION process{};
  // CreateProcessW may modify the command line, so it needs a writable buffer. With no application
  // name given, the program is taken from its first quoted part.
  if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
    throw std::runtime_error("cannot start " + program);
  }
  Handle process_handle{process.hProcess};
  Handle thread_handle{process.hThread};
  // ReadFile reports the end only once every write end is closed, ours included. Clearing the
  // value stops the destructor from closing it again.
  CloseHandle(write_end.value);
  write_end.value = nullptr;

  WindowsRun run;
  char buffer[65536];
  DWORD count = 0;
  while (ReadFile(read_end.value, buffer, sizeof buffer, &count, nullptr) && count > 0) {
    run.output.append(buffer, count);
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  run.exit_status = static_cast<int>(status);
  PROCESS_MEMORY_COUNTERS memory{};
  // The open process handle keeps these figures available after the exit.
  if (GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory)) {
    run.peak_memory_kib = static_cast<long>(memory.PeakWorkingSetSize / 1024);
  }
  return run;
}

}  // namespace test_support
