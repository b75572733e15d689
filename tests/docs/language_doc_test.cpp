// Holds docs/language.md to the compiler it describes.
//
// Every example script in the manual (a ```zef block) is compiled in memory
// and must give exactly what the blocks after it show: the scenario file
// (```bytes, hex), the message it stops with (```message) or the whole console
// output (```console). The manual's tables of statements, conditions, letter
// variables, built-in variables and messages must be the compiler's own.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/builtin_symbols.h"
#include "compiler/compiler.h"
#include "compiler/conditions.h"
#include "compiler/statements.h"
#include "tests/compiler/compile_helpers.h"
#include "tests/support/run_program.h"
#include "tests/zefcheck/agreement.h"
#include "zefcheck/checker.h"
#include "zefcheck/diagnostic_writer.h"
#include "zefcheck/flow.h"
#include "zefcheck/warnings.h"
#include "zeflist/lister.h"

namespace {

const std::string& manual() {
  static const std::string text = test_support::read_file(LANGUAGE_DOC);
  return text;
}

using zef_test::compile;
using zef_test::Compiled;

// ---------------------------------------------------------------------------
// Fenced blocks and the examples made of them

struct Block {
  std::string info;  // the word after the opening fence
  std::string text;  // its lines, each ended by a line feed
  int line = 0;      // line number of the opening fence
};

std::vector<Block> fenced_blocks(const std::string& doc) {
  std::vector<Block> blocks;
  std::istringstream in(doc);
  std::string line;
  std::optional<Block> open;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!open) {
      if (line.starts_with("```")) open = Block{line.substr(3), "", number};
    } else if (line == "```") {
      blocks.push_back(std::move(*open));
      open.reset();
    } else {
      open->text += line + '\n';
    }
  }
  if (open) {
    ADD_FAILURE() << "language.md:" << open->line << ": fence never closed";
  }
  return blocks;
}

struct Example {
  int line = 0;
  std::string script;
  std::optional<std::string> bytes;
  std::optional<std::string> message;
  std::optional<std::string> console;
  std::optional<std::string> listing;  // what ZEFLIST prints for the compiled file
  // What ZEFCHECK prints for the script saved as script.zef: all of it, or
  // the first line of each diagnostic without the file name.
  std::optional<std::string> zefcheck;
  std::optional<std::string> warnings;
};

// "04 00 07 00  # comment" lines; anything but two-digit hex bytes is an error
// in the manual.
std::string parse_hex(const Block& block) {
  std::string bytes;
  std::istringstream lines(block.text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream tokens(line.substr(0, line.find('#')));
    std::string token;
    while (tokens >> token) {
      if (token.size() != 2 || !std::isxdigit(static_cast<unsigned char>(token[0])) ||
          !std::isxdigit(static_cast<unsigned char>(token[1]))) {
        ADD_FAILURE() << "language.md:" << block.line << ": not a hex byte: " << token;
        continue;
      }
      bytes.push_back(static_cast<char>(std::stoi(token, nullptr, 16)));
    }
  }
  return bytes;
}

// The text of a ```zef escaped block: \xHH stands for the byte HH, so that
// the manual can show scripts with bytes no text file shows (a byte-order
// mark, a CR alone, UTF-16's zero bytes).
std::string unescape(const std::string& text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\\x") == 0 && i + 3 < text.size() &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
      bytes.push_back(static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16)));
      i += 3;
    } else {
      bytes.push_back(text[i]);
    }
  }
  return bytes;
}

// A ```zef block opens an example; the result blocks that follow it belong to
// it until another kind of block comes.
std::vector<Example> examples(const std::string& doc) {
  std::vector<Example> found;
  bool open = false;
  for (const Block& block : fenced_blocks(doc)) {
    if (block.info == "zef" || block.info == "zef escaped") {
      std::string script = block.info == "zef" ? block.text : unescape(block.text);
      found.push_back(Example{block.line, script, {}, {}, {}, {}, {}, {}});
      open = true;
      continue;
    }
    std::optional<std::string>* slot = nullptr;
    if (open && block.info == "bytes") slot = &found.back().bytes;
    if (open && block.info == "message") slot = &found.back().message;
    if (open && block.info == "console") slot = &found.back().console;
    if (open && block.info == "listing") slot = &found.back().listing;
    if (open && block.info == "zefcheck") slot = &found.back().zefcheck;
    if (open && block.info == "warnings") slot = &found.back().warnings;
    if (slot == nullptr) {
      if (block.info == "bytes" || block.info == "message" || block.info == "console" ||
          block.info == "listing" || block.info == "zefcheck" || block.info == "warnings") {
        ADD_FAILURE() << "language.md:" << block.line << ": " << block.info
                      << " block without a zef block before it";
      }
      open = false;
      continue;
    }
    if (*slot) {
      ADD_FAILURE() << "language.md:" << block.line << ": second " << block.info << " block";
    }
    if (block.info == "bytes") {
      *slot = parse_hex(block);
    } else if (block.info == "message") {
      std::string message = block.text;
      if (!message.empty()) message.pop_back();
      *slot = message;
    } else {
      *slot = block.text;
    }
  }
  return found;
}

