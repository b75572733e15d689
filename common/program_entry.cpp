#include "common/program_entry.h"

#include <fcntl.h>
#if defined(_WIN32)
#include <io.h>
#endif
#if !defined(_WIN32)
#include <sys/mman.h>
#endif
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <string_view>

#include "common/fatal_error.h"
#include "common/version.h"
#include "common/windows_console.h"

namespace common {

namespace {

// Which of standard output and standard error were closed at start.
struct ClosedStreams {
  bool output = false;
  bool error = false;

  void note(int fd) {
    if (fd == 1) output = true;
    if (fd == 2) error = true;
  }
};

// Opens the null device on each closed descriptor from 0 to 2.
#if defined(_WIN32)
// Windows: a descriptor without a handle behind it (a program started
// without standard handles) gets NUL.
ClosedStreams open_closed_standard_descriptors() {
  ClosedStreams closed;
  for (int fd = 0; fd <= 2; ++fd) {
    const intptr_t handle = _get_osfhandle(fd);
    if (handle != -1 && handle != -2) continue;
    closed.note(fd);
    const int opened = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
    if (opened < 0 || (opened != fd && _dup2(opened, fd) != 0)) _exit(1);
    if (opened != fd) _close(opened);
  }
  return closed;
}
#else
// open() takes the lowest free number, so doing them in order fills exactly
// the closed ones.
ClosedStreams open_closed_standard_descriptors() {
  ClosedStreams closed;
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    closed.note(fd);
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened != fd) {
      // Nothing else can be relied on: stop before any file is opened.
      _exit(1);
    }
  }
  return closed;
}
#endif

// The column where the descriptions of the help's argument lines start:
// after the first line that begins with two blanks and a word.
std::size_t description_column(std::string_view help) {
  constexpr std::size_t kIndent = 2;
  for (std::size_t at = 0; at < help.size();) {
    std::size_t end = help.find('\n', at);
    if (end == std::string_view::npos) end = help.size();
    const std::string_view line = help.substr(at, end - at);
    if (line.size() > kIndent && line.starts_with("  ") && line[kIndent] != ' ') {
      const std::size_t word_end = line.find(' ', kIndent);
      const std::size_t column = line.find_first_not_of(' ', word_end);
      if (column != std::string_view::npos) return column;
    }
    at = end + 1;
  }
  return kIndent + std::string_view("--version").size() + 2;
}

void write_help_line(std::ostream& out, std::string_view option, std::size_t column,
                     std::string_view text) {
  out << "  " << option;
  for (std::size_t used = 2 + option.size(); used < column; ++used) out << ' ';
  out << text << '\n';
}

// `/?` asks Windows programs for their help.
bool asks_for_help(const std::string& arg) {
#if defined(_WIN32)
  if (arg == "/?") return true;
#endif
  return arg == "--help";
}

// What the command line asks of the frame.
enum class Request { kRun, kHelp, kVersion };

// `--help` or `--version` alone or, for a program that takes options,
// anywhere before `--`; anything else goes to the core.
Request request_of(const std::vector<std::string>& args, const Program& program) {
  if (!program.takes_options) {
    if (args.size() != 1) return Request::kRun;
    if (asks_for_help(args[0])) return Request::kHelp;
    if (args[0] == "--version") return Request::kVersion;
    return Request::kRun;
  }
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (asks_for_help(arg)) return Request::kHelp;
    if (arg == "--version") return Request::kVersion;
  }
  return Request::kRun;
}

int run_core(const std::vector<std::string>& args, const Program& program, std::ostream& console,
             std::ostream& findings) {
  switch (request_of(args, program)) {
    case Request::kHelp:
      write_help(program, console);
      return 0;
    case Request::kVersion:
      console << program.name << ' ' << SCENARIO_TOOLS_VERSION << '\n';
      return 0;
    case Request::kRun:
      break;
  }
  return program.core_with_findings != nullptr ? program.core_with_findings(args, console, findings)
                                               : program.core(args, console);
}

// The out-of-memory message on `stream` (descriptor `fd`), which needs no
// new memory.
int report_out_of_memory(std::ostream& stream, int fd, bool was_closed, const char* message) {
  stream.flush();
  const int status = report_failure(stream, message);
  if (!stream && !was_closed) {
    // The stream itself could not be set up: the descriptor still can.
    const bool written = write(fd, message, std::strlen(message)) >= 0 && write(fd, "\n", 1) == 1;
    static_cast<void>(written);
  }
  return status;
}

