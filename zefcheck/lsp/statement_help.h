// What the language server shows for a keyword under the mouse: the
// statement's operand text and the record it writes, as the manual's table
// of statements gives them, in CommandTable order.
#pragma once

#include <array>
#include <string_view>

#include "compiler/statements.h"

namespace zefcheck::lsp {

// One row of the table below. Its three views point at string literals, so a row costs no
// allocation and stays valid for the whole run.
struct StatementHelp {
  // Compared with the command table's keyword at the same index, so the spelling must match
  // exactly, the ":=" of the assignment row included.
  std::string_view keyword;
  // Text for display only: the check below compares keywords alone, so a change to a statement's
  // operands or record has to be carried over here by hand.
  std::string_view operands;
  std::string_view record;
};

// clang-format off
inline constexpr std::array<StatementHelp, 25> kStatementHelp{{
    {"EOF",         "ignored",                                     "4 bytes"},
    {"IF",          "condition and its operand list",              "8 bytes and the condition's operands"},
    {"GOTO",        "label",                                       "4 bytes; the next field holds the label's offset"},
    {"PLAY",        "\"text\"",                                    "4 bytes, the text, a zero byte"},
    {"PRINT",       "\"text\"",                                    "4 bytes, the text, a zero byte"},
    {"SETPOSITION", "(number,number,number)",                      "16 bytes"},
    {"WAIT",        "(number)",                                    "8 bytes"},
    {"ONCRASH",     "label",                                       "6 bytes: header, the label's offset"},
    {"GOSUB",       "label",                                       "6 bytes: header, the label's offset"},
    {"RETURN",      "ignored",                                     "4 bytes"},
    {"SETVAR",      "(variable,number)",                           "8 bytes"},
    {"ADDVAR",      "(variable,number)",                           "8 bytes"},
    {"SETBITMASK",  "(variable,number,number)",                    "10 bytes"},
    {"PRINTVAR",    "(variable,\"text\")",                         "6 bytes, the text, a zero byte"},
    {"MOVEVAR",     "(variable,variable)",                         "8 bytes"},
    {"RESET",       "ignored",                                     "4 bytes"},
    {"VIEW",        "(number,\"text\")",                           "8 bytes, the text, a zero byte"},
    {"ONSTALL",     "label",                                       "6 bytes: header, the label's offset"},
    {"RETURN2",     "ignored",                                     "4 bytes"},
    {":=",          "an assignment, `target := expression`",       "4 × operands + 10 bytes"},
    {"NOMENU",      "ignored",                                     "4 bytes"},
    {"MENU",        "ignored",                                     "4 bytes"},
    {"EQU",         "name and value",                              "no record"},
    {"ENDIF",       "ignored",                                     "no record"},
    {"KEY",         "ignored",                                     "no record; the statement has no effect"},
}};
// clang-format on

constexpr bool help_follows_the_command_table() {
  // Runs at compile time, where an index past the end of the command table is no constant
  // expression: a help table that is too long also stops the build.
  for (std::size_t i = 0; i < kStatementHelp.size(); ++i) {
    // Compares place by place, so the same keywords in another order fail too: with GOTO and PLAY
    // exchanged, the result is false at i = 2.
    if (kStatementHelp[i].keyword != zef::kCommandTable[i].keyword) return false;
  }
  // The loop sees only as many commands as there are help rows; a command added at the end of the
  // command table is noticed here.
  return kStatementHelp.size() == zef::kCommandTable.size();
}
static_assert(help_follows_the_command_table());

}  // namespace zefcheck::lsp
