// The Windows console shows the programs' UTF-8 text as it is meant. The
// C runtime hands a console its bytes in the system's or the C locale's code
// page, so "É" came out as "Ã‰"; a stream attached here writes to a console
// through the wide console API instead, each UTF-8 character as itself and
// each line feed as CR LF, as the text-mode console had it. Its own code page
// is left as it was. A stream that goes to a file or a pipe keeps its bytes
// untouched, and on other systems, whose terminals take UTF-8 as it is, this
// does nothing.
#pragma once

#include <ostream>

#if defined(_WIN32)
#include <memory>
#include <streambuf>
#endif

namespace common {

#if defined(_WIN32)
class WindowsConsole {
 public:
  WindowsConsole() = default;
  ~WindowsConsole();
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;

  // Makes `stream`, which writes descriptor `fd` (1 or 2), write through the
  // console API if that descriptor is a console; until this object ends.
  void attach(std::ostream& stream, int fd);

 private:
  struct Attached {
    std::ostream* stream = nullptr;
    std::streambuf* previous = nullptr;
    std::unique_ptr<std::streambuf> buffer;
  };
  Attached attached_[2];
};
#else
class WindowsConsole {
 public:
  void attach(std::ostream& /*stream*/, int /*fd*/) {}
};
#endif

}  // namespace common
