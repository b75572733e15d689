// The one way any of the tools reports a failure.
//
// Every error of the tools is fatal: the routine that detects it calls
// fatal_error with the message, which unwinds to the program's entry point.
// The entry point prints the message and a line feed on the console, closes
// whatever it had opened, drops the output it was writing (the file under the
// output's name stays as it was before the run) and returns exit status 1.
#pragma once

#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace common {

class FatalError : public std::runtime_error {
 public:
  explicit FatalError(const std::string& message) : std::runtime_error(message) {}
};

[[noreturn]] void fatal_error(const std::string& message);

// What an entry point does with a failure: prints `message` and a line feed
// on `console`, flushes it, and gives the exit status 1.
int report_failure(std::ostream& console, std::string_view message);

}  // namespace common
