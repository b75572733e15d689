/*
 * Warns of script text that ZEF accepts but reads differently from how it looks, such as dropped
 * trailing text, missing operands, cut fractions or values too large for 16 bits. check_line makes
 * a LineChecker for one line; its check method scans the whole line for stray characters, then
 * picks the remaining checks by the line's kind and the command's operand form. Operand lists go
 * on to a check for each operand by its signature letter. Findings are appended to the caller's
 * vector, some with a fix. The pieces of text handed around are slices of the line, not copies,
 * because pointer differences between them give positions.
 */
#include "zefcheck/line_checks.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>

#include "compiler/assignment.h"
#include "compiler/conditions.h"
#include "compiler/labels.h"
#include "compiler/numbers.h"
#include "compiler/operands.h"
#include "compiler/records.h"
#include "compiler/upper_case.h"
#include "zefcheck/mark_and_trim.h"

namespace zefcheck {

namespace {

using zef::ScriptLine;

std::string quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

// `n` counts from 0: 0 gives "first", 3 gives "fourth" and 4 gives "5th".
std::string ordinal(std::size_t n) {
  static const char* const kNames[] = {"first", "second", "third", "fourth"};
  return n < 4 ? kNames[n] : std::to_string(n + 1) + "th";
}

std::string operands_word(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " operand" : " operands");
}

// Text that ZEF ignores, unless it is a comment.
bool is_ignored_text(std::string_view rest) {
  // Expects text that is trimmed already: a leading blank would count as ignored text, even before
  // a comment.
  return !rest.empty() && rest[0] != ';';
}

// The decimal form of a hexadecimal number written as 0x... (the line is
// upper case), if it is one that fits a word.
std::optional<std::string> hexadecimal_as_decimal(std::string_view text) {
  // Takes one optional sign, 0X and one to four digits: 0X1F gives "31" and -0X10 gives "-16".
  bool negative = !text.empty() && text[0] == '-';
  // The conditional binds more loosely than ||, so either sign skips one character.
  std::string_view digits = text.substr(negative || (!text.empty() && text[0] == '+') ? 1 : 0);
  // A bare 0X has no digits to convert. The limit of six characters counts the 0X, so five digits
  // are refused even if the first is a zero.
  if (!digits.starts_with("0X") || digits.size() == 2 || digits.size() > 6) return std::nullopt;
  unsigned value = 0;
  for (char c : digits.substr(2)) {
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    // One character that is no digit refuses the whole word, so no fix is made from half a number.
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  if (value > 0xFFFF) return std::nullopt;
  return (negative ? "-" : "") + std::to_string(value);
}

// What KEY(...) needs for the keys whose name is no character.
struct NamedKey {
  std::string_view name;
  int code;
};
// Names are in upper case because check_key compares them with the upper-cased key text; a new
// entry in lower case would not match. Two names may share a code, as ENTER and RETURN do.
constexpr NamedKey kNamedKeys[] = {
    {"ESC", 1}, {"ESCAPE", 1}, {"ENTER", 28}, {"RETURN", 28}, {"TAB", 15}, {"SPACE", 57},
    {"F1", 59}, {"F2", 60},    {"F3", 61},    {"F4", 62},     {"F5", 63},  {"F6", 64},
    {"F7", 65}, {"F8", 66},    {"F9", 67},    {"F10", 68},    {"F11", 87}, {"F12", 88},
};

// Joins the signed and the unsigned 16-bit ranges, so -1 and 65535 both pass. Expects the fraction
// to be cut off already: 65535.5 fits only once it is 65535.
bool fits_a_word(double whole) {
  return whole >= -32768 && whole <= 65535;
}

// Made for one line and used for one call of check: in_if_ is set for an IF and not reset, so a
// second call could give another statement the messages meant for an IF.
class LineChecker {
 public:
  // Keeps references to the line, the symbols and the output, which must all outlive the checker.
  LineChecker(const ScriptLine& line, const zef::SymbolTable& symbols, std::vector<Diagnostic>& out)
      : line_(line), symbols_(symbols), out_(out) {}

  // `part` says where the warning points. Where nothing is written, callers pass an empty slice at
  // the place where something is missing.
  void warn(std::string_view part, std::string text, std::string_view name) {
    out_.push_back(mark(line_, part, Severity::kWarning, std::move(text), name));
  }

  void check(const zef::LineForm& form);

 private:
  void check_label(const zef::LineForm& form);
  void check_look_alikes();
  void check_assignment(std::string_view operand_text);
  void check_range(std::size_t condition, std::string_view list);
  void check_frequency(std::string_view text);
  void check_fraction(char letter, std::string_view text, std::size_t index,
                      std::string_view keyword);
  // A warning that also carries the fix: `part` becomes `replacement`.
  void warn_with_fix(std::string_view part, std::string text, std::string_view name,
                     std::string replacement) {
    Diagnostic diagnostic = mark(line_, part, Severity::kWarning, std::move(text), name);
    // An empty part gets a length of 0, so its fix inserts text instead of overwriting what stands
    // there.
    diagnostic.fix = FixIt{line_.number, diagnostic.column, part.empty() ? 0 : diagnostic.length,
                           std::move(replacement)};
    out_.push_back(std::move(diagnostic));
  }
  void check_control_in_text();
  void check_quoted_text(std::string_view operand_text);
  void check_label_use(std::string_view operand_text);
  void check_equ(std::string_view operand_text);
  void check_operand_list(std::string_view list, zef::OperandSignature signature,
                          std::string_view keyword);
  void check_operand(const zef::OperandReading& operand, std::string_view keyword);
  void check_number(char letter, std::string_view extent, std::size_t index,
                    std::string_view keyword);
  void check_key(std::string_view operand, std::string_view extent, std::size_t index,
                 std::string_view keyword);
  // Warns of `rest` if ZEF ignores it and it is no comment; `what` makes the
  // warning's text.
  template <typename Text>
  void check_trailing(std::string_view rest, Text what) {
    // Blanks alone are no ignored text. `what` is called only once a warning is due, so a caller's
    // lambda may rely on there being some text left.
    rest = trim(rest);
    if (is_ignored_text(rest)) warn(rest, what(), "ignored-text");
  }

  const ScriptLine& line_;
  const zef::SymbolTable& symbols_;
  std::vector<Diagnostic>& out_;
  bool in_if_ = false;  // the operand list is an IF condition's
};

// The two character scans come first and run for lines of every kind. Labels and assignments then
// leave for their own checks, and what is left unless it is a statement gets no more.
void LineChecker::check(const zef::LineForm& form) {
  check_control_in_text();
  check_look_alikes();
  if (form.kind == zef::LineKind::kLabel) return check_label(form);
  if (form.kind == zef::LineKind::kAssignment) return check_assignment(form.operand_text);
  if (form.kind != zef::LineKind::kStatement) return;
  // form.type is used as an index only here, after the kinds other than a statement have returned.
  const zef::Command& command = zef::kCommandTable[form.type];
  std::string_view operand_text = form.operand_text;
  switch (command.form) {
    case zef::OperandForm::kNone:
    case zef::OperandForm::kEndIf:
      check_trailing(operand_text,
                     [&] { return "text after " + std::string(command.keyword) + " is ignored"; });
      break;
    case zef::OperandForm::kQuotedText:
      check_quoted_text(operand_text);
      break;
    case zef::OperandForm::kGotoLabel:
    case zef::OperandForm::kLabelWord:
      check_label_use(operand_text);
      break;
    case zef::OperandForm::kOperandList:
      if (!operand_text.empty() && operand_text[0] != '(') {
        // What the first operand is read from.
        std::string_view read;
        zef::read_operand_list(operand_text, command.signature,
                               [&](const zef::OperandReading& operand) {
                                 // If the reader reports no operand, `read` stays empty and the
                                 // message quotes just the skipped character.
                                 if (operand.index == 0) read = operand.extent;
                               });
        // The skipped first character is added back to show what was typed: for 100,5 the first
        // operand is read as 00, so two characters plus one give '100' is read as '00'.
        std::string text = "operands without parentheses are read from the second character (" +
                           quoted(operand_text.substr(0, read.size() + 1)) + " is read as " +
                           quoted(read) + ")";
        // The operands up to a comment, put in parentheses.
        std::string_view operands =
            trim(operand_text.substr(0, std::min(operand_text.find(';'), operand_text.size())));
        // A fix is offered only for plain ASCII without parentheses or quotes. Putting a new pair
        // around text that holds its own could change where the list or a quoted text ends.
        bool plain = std::all_of(operands.begin(), operands.end(), [](char c) {
          return static_cast<unsigned char>(c) < 128 && c != '(' && c != ')' && c != '"';
        });
        if (plain) {
          std::string fixed = "(" + std::string(operands) + ")";
          // The warning marks one character, while its fix replaces a longer stretch, so the two
          // spans are worked out separately.
          Diagnostic diagnostic =
              mark(line_, operand_text.substr(0, 1), Severity::kWarning, text, "parentheses");
          // From the keyword's end, so that the blanks before the operands go too.
          const char* after_keyword = form.first_word.data() + form.first_word.size();
          // This second diagnostic is not reported: it only turns the stretch from the keyword's
          // end to the last operand into a column and a length. With it, KEY 57 becomes KEY(57).
          Diagnostic span =
              mark(line_,
                   std::string_view(
                       after_keyword,
                       static_cast<std::size_t>(operands.data() + operands.size() - after_keyword)),
                   Severity::kWarning, "");
          diagnostic.fix = FixIt{line_.number, span.column, span.length, fixed};
          out_.push_back(std::move(diagnostic));
        } else {
          warn(operand_text.substr(0, 1), text, "parentheses");
        }
      }
      // Runs even after the warning about parentheses, so the operands as ZEF reads them are
      // checked too.
      check_operand_list(operand_text, command.signature, command.keyword);
      break;
    case zef::OperandForm::kIfCondition: {
      zef::ConditionText text = zef::split_condition(operand_text);
      // An index equal to the table's size means that no condition has this name, and the table
      // must not be indexed with it.
      std::size_t index = zef::find_condition(text.name);
      if (!text.valid() || index == zef::kConditionTable.size()) break;  // an error
      const zef::Condition& condition = zef::kConditionTable[index];
      // Must be set before the operand list is checked, as the message for text after the list
      // depends on it.
      in_if_ = true;
      check_operand_list(text.operands, condition.signature, condition.keyword);
      // Compares the operands with each other, which check_operand cannot do as it sees one at a
      // time.
      check_range(index, text.operands);
      break;
    }
    case zef::OperandForm::kEquate:
      check_equ(operand_text);
      break;
    case zef::OperandForm::kAssignment:
      break;
  }
}

// Between double quotes the reader drops control characters: a tab there
// is not in the text. (A comment line keeps them, being ignored whole.)
void LineChecker::check_control_in_text() {
  // The test is on the first character, so a line with a comment after a statement is still
  // scanned.
  if (line_.text.starts_with(';')) return;
  // Scans the line as written, since the characters looked for are dropped from the text that the
  // other checks see.
  const std::string& raw = line_.raw;
  bool in_quotes = false;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // Without the cast, bytes of UTF-8 text could be negative where char is signed and would pass
    // for control characters.
    auto byte = static_cast<unsigned char>(raw[i]);
    if (byte == '"') in_quotes = !in_quotes;
    // A carriage return is let through, so that one from a CRLF line end is not reported after a
    // quote that is never closed.
    if (in_quotes && byte < 32 && byte != '\r') {
      // Columns count bytes from 1, hence i + 1.
      Diagnostic diagnostic{Severity::kWarning,
                            line_.number,
                            static_cast<std::uint32_t>(i + 1),
                            1,
                            byte == '\t'
                                ? "a tab between quotes is dropped from the text"
                                : "a control character between quotes is dropped from the text",
                            "control-in-text",
                            {}};
      out_.push_back(std::move(diagnostic));
      // One warning a line is enough, however many such characters it holds.
      return;
    }
  }
}

void LineChecker::check_label(const zef::LineForm& form) {
  std::string_view rest = trim(form.operand_text);
  if (!is_ignored_text(rest)) return;
  // Classifies the text after the colon as if it stood on a line of its own. For a label followed
  // by a GOTO this finds a statement, and the message can say that a statement is lost, not just
  // some text.
  zef::LineKind kind = zef::classify_line(rest).kind;
  if (kind == zef::LineKind::kStatement || kind == zef::LineKind::kAssignment) {
    warn(rest,
         "the statement after the label is dropped: ZEF ignores everything after a label's colon",
         "after-label");
  } else {
    warn(rest, "text after a label's colon is ignored", "after-label");
  }
}

void LineChecker::check_quoted_text(std::string_view operand_text) {
  if (operand_text.empty()) return;  // an empty text, as written
  // Taken from the same function that extracts the text, so that the message shows what ZEF writes
  // and not a guess at it.
  std::string written = "\"" + std::string(zef::quoted_text(operand_text)) + "\"";
  // The position of the first quote picks the case: none at all, one that comes too late, one at
  // the start that is never closed, or a proper pair. Without quotes, HELLO loses both ends and is
  // written as ELL.
  std::size_t first_quote = operand_text.find('"');
  if (first_quote == std::string_view::npos) {
    warn(operand_text,
         "text without quotes loses its first and last characters: ZEF writes " + written,
         "quotes");
  } else if (first_quote != 0) {
    warn(operand_text,
         "text that does not start with a quote loses its first character: ZEF writes " + written,
         "quotes");
  } else if (std::size_t close = operand_text.find('"', 1); close == std::string_view::npos) {
    warn(operand_text,
         "text without a closing quote loses its last character: ZEF writes " + written, "quotes");
  } else {
    // `close` is still in scope here, as it was declared in the condition above. For "HI" X it is
    // 3, so the text from position 4 on is checked and X is reported.
    check_trailing(operand_text.substr(close + 1),
                   [] { return std::string("text after the closing quote is ignored"); });
  }
}

void LineChecker::check_label_use(std::string_view operand_text) {
  // The name must be a prefix of the operand text, as its size is used as the offset of what
  // follows it.
  std::string_view name = zef::label_use_name(operand_text);
  check_trailing(operand_text.substr(name.size()), [&] {
    return "only " + quoted(name) + " names the label: the rest of the line is ignored";
  });
}

void LineChecker::check_equ(std::string_view operand_text) {
  std::string_view name = zef::equ_name(operand_text);
  // The value starts where the name ends: the name is a slice of the operand text, so its end
  // pointer gives the offset. For SPEED 250 that is 5, which leaves the blank and 250.
  std::string_view value_text = operand_text.substr(
      static_cast<std::size_t>(name.data() + name.size() - operand_text.data()));
  // The length includes the blanks before the number, so it can be used as an offset into
  // value_text; `number` is trimmed for the messages.
  std::size_t length = zef::integer_length(value_text);
  std::optional<std::int32_t> value = zef::scan_decimal_integer(value_text);
  // Besides a missing name or value, this leaves out values whose low 16 bits are all ones, so -1
  // and 65535 alike.
  if (name.empty() || !value || static_cast<std::uint16_t>(*value) == 0xFFFF) return;  // an error
  std::string_view after = value_text.substr(length);
  std::string_view number = trim(value_text.substr(0, length));
  if (name.find_first_of(zef::kOperators) != std::string_view::npos) {
    // The message names the first operator in the name, which is where an assignment would split
    // it.
    char op = name[name.find_first_of(zef::kOperators)];
    warn(name,
         quoted(name) + " holds the operator '" + std::string(1, op) +
             "': an assignment splits the name there, so none can use it (write '_' instead)",
         "operator-in-name");
  }
  // Text that touches the number is part of what was meant as the value, so the whole word is
  // quoted. Text after a blank is treated as trailing text, where a comment is allowed.
  if (!after.empty() && !zef::is_c_space(after[0])) {
    std::string_view word = trim(value_text);
    word = word.substr(0, std::min(word.find(' '), word.size()));
    // Tested before the other cases, since 0X10 would otherwise be described as the number 0 with
    // text after it.
    if (std::optional<std::string> decimal = hexadecimal_as_decimal(word)) {
      warn_with_fix(
          word,
          "there are no hexadecimal numbers: " + quoted(word) + " is read as " + quoted(number),
          "number", *decimal);
    } else if (after.size() > 1 && after[0] == '.' && after[1] >= '0' && after[1] <= '9') {
      // A digit must follow the point: 2.5 is reported as a fraction, while 2. gets the general
      // warning below.
      warn(word,
           quoted(word) + " is read as " + quoted(number) + ": an EQU's value is a whole number",
           "fraction");
    } else {
      warn(
          word,
          quoted(word) + " is read as " + quoted(number) + ": the text after the number is ignored",
          "number");
    }
  } else {
    check_trailing(after, [] { return std::string("text after the EQU's value is ignored"); });
  }
  // Runs whatever was found after the number, so one value can get two warnings. The message shows
  // the low 16 bits: 70000 becomes 70000 - 65536 = 4464.
  if (*value < -32768 || *value > 65535) {
    warn(number,
         quoted(number) + " does not fit in 16 bits: the value is " +
             std::to_string(static_cast<std::uint16_t>(*value)),
         "overflow");
  }
}

// The reader calls back for the operands that the signature asks for, even when the list has
// ended, and says which ones it took from beyond it. The counts gathered there decide between
// missing operands, extra ones and plain trailing text.
void LineChecker::check_operand_list(std::string_view list, zef::OperandSignature signature,
                                     std::string_view keyword) {
  std::size_t given = 0;
  bool missing_read_as_zero = true;
  bool in_error = false;  // ZEF fails on an operand read after the list
  zef::OperandListEnd read =
      zef::read_operand_list(list, signature, [&](const zef::OperandReading& operand) {
        if (in_error) return;
        if (operand.after_list) {
          // Read from whatever follows the list: mostly nothing, so 0.
          char letter = operand.letter;
          // A missing operand with one of these letters is an error, which makes the warnings
          // about the list pointless; other letters can be read from what follows.
          if (letter == 'V' || letter == 'S' || letter == 'R') in_error = true;
          // One value other than 0 is enough to change the message, as the missing operands then
          // pick up text from behind the list.
          if (zef::read_decimal(operand.text) != 0) missing_read_as_zero = false;
          return;
        }
        // Counts operands inside the list only, so signature.size() - given is the number missing.
        ++given;
        check_operand(operand, keyword);
      });
  // Warnings already made for single operands stay; only those about the list as a whole are left
  // out.
  if (in_error || read.unclosed_text) return;  // an error
  bool closed = read.closed;
  std::size_t list_end = read.end;
  std::size_t position = read.rest;
  if (given < signature.size()) {
    std::string text =
        std::string(keyword) + " takes " + operands_word(signature.size()) + " but " +
        (given == 0 ? "none is" : std::to_string(given) + (given == 1 ? " is" : " are")) +
        " given: ";
    std::size_t missing = signature.size() - given;
    text += missing == 1 ? "the missing one" : "the missing ones";
    text += missing_read_as_zero ? (missing == 1 ? " reads as 0" : " read as 0")
                                 : " are read from the text after the list";
    // Marks the list's closing parenthesis, or the end of the list.
    warn(list_end == 0 ? list.substr(list.size()) : list.substr(list_end - 1, 1), text,
         "missing-operands");
  }
  // The reader stopped with the list still open, so whatever stands before the next closing
  // parenthesis is more than the command takes. If nothing stands there, no warning is given.
  if (!closed) {
    std::size_t close = list.find(')', position);
    std::size_t end = close == std::string_view::npos ? list.size() : close;
    std::string_view extra = trim(list.substr(position, end - position));
    if (!extra.empty()) {
      warn(extra,
           std::string(keyword) + " takes " + operands_word(signature.size()) + ": " +
               quoted(extra) + " is ignored",
           "extra-operands");
    }
    // Moves past the extra operands, so that they are not reported a second time as text after the
    // list.
    list_end = close == std::string_view::npos ? list.size() : close + 1;
  }
  // The limit to list.size() matters because substr throws for a start beyond the end.
  check_trailing(list.substr(std::min(list_end, list.size())), [&] {
    std::string text = "text after the operand list is ignored";
    if (!in_if_) return text;
    std::string_view rest = trim(list.substr(std::min(list_end, list.size())));
    // The word ends at a blank or a parenthesis, so AND followed directly by a parenthesis is
    // recognized too.
    std::string_view word = rest.substr(0, std::min(rest.find_first_of(" ("), rest.size()));
    if (word == "AND" || word == "OR") {
      return text + " (there is no " + std::string(word) +
             ": nest a second IF inside the first for both to hold)";
    }
    // A statement or an assignment after the condition suggests a one-line IF, which gets its own
    // advice; other text gets the plain message.
    zef::LineKind kind = zef::classify_line(rest).kind;
    if (kind == zef::LineKind::kStatement || kind == zef::LineKind::kAssignment) {
      return text +
             " (there is no one-line IF: put the statement on a line of its own and close "
             "the block with ENDIF)";
    }
    return text;
  });
}

// The signature letter picks the check. A name is checked for text after it, S gets no check, C is
// a key, and the remaining letters are numbers.
void LineChecker::check_operand(const zef::OperandReading& operand, std::string_view keyword) {
  switch (operand.letter) {
    case 'V': {
      // The name ends at a blank: what follows it up to the comma is dropped.
      if (operand.name.empty()) return;  // an empty name is an error
      // The name is a prefix of the extent, so the rest starts at its size: SPD 2 has the name SPD
      // and the rest 2.
      std::string_view rest = trim(operand.extent.substr(operand.name.size()));
      if (!rest.empty()) {
        warn(rest,
             quoted(rest) + " after the variable name " + quoted(operand.name) +
                 " is ignored: a blank ends a name",
             "ignored-text");
      }
      return;
    }
    case 'S':
      return;
    case 'C':
      return check_key(operand.text, operand.extent, operand.index, keyword);
    default:
      return check_number(operand.letter, operand.extent, operand.index, keyword);
  }
}

// A key is either a character in quotes, looked for in `operand`, or a scan code, read from
// `extent`. The quote must be the very first character; after a blank the operand is read as a
// number.
void LineChecker::check_key(std::string_view operand, std::string_view extent, std::size_t index,
                            std::string_view keyword) {
  if (!operand.empty() && operand[0] == '"') {
    std::size_t close = operand.find('"', 1);
    if (close == 1) {
      // The reader takes the character right after the opening quote, which is here the closing
      // quote itself, code 34 in ASCII.
      warn(operand.substr(0, 2),
           "an empty key text reads its closing quote as the key (code 34): write the key "
           "between the quotes, or its scan code as a number",
           "key-text");
    } else if (close != std::string_view::npos && close > 2) {
      // A closing quote at position 2 encloses one character, which is right. "F1" has it at 3, so
      // ZEF would read only the F.
      std::string_view written = operand.substr(0, close + 1);
      std::string_view key = operand.substr(1, close - 1);
      std::string text = "only the first character of a key is read: " + quoted(key.substr(0, 1));
      // Upper case lets a key written as "esc" match the table too.
      std::string upper = zef::upper_case(key);
      for (const NamedKey& named : kNamedKeys) {
        if (named.name != upper) continue;
        std::string code = std::to_string(named.code);
        // The fix replaces the quotes as well: "F1" becomes the bare number 59.
        return warn_with_fix(written,
                             text + " (the " + upper +
                                 " key has no character: it is "
                                 "scan code " +
                                 code + ", KEY(" + code + "))",
                             "key-text", code);
      }
      warn(written, text, "key-text");
    }
    return;
  }
  std::string_view text = trim(extent);
  if (text.empty()) {
    warn(text,
         "the " + ordinal(index) + " operand of " + std::string(keyword) +
             " is empty: it reads as 0",
         "missing-operands");
    return;
  }
  // Counts from the start of the extent, blanks included, while `text` is trimmed; `start` makes
  // up for the difference. For a blank and then 30A, start is 1 and length 3, less than 1 + 3, so
  // 30A is reported as read as 30.
  std::size_t length = zef::integer_length(extent);
  std::int32_t value = zef::read_integer(extent);
  std::size_t start = static_cast<std::size_t>(text.data() - extent.data());
  if (length == 0 && text[0] == '"') {
    // Comes before the general case, which would only say that the text is no number and not that
    // the blank is the cause.
    warn(text, "a blank before the quote makes ZEF read a number: " + quoted(text) + " reads as 0",
         "number");
  } else if (length == 0) {
    warn(text, quoted(text) + " is not a number: it reads as 0", "number");
  } else if (length < start + text.size()) {
    // The size test keeps both characters after the number within the extent: 2.5 counts as a
    // fraction, 2. does not.
    bool fraction = extent.size() > length + 1 && extent[length] == '.' &&
                    extent[length + 1] >= '0' && extent[length + 1] <= '9';
    warn(text,
         quoted(text) + " is read as " + quoted(extent.substr(start, length - start)) +
             ": a key code is a whole number",
         fraction ? "fraction" : "number");
  }
  // Checked even if text follows the number, as the number read is written all the same. 65536 is
  // written as 0 and -32769 as 32767.
  if (value < -32768 || value > 65535) {
    warn(text,
         quoted(text) + " does not fit in 16 bits: written as " +
             std::to_string(static_cast<std::uint16_t>(value)),
         "overflow");
  }
}

// Looks first for text that the reader leaves out, then for a fraction that is dropped, then for a
// size that does not fit. One operand can therefore get several warnings.
void LineChecker::check_number(char letter, std::string_view extent, std::size_t index,
                               std::string_view keyword) {
  std::string_view text = trim(extent);
  if (text.empty()) {
    if (letter != 'R') {  // an empty frequency is an error
      warn(text,
           "the " + ordinal(index) + " operand of " + std::string(keyword) +
               " is empty: it reads as 0",
           "missing-operands");
    }
    return;
  }
  std::size_t start = static_cast<std::size_t>(text.data() - extent.data());
  std::size_t length = zef::decimal_length(extent);
  if (length < start + text.size()) {
    // When nothing could be read, length can be smaller than start; the test keeps the unsigned
    // subtraction from wrapping around.
    std::string_view read = extent.substr(start, length > start ? length - start : 0);
    // The sign is skipped only to recognize the prefix; the conversion gets the text with its
    // sign, so -0X1F is fixed to -31.
    std::string_view digits = text.substr(text[0] == '-' || text[0] == '+' ? 1 : 0);
    if (digits.starts_with("0X")) {
      std::string message =
          "there are no hexadecimal numbers: " + quoted(text) + " is read as " + quoted(read);
      if (std::optional<std::string> decimal = hexadecimal_as_decimal(text)) {
        warn_with_fix(text, message, "number", *decimal);
      } else {
        // Reached if the digits are wrong or too many, as in 0X12345: the warning stands, but
        // there is no number to offer.
        warn(text, message, "number");
      }
    } else if (length == 0 && symbols_.lookup(text)) {
      // A known variable's name is told apart from other text, as the likely mistake is to expect
      // its value here.
      warn(text,
           quoted(text) +
               " is a variable, not a number: it reads as 0 (names are not looked up here)",
           "number");
    } else if (length == 0) {
      warn(text, quoted(text) + " is not a number: it reads as 0", "number");
    } else {
      warn(text,
           quoted(text) + " is read as " + quoted(read) + ": the text after the number is ignored",
           "number");
    }
  }
  // Frequencies leave here, as they keep decimals and the tests for whole numbers below do not
  // suit them.
  if (letter == 'R') return check_frequency(text);  // an out-of-range one is an error
  check_fraction(letter, text, index, keyword);
  double value = zef::read_decimal(extent);
  // The range tests use the whole part, since that is what is written: 9999.5 still fits in four
  // digits.
  double whole = std::trunc(value);
  // Must come first: an infinite value would also fail the range tests below and get one of their
  // messages.
  if (!std::isfinite(value)) {
    warn(text, quoted(text) + " is too large for a number: written as 0", "overflow");
  } else if (letter == 'x' && (whole < 0 || whole > 9999)) {
    // Runs the real encoder on a list of this one operand, so the message shows the very digits
    // that would be written. The length of 4 is passed because the record's bytes are not a
    // terminated string.
    zef::OutputRecords record;
    std::string list = "(" + std::string(extent) + ")";
    zef::encode_operands(list, "x", record, symbols_);
    std::string written(reinterpret_cast<const char*>(record.record_bytes()), 4);
    warn(text, quoted(text) + " does not fit in four digits: written as " + quoted(written),
         "overflow");
  } else if (!fits_a_word(whole)) {
    warn(text,
         quoted(text) + " does not fit in 16 bits: written as " +
             std::to_string(zef::integer_part_word(value)),
         "overflow");
  }
}

// Characters that look like a double quote, a blank, a parenthesis or a
// comma, as word processors and some keyboards type them: ZEF reads their
// bytes as text.
struct LookAlike {
  // `bytes` is the character's UTF-8 form, `what` names it in the message and `meant` is the ASCII
  // character that the fix puts in its place.
  std::string_view bytes;
  std::string_view what;
  std::string_view meant;
};
constexpr LookAlike kLookAlikes[] = {
    {"\xE2\x80\x9C", "a curly quote (U+201C)", "\""},
    {"\xE2\x80\x9D", "a curly quote (U+201D)", "\""},
    {"\xC2\xA0", "a no-break space (U+00A0)", " "},
    {"\xEF\xBC\x88", "a full-width parenthesis (U+FF08)", "("},
    {"\xEF\xBC\x89", "a full-width parenthesis (U+FF09)", ")"},
    {"\xEF\xBC\x8C", "a full-width comma (U+FF0C)", ","},
};

// Returns an entry of the constant table, which stays valid for good, or null if none starts here.
// No entry is the start of another, so their order does not matter.
const LookAlike* look_alike_at(std::string_view text) {
  for (const LookAlike& look_alike : kLookAlikes) {
    if (text.starts_with(look_alike.bytes)) return &look_alike;
  }
  return nullptr;
}

// Outside quotes (and inside a quote that is never closed, where a curly
// quote was meant to close it) a look-alike is never what it seems. One
// warning a line, marking them all, with the line's text as meant.
void LineChecker::check_look_alikes() {
  std::string_view text = line_.text;
  if (text.starts_with(';')) return;
  // An odd count means that some quote is not closed. With "HI and a curly quote after it, the
  // count is 1 and the curly quote is reported; in a properly closed text it is left alone.
  bool balanced = std::count(text.begin(), text.end(), '"') % 2 == 0;
  bool in_quotes = false;
  std::size_t first = std::string_view::npos;
  std::size_t end = 0;
  const LookAlike* first_kind = nullptr;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') in_quotes = !in_quotes;
    const LookAlike* found = look_alike_at(text.substr(i));
    // Within an unclosed quote only the curly quotes count: a no-break space there may well belong
    // to the text.
    if (found == nullptr || (in_quotes && (balanced || found->meant != "\""))) continue;
    // The first one found names the warning; the span then grows to the end of the last one,
    // ordinary text between them included.
    if (first == std::string_view::npos) {
      first = i;
      first_kind = found;
    }
    end = i + found->bytes.size();
    // Stops on the character's last byte, as the loop adds one more.
    i = end - 1;
  }
  if (first_kind == nullptr) return;
  Diagnostic diagnostic =
      mark(line_, text.substr(first, end - first), Severity::kWarning,
           quoted(first_kind->bytes) + " is " + std::string(first_kind->what) + ", not " +
               (first_kind->meant == " " ? std::string("a blank") : quoted(first_kind->meant)) +
               ": ZEF reads it as text; type it again as " +
               (first_kind->meant == " " ? std::string("a blank") : quoted(first_kind->meant)),
           "look-alike");
  // The replacement is made from the line as written, which keeps its case.
  std::size_t raw_first = diagnostic.column - 1;
  // The diagnostic's column counts from 1 in the line as written, so one less is the index into
  // raw.
  std::string_view raw = std::string_view(line_.raw).substr(raw_first, diagnostic.length);
  std::string fixed;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (const LookAlike* found = look_alike_at(raw.substr(i))) {
      fixed += found->meant;
      // Skips all but the last byte of the character, which the loop's own step passes; otherwise
      // its remaining bytes would be copied into the fix.
      i += found->bytes.size() - 1;
    } else {
      fixed += raw[i];
    }
  }
  diagnostic.fix = FixIt{line_.number, diagnostic.column, diagnostic.length, std::move(fixed)};
  out_.push_back(std::move(diagnostic));
}

