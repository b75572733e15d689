// A compiler error that knows what it is about.
//
// Every error of the compiler ends the run with one message. A CompileError
// also carries the part of the line being compiled that the message concerns
// (a view into that line's normalised text, or an explicit column when the
// part lies outside it) and the name concerned, if any: the unknown variable,
// the label defined twice, the first word that is no keyword. The driver
// turns the view into a column of the line as written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/fatal_error.h"

namespace zef {

class CompileError : public common::FatalError {
 public:
  CompileError(const std::string& message, std::string_view culprit, std::string name,
               std::uint32_t column = 0, std::uint32_t line = 0)
      : common::FatalError(message),
        culprit_(culprit),
        name_(std::move(name)),
        column_(column),
        line_(line) {}

  // Part of the line's normalised text; data() is null when the error names
  // no part of the line.
  std::string_view culprit() const { return culprit_; }
  const std::string& name() const { return name_; }
  // A column of the line as written, from 1, for a place the normalised text
  // does not hold (the character past the longest line, a line other than the
  // one being compiled); 0 otherwise.
  std::uint32_t column() const { return column_; }
  // For an error found after pass one: the line it concerns (from 1); 0 for
  // the line being compiled.
  std::uint32_t line() const { return line_; }

 private:
  std::string_view culprit_;
  std::string name_;
  std::uint32_t column_;
  std::uint32_t line_;
};

[[noreturn]] void compile_error(const std::string& message, std::string_view culprit,
                                std::string_view name = {});

}  // namespace zef
