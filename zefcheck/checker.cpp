/*
 * Checks a script by running the compiler's own reader and statement parser over it, with a
 * scenario file that discards its bytes, and turns compile errors into diagnostics so that the
 * lines after them are still checked. For each line, the checks that need the state from before
 * the line run first, then the line is compiled; one that compiled is noted in the report's flow,
 * while one in error goes through salvage, which repairs the labels, IF blocks and EQU names that
 * later lines depend on. After the last line come the text behind a Ctrl-Z, the unresolved labels
 * and unclosed blocks, and the flow analysis, in that order. A limit error sets the report's
 * stopped flag and skips these later steps. The last step fills in what only the finished flow
 * shows: EQUs that come after a use, and the text of lines not kept earlier.
 */
#include "zefcheck/checker.h"

#include <algorithm>
#include <unordered_set>

#include "compiler/builtin_symbols.h"
#include "compiler/compile_error.h"
#include "compiler/compiler_state.h"
#include "compiler/labels.h"
#include "compiler/numbers.h"
#include "compiler/source_reader.h"
#include "compiler/symbols.h"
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
  // The parser needs a file to write to, so every operation is accepted and does nothing; the rest
  // of the compiler state works as in a real compilation.
  void append(const std::uint8_t*, std::size_t) override {}
  void close() override {}
  void reopen_for_update() override {}
  void write_word_at(std::uint32_t, std::uint16_t) override {}
  void abandon() noexcept override {}
};

// Tells a name that was in the symbol table before the script's first line from one that an EQU
// added. check_duplicate_equ words its warning by the answer, since a built-in name has no
// defining line to point at.
bool is_builtin(std::string_view name) {
  for (const zef::BuiltinSymbol& symbol : zef::kBuiltinSymbols) {
    if (symbol.name == name) return true;
  }
  // The letter variables are added to the table separately by add_letter_variables, so the loop
  // above does not cover them: 'Q' is built in, 'QQ' and 'q' are not by this test.
  return name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z';
}

std::string quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

// An empty `best` means that no candidate was near enough; the result is then empty too, so
// callers append it without a test.
std::string did_you_mean(const std::string& best) {
  return best.empty() ? "" : " (did you mean " + quoted(best) + "?)";
}