// The chain is read from left to right: B + C * D is (B + C) * D.
void LineChecker::check_assignment(std::string_view operand_text) {
  // Leaves the first two characters of the operand text out of the quoted expression; the limit
  // keeps substr from throwing on shorter text.
  std::string_view expression =
      trim(operand_text.substr(std::min<std::size_t>(2, operand_text.size())));
  std::vector<zef::AssignmentOperand> operands;
  zef::read_assignment_operands(
      operand_text, [&](const zef::AssignmentOperand& operand) { operands.push_back(operand); });
  // An operand carries the code of the operator after it, counted from 1 in kOperators: 1 and 2
  // are sums, 3 and 4 are products.
  auto is_sum = [](std::uint8_t code) { return code == 1 || code == 2; };
  auto is_product = [](std::uint8_t code) { return code == 3 || code == 4; };
  auto sum = std::find_if(operands.begin(), operands.end(),
                          [&](const zef::AssignmentOperand& o) { return is_sum(o.operator_code); });
  // The search starts at the sum, so only a product after it counts. B + C * D has the codes 1 and
  // 3 and is reported; B * C + D has 3 and 1, which reads the same either way. Without a sum the
  // search is empty and ends at the same place.
  auto product = std::find_if(sum, operands.end(), [&](const zef::AssignmentOperand& o) {
    return is_product(o.operator_code);
  });
  if (product == operands.end()) return;
  auto op = [](const zef::AssignmentOperand& o) {
    // Used only for the sum and the product found, whose codes are at least 1, so the subtraction
    // cannot wrap around.
    return quoted(zef::kOperators.substr(o.operator_code - 1u, 1));
  };
  std::string text = "there is no precedence: " + quoted(expression) +
                     " is read from left to right, so the " + op(*sum) + " is done before the " +
                     op(*product);
  // X + Y * Z: the product first, then the sum, gives what was meant.
  if (operands.size() == 3 && sum == operands.begin() && sum->operator_code == 1) {
    // Both operands are slices of the same line, so the stretch from the start of the second to
    // the end of the third includes the operator between them. 2 + 3 * 4 gives 20 from left to
    // right; rewritten as 3 * 4 + 2 it gives 14. A minus cannot be swapped like this, hence the
    // test for code 1.
    const char* from = operands[1].written.data();
    const char* to = operands[2].written.data() + operands[2].written.size();
    std::string fixed =
        std::string(trim(std::string_view(from, static_cast<std::size_t>(to - from)))) + " + " +
        std::string(operands[0].written);
    return warn_with_fix(expression, text + ": write " + quoted(fixed), "precedence", fixed);
  }
  warn(expression, text + ": split it into two assignments", "precedence");
}

