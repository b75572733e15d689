#include "zefcheck/line_checks.h"

#include <cmath>
#include <string>

#include "compiler/conditions.h"
#include "compiler/labels.h"
#include "compiler/numbers.h"
#include "compiler/operands.h"
#include "compiler/records.h"
#include "zefcheck/mark_and_trim.h"

namespace zefcheck {

namespace {

using zef::ScriptLine;

std::string quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

std::string ordinal(std::size_t n) {
  static const char* const kNames[] = {"first", "second", "third", "fourth"};
  return n < 4 ? kNames[n] : std::to_string(n + 1) + "th";
}

std::string operands_word(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " operand" : " operands");
}

// Text that ZEF ignores, unless it is a comment.
bool is_ignored_text(std::string_view rest) {
  return !rest.empty() && rest[0] != ';';
}

bool fits_a_word(double whole) {
  return whole >= -32768 && whole <= 65535;
}

class LineChecker {
 public:
  LineChecker(const ScriptLine& line, const zef::SymbolTable& symbols, std::vector<Diagnostic>& out)
      : line_(line), symbols_(symbols), out_(out) {}

  void warn(std::string_view part, std::string text, std::string_view name) {
    out_.push_back(mark(line_, part, Severity::kWarning, std::move(text), name));
  }

  void check(const zef::LineForm& form);

 private:
  void check_label(const zef::LineForm& form);
  void check_control_in_text();
  void check_quoted_text(std::string_view operand_text);
  void check_label_use(std::string_view operand_text);
  void check_equ(std::string_view operand_text);
  void check_operand_list(std::string_view list, zef::OperandSignature signature,
                          std::string_view keyword);
  void check_operand(char letter, std::string_view operand, std::string_view extent,
                     std::size_t index, std::string_view keyword);
  void check_number(char letter, std::string_view extent, std::size_t index,
                    std::string_view keyword);
  void check_key(std::string_view operand, std::string_view extent, std::size_t index,
                 std::string_view keyword);
  // Warns of `rest` if ZEF ignores it and it is no comment; `what` makes the
  // warning's text.
  template <typename Text>
  void check_trailing(std::string_view rest, Text what) {
    rest = trim(rest);
    if (is_ignored_text(rest)) warn(rest, what(), "ignored-text");
  }

  const ScriptLine& line_;
  const zef::SymbolTable& symbols_;
  std::vector<Diagnostic>& out_;
};

void LineChecker::check(const zef::LineForm& form) {
  check_control_in_text();
  if (form.kind == zef::LineKind::kLabel) return check_label(form);
  if (form.kind != zef::LineKind::kStatement) return;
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
        std::string_view read = operand_text.substr(1);
        read = read.substr(0, std::min(read.find_first_of(",)"), read.size()));
        warn(operand_text.substr(0, 1),
             "operands without parentheses are read from the second character (" +
                 quoted(operand_text.substr(0, read.size() + 1)) + " is read as " + quoted(read) +
                 ")",
             "parentheses");
      }
      check_operand_list(operand_text, command.signature, command.keyword);
      break;
    case zef::OperandForm::kIfCondition: {
      std::size_t paren = operand_text.find('(');
      if (paren == std::string_view::npos || paren == 0) break;  // an error
      std::size_t index = zef::find_condition(operand_text.substr(0, paren));
      if (index == zef::kConditionTable.size()) break;  // an error
      const zef::Condition& condition = zef::kConditionTable[index];
      check_operand_list(operand_text.substr(paren), condition.signature, condition.keyword);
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
  if (line_.text.starts_with(';')) return;
  const std::string& raw = line_.raw;
  bool in_quotes = false;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    auto byte = static_cast<unsigned char>(raw[i]);
    if (byte == '"') in_quotes = !in_quotes;
    if (in_quotes && byte < 32 && byte != '\r') {
      Diagnostic diagnostic{Severity::kWarning,
                            line_.number,
                            static_cast<std::uint32_t>(i + 1),
                            1,
                            byte == '\t'
                                ? "a tab between quotes is dropped from the text"
                                : "a control character between quotes is dropped from the text",
                            "control-in-text"};
      out_.push_back(std::move(diagnostic));
      return;
    }
  }
}