TEST(LanguageDoc, ListingsAreWhatZeflistPrints) {
  int listings = 0;
  for (const Example& example : examples(manual())) {
    if (!example.listing) continue;
    ++listings;
    SCOPED_TRACE("example at language.md:" + std::to_string(example.line));
    Compiled result = compile(example.script);
    ASSERT_EQ(result.status, 0) << result.console;
    std::ostringstream listing;
    std::vector<std::uint8_t> bytes(result.bytes.begin(), result.bytes.end());
    zeflist::ListResult listed = zeflist::list_bytes(bytes, listing);
    EXPECT_EQ(listed.status, zeflist::ListStatus::kListed) << listed.message;
    EXPECT_EQ(listing.str(), *example.listing);
  }
  EXPECT_GT(listings, 0) << "no ```listing block found in language.md";
}

TEST(LanguageDoc, ExamplesCompileToWhatTheyShow) {
  std::vector<Example> all = examples(manual());
  ASSERT_FALSE(all.empty()) << "no ```zef examples found in language.md";
  for (const Example& example : all) {
    SCOPED_TRACE("example at language.md:" + std::to_string(example.line));
    if (!example.bytes && !example.message && !example.console && !example.zefcheck) {
      ADD_FAILURE() << "example shows no result to check";
      continue;
    }
    Compiled result = compile(example.script);
    if (example.message) {
      // The echo of the script up to the failing line, then the message.
      EXPECT_EQ(result.status, 1);
      std::string tail = *example.message + "\n";
      if (!result.console.ends_with(tail)) {
        ADD_FAILURE() << "expected the message " << *example.message << ", got:\n"
                      << result.console;
        continue;
      }
      std::string echo = result.console.substr(0, result.console.size() - tail.size());
      EXPECT_TRUE(example.script.starts_with(echo) && (echo.empty() || echo.back() == '\n'))
          << "message not right after the echo of a whole line:\n"
          << result.console;
    } else {
      EXPECT_EQ(result.status, 0) << result.console;
    }
    if (example.bytes) {
      EXPECT_EQ(test_support::hex(result.bytes), test_support::hex(*example.bytes));
    }
    if (example.console) {
      EXPECT_EQ(result.console, *example.console);
    }
  }
}

// Every example is also checked with ZEFCHECK. An example that stops with a
// message is one ZEFCHECK must agree on with ZEF; any other gives no
// diagnostic at all unless the manual shows what ZEFCHECK says about it.
TEST(LanguageDoc, ZefcheckSaysWhatTheManualShows) {
  for (const Example& example : examples(manual())) {
    SCOPED_TRACE("example at language.md:" + std::to_string(example.line));
    zef::ByteSource source(example.script);
    zefcheck::CheckReport report = zefcheck::check_script(source);
    std::ostringstream out;
    zefcheck::write_report(out, "script.zef", report, {});
    std::string shown;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("script.zef:")) shown += line.substr(11) + "\n";
    }
    if (example.message) {
      EXPECT_EQ(zefcheck_test::disagreement(example.script), "");
    }
    if (example.zefcheck) {
      EXPECT_EQ(out.str(), *example.zefcheck);
    } else if (example.warnings) {
      EXPECT_EQ(shown, *example.warnings);
    } else if (!example.message) {
      EXPECT_EQ(out.str(), "") << "a diagnostic the manual does not show";
    }
  }
}

// The ZEFCHECK section shows every warning at work.
TEST(LanguageDoc, EveryWarningHasAnExample) {
  std::string shown;
  for (const Example& example : examples(manual())) shown += example.zefcheck.value_or("");
  for (const zefcheck::Warning& warning : zefcheck::kWarnings) {
    EXPECT_NE(shown.find("[-W" + std::string(warning.name) + "]"), std::string::npos)
        << "no ```zefcheck example shows -W" << warning.name;
  }
}