// Conditions that hold while a value lies from their first number to their
// second; their first number operand, within the condition's operands.
struct RangeCondition {
  std::string_view keyword;
  // The high end is the operand right after this one, at low + 1.
  std::size_t low;
};
constexpr RangeCondition kRangeConditions[] = {
    {"ALTITUDE", 0}, {"PITCH", 0}, {"BANK", 0},      {"AIRSPEED", 0}, {"GROUNDSPEED", 0},
    {"FLAPS", 0},    {"POWER", 0}, {"CLIMBRATE", 0}, {"VARTEST", 1},  {"ALTAGL", 0},
};

// `condition` must be a valid index into the condition table, which check has made sure of. A
// condition that is not in the list above gets no warning.
void LineChecker::check_range(std::size_t condition, std::string_view list) {
  const zef::Condition& tested = zef::kConditionTable[condition];
  const RangeCondition* range = nullptr;
  for (const RangeCondition& candidate : kRangeConditions) {
    if (candidate.keyword == tested.keyword) range = &candidate;
  }
  if (range == nullptr) return;
  std::vector<std::string_view> operands;
  // Reads the list again to collect the operands' text, including any that the reader takes from
  // behind the list.
  zef::read_operand_list(list, tested.signature, [&](const zef::OperandReading& operand) {
    operands.push_back(operand.extent);
  });
  if (operands.size() < range->low + 2) return;
  std::string_view low = trim(operands[range->low]);
  std::string_view high = trim(operands[range->low + 1]);
  // The high end must lie after the low end in the line; otherwise the span built from the two
  // pointers below would have a negative length.
  if (low.empty() || high.empty() || low.data() + low.size() > high.data()) return;
  double low_value = zef::read_decimal(low);
  double high_value = zef::read_decimal(high);
  // Written as a negated test so that a value that is not a number returns as well. Equal ends are
  // fine, since such a range still holds one value.
  if (!(low_value > high_value)) return;
  std::string_view both(low.data(),
                        static_cast<std::size_t>(high.data() + high.size() - low.data()));
  // Swaps the texts as typed, not the values, so signs and decimals are kept: 500,100 becomes
  // 100,500.
  std::string fixed = std::string(high) + "," + std::string(low);
  warn_with_fix(both,
                std::string(tested.keyword) + " is never true: its low end " + quoted(low) +
                    " is above its high end " + quoted(high) + ": write " + quoted(fixed),
                "inverted-range", fixed);
}