// What reporting out of memory needs is had at start, while it can be: a
// reserve of memory, which the first allocation that fails hands back (the
// new handler frees it, then throws), so that the exception itself, the
// unwinding and the message find room; a stack grown beyond the depth the
// programs reach (their file buffers live on it), so that no later call or
// unwinding needs a stack page the system would refuse, which would be a
// crash; and one exception thrown and caught, so that the unwinder has read
// its tables. (The programs are linked with immediate binding, so no symbol
// needs to be looked up later either.)
constexpr std::size_t kMemoryReserve = 256 * 1024;
constexpr std::size_t kStackReserve = 512 * 1024;
void* memory_reserve = nullptr;

void release_reserve_and_fail() {
  std::free(memory_reserve);
  memory_reserve = nullptr;
  std::set_new_handler(nullptr);
  throw std::bad_alloc();
}

[[gnu::noinline]] void grow_stack() {
  volatile char pages[kStackReserve];
  for (std::size_t at = 0; at < sizeof pages; at += 4096) pages[at] = 0;
}

#if defined(_WIN32)
// Windows commits a thread's whole stack reserve up front.
bool room_for_the_stack() {
  return true;
}
#else
// A stack that cannot grow is a crash, not an error: whether the address
// space has room for it is tried with a mapping of that size first, given
// back just before the stack takes its place.
bool room_for_the_stack() {
  void* probe = mmap(nullptr, kStackReserve, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (probe == MAP_FAILED) return false;
  munmap(probe, kStackReserve);
  return true;
}
#endif

bool reserve_for_out_of_memory() {
  if (!room_for_the_stack()) return false;
  grow_stack();
  memory_reserve = std::malloc(kMemoryReserve);
  if (memory_reserve == nullptr) return false;
  std::set_new_handler(release_reserve_and_fail);
  try {
    throw std::bad_alloc();
  } catch (const std::bad_alloc&) {
  }
  return true;
}

}  // namespace

void write_help(const Program& program, std::ostream& out) {
  const std::size_t column = description_column(program.help);
  const char* const where = program.takes_options ? "" : " (as the only argument)";
  out << program.help;
  write_help_line(out, "--help", column, std::string("prints this help") + where);
  write_help_line(out, "--version", column, std::string("prints the version") + where);
}

int run_program(int argc, char** argv, const Program& program) {
  const ClosedStreams closed = open_closed_standard_descriptors();
  WindowsConsole windows_console;
  const bool has_findings = program.core_with_findings != nullptr;
  std::ostream& console = std::cout;
  std::ostream& findings = std::cerr;
  int status = 1;
  if (!reserve_for_out_of_memory()) {
    // Nothing has been opened yet; the message goes out without the streams.
    const int fd = has_findings ? STDERR_FILENO : STDOUT_FILENO;
    const char* message = program.out_of_memory;
    const bool written = write(fd, message, std::strlen(message)) >= 0 && write(fd, "\n", 1) == 1;
    static_cast<void>(written);
    return 1;
  }
  try {
    // The console is written through descriptor 1 directly, in large pieces
    // (a Windows console through its wide API, so that UTF-8 shows as such).
    std::ios::sync_with_stdio(false);
    windows_console.attach(console, STDOUT_FILENO);
    windows_console.attach(findings, STDERR_FILENO);
    if (closed.output) console.setstate(std::ios::badbit);
    if (has_findings) {
      // Findings are written in full before the end (the frame flushes):
      // no need for a write a piece.
      findings.unsetf(std::ios_base::unitbuf);
      if (closed.error) findings.setstate(std::ios::badbit);
    }
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    status = run_core(args, program, console, findings);
  } catch (const std::bad_alloc&) {
    // The core's objects are gone, its output left as it was.
    console.flush();
    status =
        has_findings
            ? report_out_of_memory(findings, STDERR_FILENO, closed.error, program.out_of_memory)
            : report_out_of_memory(console, STDOUT_FILENO, closed.output, program.out_of_memory);
  }
  console.flush();
  if (!console) status = 1;
  if (has_findings) {
    findings.flush();
    if (!findings) status = 1;
  }
  return status;
}

}  // namespace common