// The manual's picture of the tour's flow is the graph ZEFCHECK draws of it
// today: a box for every block, under the block's name.
TEST(LanguageDoc, TourGraphIsCurrent) {
  std::string svg = test_support::read_file(
      std::filesystem::path(LANGUAGE_DOC).replace_filename("tour-flow.svg").string());
  const std::string tour = test_support::read_file(TOUR_SCRIPT);
  zef::ByteSource source(tour);
  zefcheck::FlowGraph graph = zefcheck::build_flow_graph(zefcheck::check_script(source));
  ASSERT_GT(graph.nodes.size(), 5u);
  std::size_t boxes = 0;
  for (std::size_t at = 0; (at = svg.find("class=\"node\"", at)) != std::string::npos; ++at)
    ++boxes;
  EXPECT_EQ(boxes, graph.nodes.size())
      << "regenerate it: ZEFCHECK --graph examples/tour.zef | dot -Tsvg -o docs/tour-flow.svg";
  for (const zefcheck::FlowNode& node : graph.nodes) {
    EXPECT_TRUE(svg.find(">" + node.name + "<") != std::string::npos ||
                svg.find(">" + node.name + " &#160;(") != std::string::npos)
        << node.name << " is not in docs/tour-flow.svg";
  }
}

// ---------------------------------------------------------------------------
// Tables between <!-- name:begin --> and <!-- name:end -->

using Row = std::vector<std::string>;

std::string trim(std::string_view text) {
  std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return "";
  std::size_t end = text.find_last_not_of(' ');
  return std::string(text.substr(start, end - start + 1));
}

// The body rows of the table in the named section, cell by cell.
std::vector<Row> table(std::string_view name) {
  const std::string& doc = manual();
  std::string begin = "<!-- " + std::string(name) + ":begin -->";
  std::string end = "<!-- " + std::string(name) + ":end -->";
  std::size_t start = doc.find(begin);
  std::size_t stop = doc.find(end);
  if (start == std::string::npos || stop == std::string::npos || stop < start) {
    ADD_FAILURE() << "section " << name << " not found in language.md";
    return {};
  }
  std::istringstream lines(doc.substr(start + begin.size(), stop - start - begin.size()));
  std::vector<Row> rows;
  std::string line;
  int table_line = 0;
  while (std::getline(lines, line)) {
    if (!line.starts_with("|")) continue;
    if (table_line++ < 2) continue;  // header and separator
    Row cells;
    std::string_view rest = std::string_view(line).substr(1);
    if (rest.ends_with("|")) rest.remove_suffix(1);
    for (std::size_t bar; (bar = rest.find('|')) != std::string_view::npos;) {
      cells.push_back(trim(rest.substr(0, bar)));
      rest.remove_prefix(bar + 1);
    }
    cells.push_back(trim(rest));
    rows.push_back(cells);
  }
  return rows;
}

// The text between the first two backticks of a cell; "" when it has none.
std::string code(const std::string& cell) {
  std::size_t open = cell.find('`');
  std::size_t close = open == std::string::npos ? open : cell.find('`', open + 1);
  return close == std::string::npos ? "" : cell.substr(open + 1, close - open - 1);
}

std::string row_text(const Row& row) {
  std::string text;
  for (const std::string& cell : row) text += "| " + cell + " ";
  return text;
}

TEST(LanguageDoc, StatementTableIsTheCommandTable) {
  std::vector<Row> rows = table("statements");
  ASSERT_EQ(rows.size(), zef::kCommandTable.size());
  for (std::size_t type = 0; type < rows.size(); ++type) {
    const Row& row = rows[type];
    ASSERT_GE(row.size(), 4u) << row_text(row);
    const zef::Command& command = zef::kCommandTable[type];
    EXPECT_EQ(row[0], std::to_string(type)) << row_text(row);
    EXPECT_EQ(code(row[1]), command.keyword) << row_text(row);
    EXPECT_EQ(code(row[3]), command.signature) << row_text(row);
  }
}