// A frequency is written with two decimals, rounded: more decimals may
// round to the next channel, 113.899 to 113.90.
void LineChecker::check_frequency(std::string_view text) {
  std::size_t point = text.find('.');
  if (point == std::string_view::npos) return;
  std::size_t digits = 0;
  // Counts only the digits right after the point, so text behind the number is not taken for
  // decimals.
  while (point + 1 + digits < text.size() && text[point + 1 + digits] >= '0' &&
         text[point + 1 + digits] <= '9') {
    ++digits;
  }
  // With two decimals or fewer, nothing is rounded away.
  if (digits <= 2) return;
  // The part above 100 is rounded and the leading digits are put back as text: 113.899 gives 13.90
  // and then 113.90.
  double offset = zef::read_decimal(text) - 100.0;
  std::array<char, 32> buffer{};
  auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), offset,
                                    std::chars_format::fixed, 2);
  if (error != std::errc() || offset < 0 || offset >= 100) return;  // an error
  std::string written(buffer.data(), end);
  if (written.size() > 5) return;  // 200.00 or more: an error
  // An offset below 10 has four characters and needs a 0 as well: 5.25 becomes 105.25.
  written = (written.size() == 4 ? "10" : "1") + written;
  // More than two decimals are known to follow the point, so this is the number cut after two:
  // 113.89 for 113.899. It differs from 113.90 and is reported, while 113.891 rounds to 113.89 and
  // is not.
  std::string_view as_typed = text.substr(0, point + 3);
  // The rounded text has no plus sign, so one in the script must not count as a difference.
  if (as_typed.starts_with('+')) as_typed.remove_prefix(1);
  if (written == as_typed) return;
  warn_with_fix(text.substr(0, point + 1 + digits),
                quoted(text.substr(0, point + 1 + digits)) + " is written as " + written +
                    ": a frequency keeps two decimals, and the ones after them round it to "
                    "another channel",
                "frequency", written);
}

