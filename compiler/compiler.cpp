#include "compiler/compiler.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "common/fatal_error.h"
#include "common/file_identity.h"
#include "compiler/compile_error.h"
#include "compiler/compiler_state.h"
#include "compiler/source_reader.h"
#include "compiler/statements.h"

namespace zef {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// A folder opens for reading on some systems; it is no script all the same.
// Gives the script's identity too, for the same-file check of the output.
FileHandle open_script(const std::string& path, common::FileIdentity& identity) {
  FileHandle file(std::fopen(path.c_str(), "rb"));
  if (!file) return file;
  const std::optional<common::FileIdentity> found = common::identify_open_file(fileno(file.get()));
  if (!found || found->directory) return nullptr;
  identity = *found;
  return file;
}

int fail(std::ostream& console, const char* message) {
  console << message << '\n';
  console.flush();
  return 1;
}

}  // namespace

int compile_script(const std::vector<std::string>& args, std::ostream& console) {
  if (args.size() != 2) return fail(console, "USAGE:  ZEF infile outfile");
  const std::string& script_path = args[0];
  const std::string& scenario_path = args[1];

  common::FileIdentity script_identity;
  FileHandle script_file = open_script(script_path, script_identity);
  if (!script_file) return fail(console, "Cannot open input file!");
  // Compared with the open script, so no other name or link for it passes.
  switch (common::find_output_clash(script_identity, scenario_path)) {
    case common::OutputClash::input:
      return fail(console, "Input and output are the same file!");
    case common::OutputClash::console:
      return fail(console, "Output and console are the same file!");
    case common::OutputClash::unknown:
      return fail(console, "Cannot open output file!");
    case common::OutputClash::none:
      break;
  }
  DiskScenarioFile scenario;
  if (!scenario.open(scenario_path)) return fail(console, "Cannot open output file!");

  ByteSource script(script_file.get());
  return compile_source(script, scenario, console).status;
}

CompileResult compile_source(ByteSource& script, ScenarioFile& scenario, std::ostream& console) {
  SourceReader reader(script, &console);
  CompileResult result;
  ScriptLine line;
  bool in_pass_one = true;
  try {
    CompilerState state;
    state.symbols.add_letter_variables();
    state.labels.set_current_line(&line);

    // Pass one: every line, the last one even without a line feed.
    bool more = true;
    while (more) {
      more = reader.read_script_line(line);
      parse_statement(line.text, state, scenario);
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
      throw CompileError("IF .. ENDIF mismatch", {}, std::string(state.if_blocks.innermost_label()),
                         place.column, place.line);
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
    if (const auto* located = dynamic_cast<const CompileError*>(&error)) {
      result.name = located->name();
      if (located->line() != 0) result.line = located->line();
      result.column =
          located->column() != 0 ? located->column() : line.column_of(located->culprit());
    }
    return result;
  }
}

}  // namespace zef
