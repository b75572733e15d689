#include "compiler/compiler.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/fatal_error.h"
#include "common/input_file.h"
#include "common/run_files.h"
#include "compiler/compile_error.h"
#include "compiler/compiler_state.h"
#include "compiler/source_reader.h"
#include "compiler/statements.h"

namespace zef {

namespace {

constexpr const char* kCannotOpenInput = "Cannot open input file!";
constexpr const char* kSameFile = "Input and output are the same file!";
constexpr const char* kConsoleFile = "Output and console are the same file!";
constexpr const char* kCannotOpenOutput = "Cannot open output file!";
constexpr const char* kOutputReadOnly = "Output file is read-only!";
constexpr common::RunFileMessages kRunFileMessages = {kCannotOpenInput, kSameFile, kConsoleFile,
                                                      kCannotOpenOutput, kOutputReadOnly};

bool is_letter_variable(std::string_view name) {
  return name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z';
}

void collect_names(const CompilerState& state, ScriptNames& names) {
  state.labels.for_each_defined_label([&](std::string_view name, std::uint32_t offset) {
    names.labels.emplace_back(std::string(name), offset);
  });
  // The letters are added before the script's first line, and an EQU of a
  // name already in the table adds nothing in force: the entries of one
  // letter are the letter variables.
  state.symbols.for_each_added([&](std::string_view name, std::uint16_t value) {
    if (!is_letter_variable(name)) names.equates.emplace_back(std::string(name), value);
  });
}

// A comment line as the author wrote it, without its leading blanks, when it
// is plain printable text that fits a line; otherwise as the compiler
// normalised it (upper case), which is still a comment line.
std::string comment_as_written(const ScriptLine& line) {
  std::string_view raw = line.raw;
  raw.remove_prefix(std::min(raw.find_first_not_of(" \t"), raw.size()));
  bool plain = line.raw.size() == line.raw_length && raw.size() <= kMaxLineLength &&
               raw.starts_with(';') &&
               std::all_of(raw.begin(), raw.end(), [](char c) { return c >= ' ' && c <= '~'; });
  return plain ? std::string(raw) : line.text;
}

}  // namespace

int compile_script(const std::vector<std::string>& args, std::ostream& console) {
  if (args.size() != 2) return common::report_failure(console, "USAGE:  ZEF infile outfile");
  const std::string& script_path = args[0];
  const std::string& scenario_path = args[1];

  common::FileHandle script_file;
  DiskScenarioFile scenario;
  auto open_script = [&](const std::string& path) -> std::optional<common::FileIdentity> {
    common::FileIdentity identity;
    script_file = common::open_input_file(path, &identity);
    if (!script_file) return std::nullopt;
    return identity;
  };
  auto open_scenario = [&](const std::string& path) { return scenario.open(path); };
  if (const char* refusal = common::open_run_files(script_path, open_script, scenario_path,
                                                   open_scenario, kRunFileMessages)) {
    return common::report_failure(console, refusal);
  }

  ByteSource script(script_file.get());
  return compile_source(script, scenario, console).status;
}

CompileResult compile_source(ByteSource& script, ScenarioFile& scenario, std::ostream& console,
                             ScriptNames* names) {
  SourceReader reader(script, &console, names != nullptr);
  CompileResult result;
  ScriptLine line;
  bool in_pass_one = true;
  try {
    CompilerState state;
    state.symbols.add_letter_variables();
    state.labels.set_current_line(&line);

    // Pass one: every line, the last one even without a line feed.
    std::vector<std::pair<std::string, std::uint32_t>> comments;
    bool more = true;
    while (more) {
      more = reader.read_script_line(line);
      LineForm form = classify_line(line.text);
      if (names != nullptr && form.kind == LineKind::kComment) {
        comments.emplace_back(comment_as_written(line), state.records.output_offset());
      }
      parse_statement(line.text, form, state, scenario);
    }
    in_pass_one = false;
    reader.flush_echo();
    scenario.close();

    // Pass two: the label offsets, on the complete file.
    scenario.reopen_for_update();
    state.labels.resolve_label_references(scenario);
    scenario.close();

    if (state.if_blocks.depth() != 0) {
      // The innermost block left open, where its IF stands.
      LabelTable::Place place = state.labels.first_reference_of(state.if_blocks.innermost_label());
      throw CompileError(ErrorKind::kIfEndifMismatch, "IF .. ENDIF mismatch", {},
                         std::string(state.if_blocks.innermost_label()), place.column, place.line);
    }

    if (names != nullptr) {
      collect_names(state, *names);
      names->comments = std::move(comments);
    }
    result.length = state.records.output_offset();
    result.label_count = state.labels.label_count();
    console << "Total length (bytes) : " << result.length << '\n'
            << "Number of labels : " << result.label_count << '\n'
            << "Compilation Successful\n";
    // The file takes the output's name only after the whole run, the console
    // included, has worked.
    console.flush();
    if (!console) {
      // The summary could not be printed: no message can be either.
      scenario.abandon();
      result.status = 1;
      return result;
    }
    scenario.commit();
    return result;
  } catch (const common::FatalError& error) {
    reader.flush_echo();
    console << error.what() << '\n';
    console.flush();
    scenario.abandon();
    result.status = 1;
    result.message = error.what();
    if (in_pass_one) result.line = line.number;
    result.text = result.message;
    if (const auto* located = dynamic_cast<const CompileError*>(&error)) {
      result.kind = located->kind();
      result.text = located->message();
      result.name = located->name();
      if (located->line() != 0) result.line = located->line();
      result.column =
          located->column() != 0 ? located->column() : line.column_of(located->culprit());
    }
    return result;
  }
}

}  // namespace zef
