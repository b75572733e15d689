// A compiler error that knows what it is about.
//
// Every error of the compiler ends the run with one message. A CompileError
// carries its kind, so that the tools built on the compiler tell errors apart
// by kind and never by their text, the part of the line being compiled that
// the message concerns (a view into that line's normalised text, or an
// explicit column when the part lies outside it) and the name concerned, if
// any: the unknown variable, the label defined twice, the first word that is
// no keyword. The driver turns the view into a column of the line as written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/fatal_error.h"

namespace zef {

enum class ErrorKind : std::uint8_t {
  kCannotRead,        // "Cannot read input file!"
  kLineTooLong,       // "Line too long"
  kSyntaxError,       // "Syntax Error": the first word is no keyword
  kUnknownVariable,   // "Unknown Variable"
  kBadString,         // "Bad string expected"
  kBadFrequency,      // "Bad frequency"
  kBadEquate,         // "Bad Equate"
  kSyntaxErrorInIf,   // "Syntax error in IF command"
  kUnknownCondition,  // "Unknown condition"
  kIfEndifMismatch,   // "IF .. ENDIF mismatch"
  kDuplicateLabel,    // "Duplicate Label"
  kUnknownLabel,      // "Unknown label : NAME"
  kRecordTooLong,     // "Record too long"
  kScenarioTooLong,   // "Scenario file too long"
  // A table of the compiler is full.
  kTooManyLabels,
  kTooManyLabelReferences,
  kTooManyNestedIfs,
  kTooManyEquates,
};

// How the message of an error of this kind ends: the limit errors and the
// unknown label announce that the run ends.
constexpr std::string_view aborting_ending(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::kTooManyLabels:
    case ErrorKind::kTooManyLabelReferences:
    case ErrorKind::kTooManyNestedIfs:
    case ErrorKind::kTooManyEquates:
      return " - Aborting!";
    case ErrorKind::kUnknownLabel:
      return " ..Aborting!!!";
    default:
      return "";
  }
}

// Errors after which nothing later in the script can be judged: a table of
// the compiler is full, the file is at its longest, the script cannot be read.
constexpr bool ends_every_check(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::kTooManyLabels:
    case ErrorKind::kTooManyLabelReferences:
    case ErrorKind::kTooManyNestedIfs:
    case ErrorKind::kTooManyEquates:
    case ErrorKind::kScenarioTooLong:
    case ErrorKind::kCannotRead:
      return true;
    default:
      return false;
  }
}

class CompileError : public common::FatalError {
 public:
  // `message` is the text ZEF prints, ending in aborting_ending(kind).
  CompileError(ErrorKind kind, const std::string& message, std::string_view culprit = {},
               std::string name = {}, std::uint32_t column = 0, std::uint32_t line = 0)
      : common::FatalError(message),
        kind_(kind),
        message_size_(message.ends_with(aborting_ending(kind))
                          ? message.size() - aborting_ending(kind).size()
                          : message.size()),
        culprit_(culprit),
        name_(std::move(name)),
        column_(column),
        line_(line) {}

  ErrorKind kind() const { return kind_; }
  bool is(ErrorKind kind) const { return kind_ == kind; }
  // The message without the ending that announces the run's end.
  std::string_view message() const { return std::string_view(what(), message_size_); }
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
  ErrorKind kind_;
  std::size_t message_size_;
  std::string_view culprit_;
  std::string name_;
  std::uint32_t column_;
  std::uint32_t line_;
};

[[noreturn]] void compile_error(ErrorKind kind, const std::string& message,
                                std::string_view culprit = {}, std::string_view name = {});

}  // namespace zef
