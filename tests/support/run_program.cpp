/*
 * Starts a program, collects its standard output through a pipe and returns that with its exit
 * status, and supplies the file, folder and text helpers that tests need around such a run. On
 * Windows the run is handed to run_windows_process; elsewhere posix_spawn does it here. Failures
 * to start a program or to read or write a file are thrown as runtime_error, while a program that
 * starts and then fails is reported through its exit status.
 */
#include "tests/support/run_program.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>

#include "tests/support/windows_process.h"
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace test_support {

#if defined(_WIN32)
ProgramResult run_program(const std::string& program, const std::vector<std::string>& args,
                          const std::string& working_dir) {
  WindowsRun run = run_windows_process(program, args, working_dir);
  return {console_text(run.output), run.exit_status};
}
#else

ProgramResult run_program(const std::string& program, const std::vector<std::string>& args,
                          const std::string& working_dir) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");

  // The child applies these actions in the order they were added: the pipe's write end must become
  // descriptor 1 before the original descriptors are closed. Standard error is left as inherited,
  // so it is not captured.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);

  // argv holds pointers into these strings, so the vector must be complete before the first
  // pointer is taken and must outlive the spawn.
  std::vector<std::string> argv_strings{program};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_strings) argv.push_back(a.data());
  argv.push_back(nullptr);

  // posix_spawn has no portable "change directory" action; change ours around
  // the spawn instead (tests run one at a time per process).
  std::filesystem::path previous = std::filesystem::current_path();
  // A relative program path is therefore looked up from working_dir, not from the caller's folder.
  if (!working_dir.empty()) std::filesystem::current_path(working_dir);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  if (!working_dir.empty()) std::filesystem::current_path(previous);
  posix_spawn_file_actions_destroy(&actions);
  // While this process holds a write end, read never reports end of file and the loop below would
  // not finish.
  close(pipe_fds[1]);
  if (rc != 0) {
    close(pipe_fds[0]);
    throw std::runtime_error("cannot start " + program);
  }

  // The output is drained before waitpid, because a child that fills the pipe blocks until someone
  // reads it and would never exit.
  ProgramResult result;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, n);
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // Death by a signal is reported as shells do: signal 9 gives 128 + 9 = 137.
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}
#endif

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

bool make_symlink(const std::string& target, const std::string& link) {
  std::error_code error;
  std::filesystem::create_symlink(target, link, error);
  if (error) std::cout << "no symbolic links here (" << error.message() << "): cases left out\n";
  return !error;
}

bool file_exists(const std::string& path) {
  return std::filesystem::exists(path);
}

TempDir::TempDir() {
#if defined(_WIN32)
  // No mkdtemp: a name from the process id and a counter, made until one is new.
  static unsigned counter = 0;
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 1000 && path_.empty(); ++attempt) {
    const std::filesystem::path candidate =
        base / ("scntest-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(counter++) + "-" + std::to_string(GetTickCount() % 100000));
    if (std::filesystem::create_directory(candidate)) path_ = candidate.generic_string();
  }
  if (path_.empty()) throw std::runtime_error("cannot make a temporary folder");
#else
  std::string pattern = (std::filesystem::temp_directory_path() / "scntest-XXXXXX").string();
  // mkdtemp creates the folder and replaces the six X characters in the string itself, so pattern
  // then holds the real name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
#endif
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) text += ' ';
    // Where char is signed, a byte such as F7 would be negative and index before the digits; as
    // unsigned it gives 15 and 7.
    auto b = static_cast<unsigned char>(bytes[i]);
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

std::string last_line(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  // With no line feed left, rfind returns npos, and npos + 1 wraps to 0, so the whole text is
  // returned.
  return text.substr(text.rfind('\n') + 1);
}

}  // namespace test_support