// X and x take the whole part of a number: 2.5 is 2, .5 is 0.
void LineChecker::check_fraction(char letter, std::string_view text, std::size_t index,
                                 std::string_view keyword) {
  if (letter != 'X' && letter != 'x') return;
  if (zef::decimal_length(text) != text.size()) return;  // warned of as a number
  double value = zef::read_decimal(text);
  // 2.0 loses nothing and passes; a value that is not finite is left to the overflow warning.
  if (!std::isfinite(value) || value == std::trunc(value)) return;
  // The cast cannot overflow: a double that still has a fraction is far below the limit of long
  // long.
  warn(text,
       quoted(text) + " is read as " + std::to_string(static_cast<long long>(std::trunc(value))) +
           ": the " + ordinal(index) + " operand of " + std::string(keyword) +
           " is a whole number, and its fraction is dropped",
       "fraction");
}

}  // namespace

void check_line(const zef::ScriptLine& line, const zef::LineForm& form,
                const zef::SymbolTable& symbols, std::vector<Diagnostic>& out) {
  // The vector may already hold findings for earlier lines; only those from this index on belong
  // to this line.
  std::size_t first = out.size();
  LineChecker(line, symbols, out).check(form);
  // A look-alike character explains whatever else is wrong with its line.
  auto look_alike = std::find_if(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                                 [](const Diagnostic& d) { return d.warning == "look-alike"; });
  if (look_alike != out.end()) {
    // Moved out before the resize, which destroys the element it came from. The line's other
    // warnings are dropped, and this one is put back alone.
    Diagnostic kept = std::move(*look_alike);
    out.resize(first);
    out.push_back(std::move(kept));
  }
}

}  // namespace zefcheck