// Holds the state of one check. The label table keeps a pointer to line_, so a Checker must stay
// where it was constructed, and run() moves the report out, so it serves for one run.
class Checker {
 public:
  // reader_ and script_ share one source: check_after_ctrl_z goes on from the byte where the
  // reader stopped. The label table gets the address of line_, whose contents change with every
  // line read, so places it records follow the current line without being passed in.
  explicit Checker(zef::ByteSource& script) : reader_(script, nullptr, true), script_(script) {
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
  std::string number_in_assignment(const LineForm& form, const std::string& number);
  void check_equ_in_if(const LineForm& form);
  void check_equ_variable(const LineForm& form);
  void check_after_ctrl_z();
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
    // line_ is reused for the next line, so its text is copied now or lost. Notes that point at an
    // earlier line do not match here; run() finds their text in the flow at its end.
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
  // Kept apart from the report until pass_two returns, then appended after all diagnostics of
  // single lines.
  std::vector<Diagnostic> pass_two_;
  // Names whose EQU was in error. report_error drops unknown-variable errors for them, so one bad
  // EQU does not bring an error at each use.
  std::unordered_set<std::string> failed_equs_;
  std::unordered_map<std::string, std::string> variable_suggestions_;
  // Unknown variables, by the index of their diagnostic: an EQU after the use
  // is worth a word.
  std::vector<std::pair<std::size_t, std::string>> unknown_variables_;
  // The first EQU name of each value, for two names of one variable.
  std::unordered_map<std::uint16_t, std::string> equ_names_;
  // The replacement for the culprit of the error being described, if any.
  std::optional<std::string> error_fix_;
  std::string_view error_span_;  // what error_fix_ replaces, if not the error's culprit
  zef::ByteSource& script_;
  // Set by check_encoding from the first line; together with had_error_ it limits such a script to
  // its first error.
  bool utf16_ = false;
  bool had_error_ = false;
};

// Goes through the script line by line, then does the checks that need all of it. The order of the
// diagnostics matters: unknown_variables_ holds indexes into the report's list, so entries may
// only be added at its end.
CheckReport Checker::run() {
  bool more = true;
  while (more && !report_.stopped) {
    line_diagnostics_.clear();
    try {
      more = reader_.read_script_line(line_);
    } catch (const zef::CompileError& error) {
      // The exception left `more` unassigned by the read. A line that ended in a line feed may
      // have another after it; without one, this was the last.
      more = line_.line_feed;
      if (line_.number == 1) check_encoding();
      // Even an unreadable line is classified, because salvage needs to know whether it was a
      // label, an IF, an ENDIF or an EQU.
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
    // The warnings go to a list of their own and are added after compile_line, so a line's compile
    // error stands before them in the report.
    check_line(line_, form, state_.symbols, warnings);
    // The EQU checks must come before compile_line: once the line has compiled, its own name is in
    // the symbol table, and the lookups would find this EQU instead of an earlier one.
    check_duplicate_equ(form);
    check_equ_in_if(form);
    check_equ_variable(form);
    compile_line(form);
    line_diagnostics_.insert(line_diagnostics_.end(), warnings.begin(), warnings.end());
    finish_line();
  }
  if (!report_.stopped) check_after_ctrl_z();
  if (!report_.stopped) {
    // pass_two comes before check_flow because it fills meant_labels, which the flow analysis
    // reads from the report.
    pass_two();
    report_.diagnostics.insert(report_.diagnostics.end(), pass_two_.begin(), pass_two_.end());
    std::vector<Diagnostic> whole = check_flow(report_);
    // A stable sort, so that several findings on one line keep the order in which check_flow made
    // them.
    std::stable_sort(whole.begin(), whole.end(),
                     [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; });
    report_.diagnostics.insert(report_.diagnostics.end(), whole.begin(), whole.end());
  }
  // A name used before its EQU: say so where it is used.
  if (!unknown_variables_.empty()) {
    // The keys are views into the report's sources, which no longer grow at this point. emplace
    // keeps the first EQU of a name, the one whose value counts.
    std::unordered_map<std::string_view, std::uint32_t> equ_lines;
    for (const FlowLine& flow : report_.flow) {
      if (flow.kind == LineKind::kStatement && flow.type == kEquType) {
        equ_lines.emplace(report_.name(flow), flow.line);
      }
    }
    for (const auto& [index, name] : unknown_variables_) {
      // Names that no EQU defines keep their text as it is. An EQU found here must come after the
      // use, since one before it would have put the name in the symbol table.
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
  // Gathers the line numbers first, then walks the flow once, instead of searching the flow for
  // each diagnostic.
  for (const Diagnostic& diagnostic : report_.diagnostics) {
    if (!report_.lines.count(diagnostic.line)) wanted.insert(diagnostic.line);
  }
  for (const FlowLine& flow : report_.flow) {
    if (wanted.count(flow.line)) report_.lines.emplace(flow.line, std::string(report_.raw(flow)));
  }
  // report_ is a member, so a plain return would copy it; the move leaves this Checker without its
  // report.
  return std::move(report_);
}

// A CR that is not followed by a line feed ends no line (but the script's
// last byte may be one).
void Checker::check_line_ends() {
  // Only the first CR needs a look: if nothing but CRs follow it, they stand at the line's end and
  // are harmless. "A\r" passes, while "A\rB" is reported at column 2, the CR's own column counted
  // from 1.
  std::size_t cr = line_.raw.find('\r');
  if (cr == std::string::npos || line_.raw.find_first_not_of('\r', cr) == std::string::npos) {
    return;
  }
  line_diagnostics_.push_back(Diagnostic{
      Severity::kWarning,
      line_.number,
      static_cast<std::uint32_t>(cr + 1),
      1,
      "a CR without a line feed ends no line: ZEF reads what follows it as part of this line, "
      "so only the first statement counts",
      "cr-line-ends",
      {}});
}

// Looks at the first line only, and is called on both paths of run(), since that line may fail to
// read just because of its encoding.
void Checker::check_encoding() {
  const std::string& raw = line_.raw;
  auto bytes = [&](std::string_view prefix) { return std::string_view(raw).starts_with(prefix); };
  std::size_t zeros = static_cast<std::size_t>(std::count(raw.begin(), raw.end(), '\0'));
  // Without a byte-order mark, UTF-16 is recognised by its zero bytes, which make up about half of
  // plain Latin text. The limit is a third: 'A' 0 'B' 0 has 2 zeros in 4 bytes, and 2 * 3 >= 4.
  // Lines under 4 bytes are too short to judge by this.
  if (bytes("\xFF\xFE") || bytes("\xFE\xFF") || (raw.size() >= 4 && zeros * 3 >= raw.size())) {
    utf16_ = true;
    line_diagnostics_.push_back(Diagnostic{
        Severity::kWarning,
        1,
        1,
        1,
        "the script is UTF-16 text: ZEF reads it a byte at a time, so no line reads as written; "
        "save it as ASCII",
        "utf-16",
        {}});
  } else if (bytes("\xEF\xBB\xBF")) {
    line_diagnostics_.push_back(Diagnostic{
        Severity::kWarning,
        1,
        1,
        3,
        "the script starts with a UTF-8 byte-order mark, which ZEF reads as three characters of "
        "the first line; save the script without it",
        "byte-order-mark",
        {}});
  }
}

// Compiles a line that was read without error. One that compiles enters the flow here; for one
// that fails, salvage decides what is kept.
void Checker::compile_line(const LineForm& form) {
  // The end label an ENDIF defines, for a later "defined twice".
  std::string end_label;
  if (form.kind == LineKind::kStatement && form.type == kEndIfType) {
    // Taken before parsing, because compiling the ENDIF closes the block and its label is then no
    // longer the innermost.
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

// Turns one compile error into a diagnostic, unless an earlier one already covers it. Both callers
// run salvage afterwards, also when the error itself is suppressed here.
void Checker::report_error(const zef::CompileError& error, const LineForm& form) {
  // Comes before the early returns, so that an error which ends the check does so even when it is
  // not reported.
  if (zef::ends_every_check(error.kind())) report_.stopped = true;
  // A UTF-16 script fails on every line: the first failure says it all.
  if (utf16_ && had_error_) return;
  const std::string& name = error.name();
  if (error.is(ErrorKind::kUnknownVariable) && failed_equs_.count(name)) {
    return;  // its EQU failed, and was reported there
  }
  // describe() may set these two as a side effect. They are cleared first, or a fix for an earlier
  // error would be attached to this one.
  error_fix_.reset();
  error_span_ = {};
  Diagnostic diagnostic = mark(line_, error.culprit(), Severity::kError, describe(error, form));
  if (error_fix_) {
    // A span with null data means that the fix replaces the culprit already marked. Otherwise the
    // span is marked only to get its column and length.
    Diagnostic span =
        error_span_.data() != nullptr ? mark(line_, error_span_, Severity::kError, "") : diagnostic;
    diagnostic.fix = FixIt{line_.number, span.column, span.length, *error_fix_};
  }
  // A column given by the error itself wins over the culprit's place. The fix was built above and
  // keeps its own span.
  if (error.column() != 0) {
    diagnostic.column = error.column();
    diagnostic.length = 1;
  }
  had_error_ = true;
  if (error.is(ErrorKind::kUnknownVariable)) {
    // The index this diagnostic will have in the report: finish_line appends the line's list in
    // order, so with 7 reported and 1 already waiting it is 8. This must stand before the
    // push_back below.
    unknown_variables_.emplace_back(report_.diagnostics.size() + line_diagnostics_.size(), name);
  }
  line_diagnostics_.push_back(std::move(diagnostic));
  if (error.is(ErrorKind::kDuplicateLabel)) {
    // The failing line is not in the flow, so the search finds the earlier definition. A result of
    // 0 means that no line in the flow defines the label, and the note is left out.
    if (std::uint32_t first = first_definition(name, false); first != 0) {
      line_diagnostics_.push_back(Diagnostic{
          Severity::kNote, first, 0, 1, quoted(name) + " is first defined here", {}, {}});
    }
  }
}

// Adds to the compiler's message what the writer probably did wrong. It may also set error_fix_
// and error_span_, so report_error has to call it before it builds the fix.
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
      // Tested before the keyword suggestions: in "LOOP :" the first word is a label's name, and a
      // similar keyword would mislead.
      if (form.operand_text.starts_with(':')) {
        return text + " (a label's colon must follow its name directly)";
      }
      if (name == "END") {
        // END is taken for ENDIF inside an open block and for EOF outside one. salvage closes the
        // block on the same condition, so the fix offered and the later pairing agree.
        bool in_block = state_.if_blocks.depth() != 0;
        error_fix_ = in_block ? "ENDIF" : "EOF";
        return text + (in_block ? " (ENDIF closes an IF block; EOF ends the scenario)"
                                : " (EOF ends the scenario; ENDIF closes an IF block)");
      }
      if (name == "ELSE") {
        return text +
               " (there is no ELSE: close the block with ENDIF and test the opposite "
               "condition in an IF of its own)";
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

// Distinguishes an empty name, a comment read as part of a name, a number used as an operand and,
// last, a misspelling. The special cases come first because a similar variable name would be no
// help for them.
std::string Checker::describe_unknown_variable(const zef::CompileError& error,
                                               const LineForm& form) {
  const std::string message(error.message());
  const std::string& name = error.name();
  if (name.empty()) {
    std::string_view culprit = error.culprit();
    // The culprit may be null or stand at the very end of the text, so both are ruled out before
    // its first character is read.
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
  // Only digits, points and signs: such a name was meant as a number, and number_in_assignment
  // looks for the statement to write instead.
  if (form.kind == LineKind::kAssignment &&
      name.find_first_not_of("0123456789.+-") == std::string::npos) {
    return text + number_in_assignment(form, name);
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
      // An overlong label is still defined, so that the GOTOs to it are not reported as unknown.
      // If the definition fails as well, the line is not noted in the flow.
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
    bool endif = suggestion.best() == "ENDIF" || form.first_word == "END";
    if (endif && state_.if_blocks.depth() != 0) {
      try {
        // compile_endif is tried first because it also defines the block's end label, which the
        // block's IF refers to. Only if that fails is the block closed without it.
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
    // note_flow gets no end label for an ENDIF in error, so the flow line has an empty name and
    // first_definition cannot take it for a label's definition.
    note_flow(form);
  } else if (form.type == kEndIfType) {
    if (state_.if_blocks.depth() != 0) {
      state_.if_blocks.close_block();
      note_flow(form);
    }
  } else if (form.type == kEquType) {
    // The name is remembered only if one can be read; report_error looks it up to keep quiet about
    // later uses.
    std::string_view name = zef::equ_name(form.operand_text);
    if (!name.empty()) failed_equs_.emplace(name);
  }
}

// FAULTS := FAULTS + 1 reads 1 as the variable named 1: the statements
// that take numbers are ADDVAR and SETVAR.
std::string Checker::number_in_assignment(const LineForm& form, const std::string& number) {
  const std::string general =
      " (an assignment's operands are variables, and a number names none: ADDVAR and SETVAR "
      "take numbers)";
  std::string_view target = form.first_word;
  std::string expression;
  // The first two characters of an assignment's operand text are its ":=".
  for (char c : form.operand_text.substr(2)) {
    if (c != ' ') expression += c;
  }
  std::string fixed;
  if (expression == number) {
    fixed = "SETVAR(" + std::string(target) + "," + number + ")";
  } else if (expression == std::string(target) + "+" + number) {
    fixed = "ADDVAR(" + std::string(target) + "," + number + ")";
  } else if (expression == std::string(target) + "-" + number &&
             number.find_first_of("+-") == std::string::npos) {
    fixed = "ADDVAR(" + std::string(target) + ",-" + number + ")";
  } else {
    return general;
  }
  error_fix_ = fixed;
  // The fix replaces the whole statement, not just the number that is the error's culprit, so the
  // span is the line without its surrounding blanks.
  error_span_ = trim(line_.text);
  return " (an assignment's operands are variables, and a number names none: write " + fixed + ")";
}

// EQU is read as the script is compiled: an IF around it does not matter.
void Checker::check_equ_in_if(const LineForm& form) {
  if (form.kind != LineKind::kStatement || form.type != kEquType) return;
  if (state_.if_blocks.depth() == 0) return;
  line_diagnostics_.push_back(
      mark(line_, form.first_word, Severity::kWarning,
           "an EQU inside an IF block applies whether or not the IF holds: ZEF reads it as it "
           "compiles, not as the scenario runs; put it above the IF",
           "equ-in-if"));
}

// An EQU's value is always the address of a variable: two names for one,
// a name for a built-in variable, or an address between two variables
// (a word there is a byte of each) are rarely what was meant.
void Checker::check_equ_variable(const LineForm& form) {
  if (form.kind != LineKind::kStatement || form.type != kEquType) return;
  std::optional<zef::Equate> equate = zef::read_equate(form.operand_text);
  // Skips an EQU that cannot be read, which compile_line reports, and a name already known, which
  // is check_duplicate_equ's case.
  if (!equate || state_.symbols.lookup(equate->name)) return;
  const std::uint16_t value = equate->value;
  const std::string name(equate->name);
  auto builtin_at = [](std::uint32_t address) -> std::string_view {
    for (const zef::BuiltinSymbol& symbol : zef::kBuiltinSymbols) {
      if (symbol.value == address) return symbol.name;
    }
    return {};
  };
  auto letter_at = [](std::uint32_t address) -> std::string {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      if (zef::letter_variable_value(letter) == address) return std::string(1, letter);
    }
    return {};
  };
  // Built-in symbols are searched before the letters. An empty result means that no variable
  // starts at this address; names from EQUs do not count here.
  auto variable_at = [&](std::uint32_t address) {
    std::string found(builtin_at(address));
    return found.empty() ? letter_at(address) : found;
  };
  std::string_view builtin = builtin_at(value);
  auto first = equ_names_.find(value);
  std::string text;
  // At most one warning an EQU, the first case that fits. A second name for a built-in's address
  // is therefore reported against the first EQU, not against the built-in.
  if (first != equ_names_.end()) {
    text = quoted(name) + " is " + std::to_string(value) + ", as " + quoted(first->second) +
           " is: both name one variable, and a change through one changes the other";
  } else if (!builtin.empty()) {
    text = quoted(name) + " is " + std::to_string(value) + ", the built-in variable " +
           quoted(builtin) + ": the simulator's own value, not a variable of the script's";
  } else if (letter_at(value).empty() && value > 0 && value < 0xFFFF &&
             !variable_at(value - 1u).empty() && !variable_at(value + 1u).empty()) {
    text = quoted(name) + " is " + std::to_string(value) + ", between the variables " +
           quoted(variable_at(value - 1u)) + " and " + quoted(variable_at(value + 1u)) +
           ": a word there is a byte of each";
  }
  // Recorded whether or not there was a warning. emplace keeps the first name of a value, so a
  // third name is compared with the first, not with the second.
  equ_names_.emplace(value, name);
  if (text.empty()) return;
  line_diagnostics_.push_back(mark(line_, equate->name, Severity::kWarning, text, "equ-variable"));
}

// ZEF stops reading at a Ctrl-Z: whatever follows it is never compiled.
void Checker::check_after_ctrl_z() {
  // The reader leaves the Ctrl-Z unread, so any other next byte, or the end of the input, means
  // that no Ctrl-Z ended the script.
  if (script_.peek() != 26) return;
  script_.get();
  bool text_follows = false;
  for (int c = script_.get(); c != -1; c = script_.get()) {
    // More Ctrl-Zs, blanks and line ends are mere padding and bring no warning. The loop still
    // reads to the end of the input.
    if (c != 26 && c != ' ' && c != '\t' && c != '\r' && c != '\n') text_follows = true;
  }
  if (!text_follows) return;
  // line_ still holds the last line read, and the Ctrl-Z stands directly after it: after 10
  // characters it is at column 11. The fix replaces that one character with nothing.
  const auto column = static_cast<std::uint32_t>(line_.raw.size() + 1);
  Diagnostic diagnostic{Severity::kWarning,
                        line_.number,
                        column,
                        1,
                        "text after the Ctrl-Z (byte 26) is never read: ZEF ends the script at "
                        "it; remove the Ctrl-Z",
                        "after-ctrl-z",
                        FixIt{line_.number, column, 1, ""}};
  // finish_line has already run for this line, so its text and the diagnostic go straight into the
  // report.
  report_.lines.emplace(line_.number, line_.raw);
  report_.diagnostics.push_back(std::move(diagnostic));
}

void Checker::check_duplicate_equ(const LineForm& form) {
  if (form.kind != LineKind::kStatement || form.type != kEquType) return;
  std::string_view name = zef::equ_name(form.operand_text);
  std::optional<std::uint16_t> known = state_.symbols.lookup(name);
  // The name is a view into the operand text, so the distance between the two pointers gives the
  // place where the value begins.
  std::string_view value_text = form.operand_text.substr(
      static_cast<std::size_t>(name.data() + name.size() - form.operand_text.data()));
  std::optional<std::int32_t> value = zef::scan_decimal_integer(value_text);
  // Values are compared as 16-bit words, as the table holds them: -2 and 65534 are the same.
  // Repeating an EQU with an equal value changes nothing and is not reported.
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
        Diagnostic{Severity::kNote, first, 0, 1, quoted(name) + " is first defined here", {}, {}});
  }
}

// Searches in script order, so the first match is the earliest definition. An ENDIF counts as
// defining a label because note_flow stores its block's end label as its name.
std::uint32_t Checker::first_definition(std::string_view name, bool equ) const {
  for (const FlowLine& flow : report_.flow) {
    bool defines = equ ? flow.kind == LineKind::kStatement && flow.type == kEquType
                       : flow.kind == LineKind::kLabel ||
                             (flow.kind == LineKind::kStatement && flow.type == kEndIfType);
    if (defines && report_.name(flow) == name) return flow.line;
  }
  return 0;
}

// Adds the current line to the flow. Its strings are stored as offsets into the report's sources,
// since that string grows with each line and views into it would not stay valid.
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
    // Which name a statement carries depends on its entry in the command table: the label it uses,
    // the name an EQU defines, or the end label handed in for an ENDIF. Other statements have an
    // empty name.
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
  // A line of blanks only gives npos, which min turns into the line's size, so text_at stays
  // within the line's own text.
  std::size_t first = std::min(raw.find_first_not_of(" \t"), raw.size());
  std::size_t last = raw.find_last_not_of(" \t\r");
  flow.raw_at = static_cast<std::uint32_t>(report_.sources.size());
  flow.raw_size = static_cast<std::uint32_t>(raw.size());
  flow.text_at = flow.raw_at + static_cast<std::uint32_t>(first);
  // For "  GOTO X\r", first is 2 and last is 7, which gives a size of 6: the blanks and the CR are
  // left out, while raw_size stays 9.
  flow.text_size = last == std::string_view::npos || last < first
                       ? 0
                       : static_cast<std::uint32_t>(last + 1 - first);
  report_.sources += raw;
  // The name is appended as a copy of its own after the line, because an ENDIF's end label does
  // not occur in the line as written.
  flow.name_at = static_cast<std::uint32_t>(report_.sources.size());
  flow.name_size = static_cast<std::uint32_t>(name.size());
  report_.sources += name;
  report_.flow.push_back(std::move(flow));
}

// Reports label uses that no line defines, then blocks left open. An IF without ENDIF appears in
// the first loop if its end label is undefined, and in the second if a line of the script happens
// to define it.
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
        // The table also holds names that are only used; without this test one misspelling could
        // be suggested for another.
        if (state_.labels.is_defined(candidate)) suggestion.consider(candidate);
      });
      text += did_you_mean(suggestion.best());
      if (!suggestion.best().empty()) {
        // Kept for the flow analysis, which can then follow the jump to the label that was meant.
        report_.meant_labels.emplace(std::string(use.name), suggestion.best());
      }
    }
    pass_two_.push_back(
        Diagnostic{Severity::kError,
                   use.place.line,
                   use.place.column,
                   static_cast<std::uint32_t>(std::max<std::size_t>(1, use.name.size())),
                   std::move(text),
                   {},
                   {}});
    // The use stands for the IF itself, so the mark covers those two letters, not the length of an
    // end label that the line does not show.
    if (is_open(use.name)) pass_two_.back().length = 2;
  }
  // A block whose end label a line of the script defines is still open;
  // the innermost first, as ZEF names it.
  for (auto it = open.rbegin(); it != open.rend(); ++it) {
    const std::string& label = *it;
    // An end label that is not defined was already reported by the loop above as an IF without
    // ENDIF.
    if (!state_.labels.is_defined(label)) continue;
    zef::LabelTable::Place place = state_.labels.first_reference_of(label);
    pass_two_.push_back(Diagnostic{Severity::kError,
                                   place.line,
                                   place.column,
                                   2,
                                   "IF .. ENDIF mismatch: this IF has no ENDIF (its end label " +
                                       label + " is a label of the script)",
                                   {},
                                   {}});
  }
}

}  // namespace

// Each call gets a Checker of its own, since the compiler state and the report serve for one
// script. The source is read from its current position and must last for the call.
CheckReport check_script(zef::ByteSource& script) {
  return Checker(script).run();
}

}  // namespace zefcheck
