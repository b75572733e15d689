#include "zefcheck/checker.h"

#include <algorithm>
#include <unordered_set>

#include "compiler/builtin_symbols.h"
#include "compiler/compile_error.h"
#include "compiler/compiler_state.h"
#include "compiler/labels.h"
#include "compiler/numbers.h"
#include "compiler/source_reader.h"
#include "zefcheck/flow.h"
#include "zefcheck/line_checks.h"
#include "zefcheck/mark_and_trim.h"
#include "zefcheck/suggestions.h"

namespace zefcheck {

namespace {

using zef::LineForm;
using zef::LineKind;

using zef::ErrorKind;
using zef::kEndIfType;
using zef::kEquType;
using zef::kIfType;

// ZEFCHECK writes no scenario file.
class NoScenarioFile final : public zef::ScenarioFile {
 public:
  void append(const std::uint8_t*, std::size_t) override {}
  void close() override {}
  void reopen_for_update() override {}
  void write_word_at(std::uint32_t, std::uint16_t) override {}
  void abandon() noexcept override {}
};

bool is_builtin(std::string_view name) {
  for (const zef::BuiltinSymbol& symbol : zef::kBuiltinSymbols) {
    if (symbol.name == name) return true;
  }
  return name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z';
}

std::string quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

std::string did_you_mean(const std::string& best) {
  return best.empty() ? "" : " (did you mean " + quoted(best) + "?)";
}

class Checker {
 public:
  explicit Checker(zef::ByteSource& script) : reader_(script, nullptr, true) {
    state_.symbols.add_letter_variables();
    state_.labels.set_current_line(&line_);
  }

  CheckReport run();

 private:
  void check_encoding();
  void check_line_ends();
  void compile_line(const LineForm& form);
  void report_error(const zef::CompileError& error, const LineForm& form);
  std::string describe(const zef::CompileError& error, const LineForm& form);
  std::string describe_unknown_variable(const zef::CompileError& error, const LineForm& form);
  void salvage(const LineForm& form, ErrorKind kind);
  void check_duplicate_equ(const LineForm& form);
  // `defined`: for an ENDIF, the end label it defined.
  void note_flow(const LineForm& form, std::string_view defined = {});
  // The line where a label (or, with `equ`, an EQU name) is first defined; 0
  // if none is.
  std::uint32_t first_definition(std::string_view name, bool equ) const;
  void pass_two();
  // Hands the line's diagnostics to the report, keeping the line as written
  // if they point at it.
  void finish_line() {
    for (const Diagnostic& diagnostic : line_diagnostics_) {
      if (diagnostic.line == line_.number) report_.lines.emplace(line_.number, line_.raw);
    }
    report_.diagnostics.insert(report_.diagnostics.end(), line_diagnostics_.begin(),
                               line_diagnostics_.end());
  }