void LineChecker::check_label(const zef::LineForm& form) {
  std::string_view rest = trim(form.operand_text);
  if (!is_ignored_text(rest)) return;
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
  std::string written = "\"" + std::string(zef::quoted_text(operand_text)) + "\"";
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
    check_trailing(operand_text.substr(close + 1),
                   [] { return std::string("text after the closing quote is ignored"); });
  }
}

void LineChecker::check_label_use(std::string_view operand_text) {
  std::string_view name = zef::label_use_name(operand_text);
  check_trailing(operand_text.substr(name.size()), [&] {
    return "only " + quoted(name) + " names the label: the rest of the line is ignored";
  });
}

void LineChecker::check_equ(std::string_view operand_text) {
  std::string_view name = zef::equ_name(operand_text);
  std::string_view value_text = operand_text.substr(
      static_cast<std::size_t>(name.data() + name.size() - operand_text.data()));
  std::size_t length = zef::integer_length(value_text);
  std::optional<std::int32_t> value = zef::scan_decimal_integer(value_text);
  if (name.empty() || !value || static_cast<std::uint16_t>(*value) == 0xFFFF) return;  // an error
  std::string_view after = value_text.substr(length);
  std::string_view number = trim(value_text.substr(0, length));
  if (!after.empty() && !zef::is_c_space(after[0])) {
    std::string_view word = trim(value_text);
    word = word.substr(0, std::min(word.find(' '), word.size()));
    warn(word,
         quoted(word) + " is read as " + quoted(number) + ": the text after the number is ignored",
         "number");
  } else {
    check_trailing(after, [] { return std::string("text after the EQU's value is ignored"); });
  }
  if (*value < -32768 || *value > 65535) {
    warn(number,
         quoted(number) + " does not fit in 16 bits: the value is " +
             std::to_string(static_cast<std::uint16_t>(*value)),
         "overflow");
  }
}

void LineChecker::check_operand_list(std::string_view list, zef::OperandSignature signature,
                                     std::string_view keyword) {
  std::size_t position = list.empty() ? 0 : 1;
  bool closed = list.empty();  // the list ended before this operand
  std::size_t list_end = 0;    // past the list's closing parenthesis
  std::size_t given = 0;
  bool missing_read_as_zero = true;
  for (std::size_t index = 0; index < signature.size(); ++index) {
    char letter = signature[index];
    std::string_view operand = list.substr(position);
    std::size_t stop = list.find_first_of(",)", position);
    std::size_t end = stop == std::string_view::npos ? list.size() : stop;
    if (closed) {
      // Read from whatever follows the list: mostly nothing, so 0.
      if (letter == 'V' || letter == 'S' || letter == 'R') return;  // an error
      if (zef::read_decimal(operand) != 0) missing_read_as_zero = false;
    } else {
      ++given;
      check_operand(letter, operand, list.substr(position, end - position), index, keyword);
      if (letter == 'C' && operand.starts_with('"')) {
        // A quoted key is one character, which may be a comma or a
        // parenthesis: the list goes on after its closing quote.
        std::size_t after = position + (operand.size() > 2 && operand[2] == '"' ? 3 : 2);
        stop = list.find_first_of(",)", std::min(after, list.size()));
        end = stop == std::string_view::npos ? list.size() : stop;
      }
      if (letter == 'S') {
        // The text may hold commas and parentheses: the list goes on after
        // its closing quote. S is always the last letter.
        std::size_t open = list.find('"', position);
        std::size_t close = open == std::string_view::npos ? open : list.find('"', open + 1);
        if (close == std::string_view::npos) return;  // an error
        stop = list.find_first_of(",)", close + 1);
        end = stop == std::string_view::npos ? list.size() : stop;
        position = end;
      }
      if (stop == std::string_view::npos || list[stop] == ')') {
        closed = true;
        list_end = stop == std::string_view::npos ? list.size() : stop + 1;
      }
    }
    position = stop == std::string_view::npos ? list.size() : stop + 1;
  }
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
    list_end = close == std::string_view::npos ? list.size() : close + 1;
  }
  check_trailing(list.substr(std::min(list_end, list.size())),
                 [] { return std::string("text after the operand list is ignored"); });
}