// The condition table's operand bytes are checked by compiling each condition
// with operands that fit its letters.
TEST(LanguageDoc, ConditionTableMatchesTheCompiler) {
  const std::map<char, std::string> operand_for{{'V', "A"}, {'C', "1"}, {'R', "110"},
                                                {'F', "1"}, {'X', "1"}, {'x', "1"}};
  std::vector<Row> rows = table("conditions");
  ASSERT_EQ(rows.size(), zef::kConditionTable.size());
  for (std::size_t index = 0; index < rows.size(); ++index) {
    const Row& row = rows[index];
    ASSERT_GE(row.size(), 5u) << row_text(row);
    const zef::Condition& condition = zef::kConditionTable[index];
    EXPECT_EQ(row[0], std::to_string(index)) << row_text(row);
    EXPECT_EQ(code(row[1]), condition.keyword) << row_text(row);
    EXPECT_EQ(code(row[3]), condition.signature) << row_text(row);

    std::string operands;
    for (char letter : code(row[3]))
      operands += (operands.empty() ? "" : ",") + operand_for.at(letter);
    std::string script = "IF " + code(row[1]) + "(" + operands + ")\nENDIF\n";
    Compiled result = compile(script);
    ASSERT_EQ(result.status, 0) << script << result.console;
    EXPECT_EQ(std::to_string(result.bytes.size() - 8), row[4]) << row_text(row);
  }
}

TEST(LanguageDoc, LetterVariableTableMatchesTheCompiler) {
  std::vector<Row> rows = table("letter-variables");
  ASSERT_EQ(rows.size(), 26u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    ASSERT_GE(row.size(), 2u) << row_text(row);
    std::string letter(1, static_cast<char>('A' + i));
    EXPECT_EQ(code(row[0]), letter) << row_text(row);
    Compiled result = compile("SETVAR(" + letter + ",0)\n");
    ASSERT_EQ(result.status, 0) << result.console;
    ASSERT_EQ(result.bytes.size(), 8u);
    char value[8];
    std::snprintf(value, sizeof value, "0x%02X%02X", static_cast<unsigned char>(result.bytes[5]),
                  static_cast<unsigned char>(result.bytes[4]));
    EXPECT_EQ(row[1], value) << row_text(row);
  }
}

TEST(LanguageDoc, BuiltinVariableTableIsTheCompilersTable) {
  std::vector<Row> rows = table("builtin-variables");
  ASSERT_EQ(rows.size(), zef::kBuiltinSymbols.size())
      << "regenerate it with: python3 docs/gen_builtin_table.py";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    ASSERT_GE(row.size(), 3u) << row_text(row);
    const zef::BuiltinSymbol& symbol = zef::kBuiltinSymbols[i];
    char value[8];
    std::snprintf(value, sizeof value, "0x%04X", static_cast<unsigned>(symbol.value));
    EXPECT_EQ(row[0], std::to_string(i)) << row_text(row);
    EXPECT_EQ(code(row[1]), symbol.name) << row_text(row);
    EXPECT_EQ(row[2], value) << row_text(row);
  }
}

// The compiler's messages are the literals it hands to fatal_error or
// compile_error (or prints before opening any file) and the message constants
// of its sources. The undefined-label message has the label's name in it: the
// sources write it as %s, the manual as NAME.
TEST(LanguageDoc, MessageTableListsEveryCompilerMessage) {
  const std::regex call(
      R"re((?:fatal_error|compile_error|CompileError|fail|report_failure)\((?:console, |ErrorKind::\w+,\s*)?"([^"]+)"[,)])re");
  const std::regex constant(R"re(constexpr const char\* k\w+ = "([^"]+)")re");
  std::set<std::string> in_sources;
  for (const auto& entry : std::filesystem::directory_iterator(ZEF_SOURCE_DIR "/compiler")) {
    if (entry.path().extension() != ".cpp") continue;
    std::string source = test_support::read_file(entry.path().string());
    for (const std::regex* pattern : {&call, &constant}) {
      for (std::sregex_iterator it(source.begin(), source.end(), *pattern), end; it != end; ++it) {
        std::string message = (*it)[1];
        if (std::size_t name = message.find("%s"); name != std::string::npos) {
          message.replace(name, 2, "NAME");
        }
        in_sources.insert(message);
      }
    }
  }
  ASSERT_FALSE(in_sources.empty()) << "no messages found in the compiler's sources";

  std::set<std::string> documented;
  for (const Row& row : table("messages")) documented.insert(code(row.at(0)));
  for (const std::string& message : in_sources) {
    EXPECT_TRUE(documented.count(message)) << "not in the manual's message table: " << message;
  }
  for (const std::string& message : documented) {
    EXPECT_TRUE(in_sources.count(message)) << "the compiler has no such message: " << message;
  }
}

}  // namespace