  zef::SourceReader reader_;
  zef::ScriptLine line_;
  zef::CompilerState state_;
  NoScenarioFile file_;
  CheckReport report_;
  std::vector<Diagnostic> line_diagnostics_;  // of the line being checked
  std::vector<Diagnostic> pass_two_;
  std::unordered_set<std::string> failed_equs_;
  std::unordered_map<std::string, std::string> variable_suggestions_;
  // Unknown variables, by the index of their diagnostic: an EQU after the use
  // is worth a word.
  std::vector<std::pair<std::size_t, std::string>> unknown_variables_;
  bool utf16_ = false;
  bool had_error_ = false;
};

CheckReport Checker::run() {
  bool more = true;
  while (more && !report_.stopped) {
    line_diagnostics_.clear();
    try {
      more = reader_.read_script_line(line_);
    } catch (const zef::CompileError& error) {
      more = line_.line_feed;
      if (line_.number == 1) check_encoding();
      LineForm form = zef::classify_line(line_.text);
      report_error(error, form);
      check_line_ends();
      if (!report_.stopped) salvage(form, error.kind());
      finish_line();
      continue;
    }
    if (line_.number == 1) check_encoding();
    check_line_ends();
    LineForm form = zef::classify_line(line_.text);
    std::vector<Diagnostic> warnings;
    check_line(line_, form, state_.symbols, warnings);
    check_duplicate_equ(form);
    compile_line(form);
    line_diagnostics_.insert(line_diagnostics_.end(), warnings.begin(), warnings.end());
    finish_line();
  }
  if (!report_.stopped) {
    pass_two();
    report_.diagnostics.insert(report_.diagnostics.end(), pass_two_.begin(), pass_two_.end());
    std::vector<Diagnostic> whole = check_flow(report_);
    std::stable_sort(whole.begin(), whole.end(),
                     [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; });
    report_.diagnostics.insert(report_.diagnostics.end(), whole.begin(), whole.end());
  }
  // A name used before its EQU: say so where it is used.
  if (!unknown_variables_.empty()) {
    std::unordered_map<std::string_view, std::uint32_t> equ_lines;
    for (const FlowLine& flow : report_.flow) {
      if (flow.kind == LineKind::kStatement && flow.type == kEquType) {
        equ_lines.emplace(report_.name(flow), flow.line);
      }
    }
    for (const auto& [index, name] : unknown_variables_) {
      auto equ = equ_lines.find(name);
      if (equ != equ_lines.end()) {
        report_.diagnostics[index].text += " (it is defined by the EQU on line " +
                                           std::to_string(equ->second) + ", after this use)";
      }
    }
  }
  // The lines as written that the diagnostics of pass two and of the whole
  // script point at.
  std::unordered_set<std::uint32_t> wanted;
  for (const Diagnostic& diagnostic : report_.diagnostics) {
    if (!report_.lines.count(diagnostic.line)) wanted.insert(diagnostic.line);
  }
  for (const FlowLine& flow : report_.flow) {
    if (wanted.count(flow.line)) report_.lines.emplace(flow.line, std::string(report_.raw(flow)));
  }
  return std::move(report_);
}

// A CR that is not followed by a line feed ends no line (but the script's
// last byte may be one).
void Checker::check_line_ends() {
  std::size_t cr = line_.raw.find('\r');
  if (cr == std::string::npos || line_.raw.find_first_not_of('\r', cr) == std::string::npos) {
    return;
  }
  line_diagnostics_.push_back(Diagnostic{
      Severity::kWarning, line_.number, static_cast<std::uint32_t>(cr + 1), 1,
      "a CR without a line feed ends no line: ZEF reads what follows it as part of this line, "
      "so only the first statement counts",
      "cr-line-ends"});
}

void Checker::check_encoding() {
  const std::string& raw = line_.raw;
  auto bytes = [&](std::string_view prefix) { return std::string_view(raw).starts_with(prefix); };
  std::size_t zeros = static_cast<std::size_t>(std::count(raw.begin(), raw.end(), '\0'));
  if (bytes("\xFF\xFE") || bytes("\xFE\xFF") || (raw.size() >= 4 && zeros * 3 >= raw.size())) {
    utf16_ = true;
    line_diagnostics_.push_back(Diagnostic{
        Severity::kWarning, 1, 1, 1,
        "the script is UTF-16 text: ZEF reads it a byte at a time, so no line reads as written; "
        "save it as ASCII",
        "utf-16"});
  } else if (bytes("\xEF\xBB\xBF")) {
    line_diagnostics_.push_back(Diagnostic{
        Severity::kWarning, 1, 1, 3,
        "the script starts with a UTF-8 byte-order mark, which ZEF reads as three characters of "
        "the first line; save the script without it",
        "byte-order-mark"});
  }
}

void Checker::compile_line(const LineForm& form) {
  // The end label an ENDIF defines, for a later "defined twice".
  std::string end_label;
  if (form.kind == LineKind::kStatement && form.type == kEndIfType) {
    end_label = std::string(state_.if_blocks.innermost_label());
  }
  try {
    zef::parse_statement(line_.text, form, state_, file_);
  } catch (const zef::CompileError& error) {
    report_error(error, form);
    if (!report_.stopped) salvage(form, error.kind());
    return;
  }
  note_flow(form, end_label);
}

void Checker::report_error(const zef::CompileError& error, const LineForm& form) {
  if (zef::ends_every_check(error.kind())) report_.stopped = true;
  // A UTF-16 script fails on every line: the first failure says it all.
  if (utf16_ && had_error_) return;
  const std::string& name = error.name();
  if (error.is(ErrorKind::kUnknownVariable) && failed_equs_.count(name)) {
    return;  // its EQU failed, and was reported there
  }
  Diagnostic diagnostic = mark(line_, error.culprit(), Severity::kError, describe(error, form));
  if (error.column() != 0) {
    diagnostic.column = error.column();
    diagnostic.length = 1;
  }
  had_error_ = true;
  if (error.is(ErrorKind::kUnknownVariable)) {
    unknown_variables_.emplace_back(report_.diagnostics.size() + line_diagnostics_.size(), name);
  }
  line_diagnostics_.push_back(std::move(diagnostic));
  if (error.is(ErrorKind::kDuplicateLabel)) {
    if (std::uint32_t first = first_definition(name, false); first != 0) {
      line_diagnostics_.push_back(
          Diagnostic{Severity::kNote, first, 0, 1, quoted(name) + " is first defined here", {}});
    }
  }
}

std::string Checker::describe(const zef::CompileError& error, const LineForm& form) {
  const std::string message(error.message());
  const std::string& name = error.name();
  switch (error.kind()) {
    case ErrorKind::kUnknownVariable:
      return describe_unknown_variable(error, form);
    case ErrorKind::kSyntaxError: {
      if (form.first_word.empty()) {
        if (std::string_view(line_.raw).starts_with("\xEF\xBB\xBF")) {
          return message + " (the byte-order mark before the first word is read as text)";
        }
        return message + ": a line cannot start with " + quoted(line_.text.substr(0, 1));
      }
      std::string text = message + ": " + quoted(name) + " is no keyword";
      if (form.operand_text.starts_with(':')) {
        return text + " (a label's colon must follow its name directly)";
      }
      Suggestion suggestion(name);
      for (const zef::Command& command : zef::kCommandTable) suggestion.consider(command.keyword);
      return text + did_you_mean(suggestion.best());
    }
    case ErrorKind::kUnknownCondition: {
      std::string text = message + " " + quoted(name);
      if (name.ends_with(' ')) return text + " (no blank may stand before the parenthesis)";
      Suggestion suggestion(name);
      for (const zef::Condition& condition : zef::kConditionTable) {
        suggestion.consider(condition.keyword);
      }
      return text + did_you_mean(suggestion.best());
    }
    case ErrorKind::kDuplicateLabel: {
      std::string text = message + " " + quoted(name);
      if (name.starts_with("IFLBL")) text += " (IFLBLn is the end label of the n-th IF block)";
      return text;
    }
    case ErrorKind::kSyntaxErrorInIf:
      return message + " (an IF needs a condition and its operands in parentheses: IF GEARUP())";
    case ErrorKind::kBadFrequency:
      return message + " (a frequency is 100.00 to 199.99)";
    case ErrorKind::kBadString:
      return message + " (the text must stand in double quotes)";
    case ErrorKind::kBadEquate:
      return message + (name.empty() ? "" : " " + quoted(name)) +
             " (EQU needs a name and a whole number other than -1 and 65535)";
    case ErrorKind::kLineTooLong:
      return message + ": more than 255 characters (" + std::to_string(line_.raw_length) +
             " as written)";
    case ErrorKind::kRecordTooLong:
      return message + ": the statement needs more than 200 bytes";
    case ErrorKind::kIfEndifMismatch:
      return message + ": this ENDIF has no open IF";
    default:
      return message;
  }
}

std::string Checker::describe_unknown_variable(const zef::CompileError& error,
                                               const LineForm& form) {
  const std::string message(error.message());
  const std::string& name = error.name();
  if (name.empty()) {
    std::string_view culprit = error.culprit();
    bool blank = culprit.data() != nullptr &&
                 culprit.data() < line_.text.data() + line_.text.size() && culprit.data()[0] == ' ';
    if (form.kind == LineKind::kAssignment) {
      return message + ": an operand is missing (a number or a sign cannot stand alone)";
    }
    return message + ": the name is empty" + (blank ? " (a blank before a name ends it)" : "");
  }
  std::string text = message + " " + quoted(name);
  if (form.kind == LineKind::kAssignment && name.find(';') != std::string::npos) {
    return text + " (a comment after an assignment becomes part of its last name)";
  }
  if (form.kind == LineKind::kAssignment &&
      name.find_first_not_of("0123456789.+-") == std::string::npos) {
    return text + " (an assignment's operands are names: name the number with EQU first)";
  }
  // The table only grows by EQUs, so one search a name is enough for
  // the many uses a misspelt name may have.
  auto cached = variable_suggestions_.find(name);
  if (cached == variable_suggestions_.end()) {
    Suggestion suggestion(name);
    state_.symbols.for_each_name(
        [&](std::string_view candidate) { suggestion.consider(candidate); });
    cached = variable_suggestions_.emplace(name, suggestion.best()).first;
  }
  return text + did_you_mean(cached->second);
}

// What later lines depend on survives a line in error.
void Checker::salvage(const LineForm& form, ErrorKind kind) {
  if (form.kind == LineKind::kLabel && kind == ErrorKind::kLineTooLong) {
    try {
      state_.labels.define_label(form.first_word, state_.records.output_offset());
      note_flow(form);
    } catch (const zef::CompileError&) {
    }
  }
  if (form.kind == LineKind::kNoStatement && kind == ErrorKind::kSyntaxError) {
    // A misspelt IF or ENDIF still opens or closes its block, so that the
    // blocks around it pair as meant.
    Suggestion suggestion(form.first_word);
    suggestion.consider("IF");
    suggestion.consider("ENDIF");
    if (suggestion.best() == "IF")
      state_.if_blocks.open_block(state_.records.output_offset(), state_.labels);
    if (suggestion.best() == "ENDIF" && state_.if_blocks.depth() != 0) {
      try {
        state_.if_blocks.compile_endif(state_.records, state_.labels);
      } catch (const zef::CompileError&) {
        state_.if_blocks.close_block();  // its end label is a label of the script
      }
    }
    return;
  }
  if (form.kind != LineKind::kStatement) return;
  if (form.type == kIfType) {
    // The IF in error still opens its block, for its ENDIF.
    state_.if_blocks.open_block(state_.records.output_offset(), state_.labels);
    note_flow(form);
  } else if (form.type == kEndIfType) {
    if (state_.if_blocks.depth() != 0) {
      state_.if_blocks.close_block();
      note_flow(form);
    }
  } else if (form.type == kEquType) {
    std::string_view name = zef::equ_name(form.operand_text);
    if (!name.empty()) failed_equs_.emplace(name);
  }
}

void Checker::check_duplicate_equ(const LineForm& form) {
  if (form.kind != LineKind::kStatement || form.type != kEquType) return;
  std::string_view name = zef::equ_name(form.operand_text);
  std::optional<std::uint16_t> known = state_.symbols.lookup(name);
  std::string_view value_text = form.operand_text.substr(
      static_cast<std::size_t>(name.data() + name.size() - form.operand_text.data()));
  std::optional<std::int32_t> value = zef::scan_decimal_integer(value_text);
  if (!known || !value || static_cast<std::uint16_t>(*value) == *known) return;
  std::string given = std::to_string(static_cast<std::uint16_t>(*value));
  if (is_builtin(name)) {
    line_diagnostics_.push_back(mark(line_, name, Severity::kWarning,
                                     quoted(name) + " is a built-in variable (" +
                                         std::to_string(*known) + "): this EQU of " + given +
                                         " is never found",
                                     "duplicate-equ"));
    return;
  }
  std::uint32_t first = first_definition(name, true);
  line_diagnostics_.push_back(mark(line_, name, Severity::kWarning,
                                   quoted(name) + " is already " + std::to_string(*known) +
                                       ": this EQU of " + given + " is never found",
                                   "duplicate-equ"));
  if (first != 0) {
    line_diagnostics_.push_back(
        Diagnostic{Severity::kNote, first, 0, 1, quoted(name) + " is first defined here", {}});
  }
}

std::uint32_t Checker::first_definition(std::string_view name, bool equ) const {
  for (const FlowLine& flow : report_.flow) {
    bool defines = equ ? flow.kind == LineKind::kStatement && flow.type == kEquType
                       : flow.kind == LineKind::kLabel ||
                             (flow.kind == LineKind::kStatement && flow.type == kEndIfType);
    if (defines && report_.name(flow) == name) return flow.line;
  }
  return 0;
}

void Checker::note_flow(const LineForm& form, std::string_view defined) {
  if (form.kind != LineKind::kLabel && form.kind != LineKind::kStatement &&
      form.kind != LineKind::kAssignment) {
    return;
  }
  FlowLine flow;
  flow.line = line_.number;
  flow.kind = form.kind;
  flow.type = form.type;
  std::string_view name;
  if (form.kind == LineKind::kLabel) {
    name = form.first_word;
  } else if (form.kind == LineKind::kStatement) {
    zef::OperandForm operands = zef::kCommandTable[form.type].form;
    if (operands == zef::OperandForm::kGotoLabel || operands == zef::OperandForm::kLabelWord) {
      name = zef::label_use_name(form.operand_text);
    }
    if (form.type == kEquType) name = zef::equ_name(form.operand_text);
    if (form.type == kEndIfType) name = defined;
  }
  flow.column = line_.text.empty() ? 0 : line_.column_at(0);
  flow.name_column = line_.column_of(name);
  std::string_view raw = line_.raw;
  std::size_t first = std::min(raw.find_first_not_of(" \t"), raw.size());
  std::size_t last = raw.find_last_not_of(" \t\r");
  flow.raw_at = static_cast<std::uint32_t>(report_.sources.size());
  flow.raw_size = static_cast<std::uint32_t>(raw.size());
  flow.text_at = flow.raw_at + static_cast<std::uint32_t>(first);
  flow.text_size = last == std::string_view::npos || last < first
                       ? 0
                       : static_cast<std::uint32_t>(last + 1 - first);
  report_.sources += raw;
  flow.name_at = static_cast<std::uint32_t>(report_.sources.size());
  flow.name_size = static_cast<std::uint32_t>(name.size());
  report_.sources += name;
  report_.flow.push_back(std::move(flow));
}

void Checker::pass_two() {
  const std::vector<std::string>& open = state_.if_blocks.open_labels();
  auto is_open = [&](std::string_view name) {
    return std::find(open.begin(), open.end(), name) != open.end();
  };
  for (const zef::LabelTable::Unresolved& use : state_.labels.unresolved_references()) {
    std::string text = "Unknown label : " + std::string(use.name);
    if (is_open(use.name)) {
      text += ": this IF has no ENDIF";
    } else if (use.name.find_first_of("(\":") != std::string_view::npos) {
      text += " (no line can define a label whose name holds '(', '\"' or ':')";
    } else {
      Suggestion suggestion(use.name);
      state_.labels.for_each_name([&](std::string_view candidate) {
        if (state_.labels.is_defined(candidate)) suggestion.consider(candidate);
      });
      text += did_you_mean(suggestion.best());
    }
    pass_two_.push_back(
        Diagnostic{Severity::kError,
                   use.place.line,
                   use.place.column,
                   static_cast<std::uint32_t>(std::max<std::size_t>(1, use.name.size())),
                   std::move(text),
                   {}});
    if (is_open(use.name)) pass_two_.back().length = 2;
  }
  // A block whose end label a line of the script defines is still open;
  // the innermost first, as ZEF names it.
  for (auto it = open.rbegin(); it != open.rend(); ++it) {
    const std::string& label = *it;
    if (!state_.labels.is_defined(label)) continue;
    zef::LabelTable::Place place = state_.labels.first_reference_of(label);
    pass_two_.push_back(Diagnostic{Severity::kError,
                                   place.line,
                                   place.column,
                                   2,
                                   "IF .. ENDIF mismatch: this IF has no ENDIF (its end label " +
                                       label + " is a label of the script)",
                                   {}});
  }
}

}  // namespace

CheckReport check_script(zef::ByteSource& script) {
  return Checker(script).run();
}

}  // namespace zefcheck
