// The statement parser: one line of the script becomes at most one record.
//
// A line is empty, a comment (";" first), a label definition ("name:"), an
// assignment ("name := ..."), or a keyword statement. The keyword's position
// in the CommandTable is the statement type, and for types 0..21 also the
// record type written into the file; EQU, ENDIF and KEY write no record.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "compiler/compiler_state.h"
#include "compiler/operand_signature.h"
#include "compiler/records.h"
#include "compiler/scenario_file.h"

namespace zef {

// How a statement's operand text is compiled.
enum class OperandForm : std::uint8_t {
  kNone,         // ignored
  kIfCondition,  // condition(operands), see conditions.h
  kGotoLabel,    // label name, patched into the next field
  kLabelWord,    // label name, patched into one word after the header
  kQuotedText,   // "text"
  kOperandList,  // (operands) along the signature
  kAssignment,   // recognised by ":=", never by its keyword
  kEquate,       // name value
  kEndIf,        // closes the innermost IF block
};

struct Command {
  std::string_view keyword;
  OperandForm form;
  OperandSignature signature;  // for kOperandList
};

// clang-format off
inline constexpr std::array<Command, 25> kCommandTable{{
    /*  0 */ {"EOF",         OperandForm::kNone,        ""},
    /*  1 */ {"IF",          OperandForm::kIfCondition, ""},
    /*  2 */ {"GOTO",        OperandForm::kGotoLabel,   ""},
    /*  3 */ {"PLAY",        OperandForm::kQuotedText,  ""},
    /*  4 */ {"PRINT",       OperandForm::kQuotedText,  ""},
    /*  5 */ {"SETPOSITION", OperandForm::kOperandList, "FFF"},
    /*  6 */ {"WAIT",        OperandForm::kOperandList, "F"},
    /*  7 */ {"ONCRASH",     OperandForm::kLabelWord,   ""},
    /*  8 */ {"GOSUB",       OperandForm::kLabelWord,   ""},
    /*  9 */ {"RETURN",      OperandForm::kNone,        ""},
    /* 10 */ {"SETVAR",      OperandForm::kOperandList, "VX"},
    /* 11 */ {"ADDVAR",      OperandForm::kOperandList, "VX"},
    /* 12 */ {"SETBITMASK",  OperandForm::kOperandList, "VXX"},
    /* 13 */ {"PRINTVAR",    OperandForm::kOperandList, "VS"},
    /* 14 */ {"MOVEVAR",     OperandForm::kOperandList, "VV"},
    /* 15 */ {"RESET",       OperandForm::kNone,        ""},
    /* 16 */ {"VIEW",        OperandForm::kOperandList, "FS"},
    /* 17 */ {"ONSTALL",     OperandForm::kLabelWord,   ""},
    /* 18 */ {"RETURN2",     OperandForm::kNone,        ""},
    /* 19 */ {":=",          OperandForm::kAssignment,  ""},
    /* 20 */ {"NOMENU",      OperandForm::kNone,        ""},
    /* 21 */ {"MENU",        OperandForm::kNone,        ""},
    /* 22 */ {"EQU",         OperandForm::kEquate,      ""},
    /* 23 */ {"ENDIF",       OperandForm::kEndIf,       ""},
    /* 24 */ {"KEY",         OperandForm::kNone,        ""},
}};
// clang-format on

// What the tables must hold for the parser to work on them: a keyword is
// found by its first entry, so a second one would never be found; only an
// operand list has a signature; ":=" sits at the assignment's record type.
template <typename Table>
constexpr bool keywords_are_unique(const Table& table) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (table[i].keyword == table[j].keyword) return false;
    }
  }
  return true;
}

constexpr bool only_operand_lists_have_signatures() {
  for (const Command& command : kCommandTable) {
    if ((command.form == OperandForm::kOperandList) == command.signature.empty()) return false;
  }
  return true;
}

static_assert(keywords_are_unique(kCommandTable) && keywords_are_unique(kConditionTable));
static_assert(only_operand_lists_have_signatures());
static_assert(kCommandTable[kAssignmentType].form == OperandForm::kAssignment);
static_assert(kCommandTable[kIfType].keyword == "IF" && kCommandTable[kEquType].keyword == "EQU" &&
              kCommandTable[kEndIfType].keyword == "ENDIF");
static_assert(kCommandTable[kFirstTypeWithoutRecord - 1].keyword == "MENU");

// What a normalised line is, decided in this order: empty; a comment (";"
// first); a label definition (the first word directly followed by a colon
// that is not followed by "="); an assignment (an operand text beginning
// with ":=", whatever the first word is); a keyword statement; anything else
// is no statement ("Syntax Error").
enum class LineKind : std::uint8_t {
  kEmpty,
  kComment,
  kLabel,
  kAssignment,
  kStatement,
  kNoStatement,
};

struct LineForm {
  LineKind kind = LineKind::kEmpty;
  // The first word, which ends at a blank, any byte that read as a signed
  // 8-bit number is at most 32, ':', '(' or '"'. For a label: its name.
  std::string_view first_word;
  // After the first word, leading blanks removed; for a label, everything
  // after the colon (ignored).
  std::string_view operand_text;
  // The CommandTable position for a statement, kAssignmentType for an
  // assignment.
  std::uint16_t type = 0;
};

// All views of the result are into `line`.
LineForm classify_line(std::string_view line);

// The CommandTable position of `word`, if it is a keyword.
std::optional<std::uint16_t> find_command(std::string_view word);

// Compiles one normalised line (see SourceReader) and appends its record, if
// any, to `file`. Every error ends the run through fatal_error; a statement
// that fails leaves the labels, symbols and IF blocks as they were.
void parse_statement(std::string_view line, CompilerState& state, ScenarioFile& file);
// The same for a line already classified: `form` is classify_line(line).
void parse_statement(std::string_view line, const LineForm& form, CompilerState& state,
                     ScenarioFile& file);

// Emits the record header for types below 22 and encodes the operands.
void dispatch_command(std::uint16_t type, std::string_view operand_text, CompilerState& state);

// Ends the run when a table of the compiler is full; runs after every line.
void check_limits(const CompilerState& state);

}  // namespace zef