void LineChecker::check_operand(char letter, std::string_view operand, std::string_view extent,
                                std::size_t index, std::string_view keyword) {
  switch (letter) {
    case 'V': {
      // The name ends at a blank: what follows it up to the comma is dropped.
      std::size_t end = 0;
      while (end < extent.size()) {
        auto byte = static_cast<unsigned char>(extent[end]);
        if (byte <= 32 || byte >= 128) break;
        ++end;
      }
      if (end == 0) return;  // an empty name is an error
      std::string_view rest = trim(extent.substr(end));
      if (!rest.empty()) {
        warn(rest,
             quoted(rest) + " after the variable name " + quoted(extent.substr(0, end)) +
                 " is ignored: a blank ends a name",
             "ignored-text");
      }
      return;
    }
    case 'S':
      return;
    case 'C':
      return check_key(operand, extent, index, keyword);
    default:
      return check_number(letter, extent, index, keyword);
  }
}

void LineChecker::check_key(std::string_view operand, std::string_view extent, std::size_t index,
                            std::string_view keyword) {
  if (!operand.empty() && operand[0] == '"') {
    std::size_t close = operand.find('"', 1);
    if (close != std::string_view::npos && close > 2) {
      warn(operand.substr(0, close + 1),
           "only the first character of a key is read: " + quoted(operand.substr(1, 1)), "number");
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
  std::size_t length = zef::integer_length(extent);
  std::int32_t value = zef::read_integer(extent);
  std::size_t start = static_cast<std::size_t>(text.data() - extent.data());
  if (length == 0 && text[0] == '"') {
    warn(text, "a blank before the quote makes ZEF read a number: " + quoted(text) + " reads as 0",
         "number");
  } else if (length == 0) {
    warn(text, quoted(text) + " is not a number: it reads as 0", "number");
  } else if (length < start + text.size()) {
    warn(text,
         quoted(text) + " is read as " + quoted(extent.substr(start, length - start)) +
             ": a key code is a whole number",
         "number");
  }
  if (value < -32768 || value > 65535) {
    warn(text,
         quoted(text) + " does not fit in 16 bits: written as " +
             std::to_string(static_cast<std::uint16_t>(value)),
         "overflow");
  }
}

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
    std::string_view read = extent.substr(start, length > start ? length - start : 0);
    std::string_view digits = text.substr(text[0] == '-' || text[0] == '+' ? 1 : 0);
    if (digits.starts_with("0X")) {
      warn(text,
           "there are no hexadecimal numbers: " + quoted(text) + " is read as " + quoted(read),
           "number");
    } else if (length == 0 && symbols_.lookup(text)) {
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
  if (letter == 'R') return;  // an out-of-range frequency is an error
  double value = zef::read_decimal(extent);
  double whole = std::trunc(value);
  if (!std::isfinite(value)) {
    warn(text, quoted(text) + " is too large for a number: written as 0", "overflow");
  } else if (letter == 'x' && (whole < 0 || whole > 9999)) {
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

}  // namespace

void check_line(const zef::ScriptLine& line, const zef::LineForm& form,
                const zef::SymbolTable& symbols, std::vector<Diagnostic>& out) {
  LineChecker(line, symbols, out).check(form);
}

}  // namespace zefcheck
