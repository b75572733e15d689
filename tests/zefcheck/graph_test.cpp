// The flow graph as DOT: what each node and edge says, in the full and the
// compact form, and the form --graph chooses by size.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "compiler/byte_source.h"
#include "zefcheck/checker.h"
#include "zefcheck/flow.h"
#include "zefcheck/graph_writer.h"
#include "zefcheck/zefcheck.h"

namespace {

using zefcheck::GraphForm;

std::string graph_of(std::string_view script, GraphForm form = GraphForm::kFull) {
  zef::ByteSource source(script);
  std::ostringstream out;
  zefcheck::write_graph(zefcheck::build_flow_graph(zefcheck::check_script(source), form), "s.zef",
                        out);
  return out.str();
}

void expect_parts(const std::string& graph, const std::vector<std::string>& parts) {
  for (const std::string& part : parts) {
    EXPECT_NE(graph.find(part), std::string::npos) << part << " not in:\n" << graph;
  }
}

// Line numbers, an undefined target and the end as nodes, the run into a
// subroutine, a GOSUB as one edge with two heads, the part never reached.
TEST(FlowGraph, FullFormSaysWhereAndWhat) {
  const std::string graph = graph_of(
      "START:\nSETVAR(A,1)\nIF KEY(\"Q\")\nGOTO NOWHERE\nENDIF\nSUB:\nPRINT \"x\"\nRETURN\n"
      "GOSUB SUB\nGOSUB SUB\nLOST:\nWAIT(1)\n");
  expect_parts(graph, {
                          "START\\nlines 1\u20135\\n2  SETVAR(A,1)\\l3  IF KEY(\\\"Q\\\")\\l",
                          "NOWHERE\\n(not defined)",
                          "label=\"GOTO\"",
                          "label=\"runs into a subroutine\", color=\"#c62828\"",
                          "SUB  (subroutine)\\nlines 6\u20138",
                          "label=\"GOSUB\", color=\"#6a1b9a\", style=bold, dir=both",
                          "LOST  (never reached)",
                          "cluster_unreachable",
                          "end of script",
                          "label=\"runs off the end: no EOF\"",
                      });
  // The two GOSUBs of one block: one edge; no separate RETURN edges.
  std::size_t gosubs = 0;
  for (std::size_t at = 0; (at = graph.find("label=\"GOSUB\"", at)) != std::string::npos; ++at)
    ++gosubs;
  EXPECT_EQ(gosubs, 1u) << graph;
  EXPECT_EQ(graph.find("RETURN\""), std::string::npos) << graph;
}

// UTF-8 stays as it is (a no-break space too); other bytes show as <xx>.
TEST(FlowGraph, TextsKeepTheirCharactersAndAreCut) {
  const std::string graph = graph_of("PRINT \"Caf\xC3\xA9\xC2\xA0ok \xE9\"\nEOF\n");
  expect_parts(graph, {"PRINT \\\"Caf\xC3\xA9\xC2\xA0ok <e9>\\\"\\l"});
}

// A byte that no UTF-8 character starts with is shown as such, even when
// continuation bytes follow it.
TEST(FlowGraph, ByteThatStartsNoCharacterIsShownAsHex) {
  const std::string graph = graph_of("PRINT \"A\xF5\x80\x80Z\"\nEOF\n");
  expect_parts(graph, {"PRINT \\\"A<f5><80><80>Z\\\"\\l"});
}

// A long text is cut at 40 characters, never inside one: 7 of PRINT ",
// 32 of the text, then the ellipsis.
TEST(FlowGraph, CutTextEndsInAWholeCharacter) {
  std::string e_acute;
  for (int i = 0; i < 40; ++i) e_acute += "\xC3\xA9";
  const std::string graph = graph_of("PRINT \"" + e_acute + "\"\nEOF\n");
  std::string shown;
  for (int i = 0; i < 32; ++i) shown += "\xC3\xA9";
  expect_parts(graph, {"1  PRINT \\\"" + shown + "\u2026\\l"});
}

// The compact form: a box for each stretch up to a GOTO, with its first
// label, how many more and its lines; rows in the script's order; marks
// instead of handler edges.
TEST(FlowGraph, CompactFormOneNodeAStretch) {
  const std::string graph = graph_of(
      "ONCRASH CRASHED\nA1:\nA2:\nSETVAR(A,1)\nSUB:\nRETURN\nCRASHED:\nGOSUB SUB\nGOTO A1\n",
      GraphForm::kCompact);
  // The first stretch holds SUB, which it runs into, and is named after A1.
  expect_parts(graph, {"n0 [label=\"A1  (subroutine)  (runs into a subroutine)\\n+2 labels\\nlines "
                       "1\u20136\"",
                       "CRASHED  (ONCRASH handler)\\nlines 7\u20139", "{ rank=same; n0; n1; }",
                       "constraint=false"});
  EXPECT_EQ(graph.find("SETVAR"), std::string::npos) << graph;
  EXPECT_EQ(graph.find("ONCRASH\""), std::string::npos) << graph;  // no handler edge
}

// --graph draws the full form of a small script and the compact form of a
// large one; --graph=full and --graph=compact decide alone.
TEST(FlowGraph, TheFormFollowsTheSize) {
  std::string large;
  for (int i = 0; i < 300; ++i) {
    large += "L" + std::to_string(i) + ":\nSETVAR(A," + std::to_string(i) + ")\nGOTO L" +
             std::to_string((i * 7) % 300) + "\n";
  }
  large += "EOF\n";
  std::ostringstream out;
  std::ostringstream err;
  auto graph = [&](const std::vector<std::string>& options, const std::string& script) {
    std::string path = ::testing::TempDir() + "graph_form.zef";
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(script.data(), 1, script.size(), file);
    std::fclose(file);
    std::vector<std::string> args = options;
    args.push_back(path);
    out.str("");
    zefcheck::run_zefcheck(args, out, err);
    std::remove(path.c_str());
    return out.str().find("rank=same") != std::string::npos;
  };
  EXPECT_TRUE(graph({"--graph"}, large));
  EXPECT_FALSE(graph({"--graph=full"}, large));
  EXPECT_FALSE(graph({"--graph"}, "START:\nGOTO START\n"));
  EXPECT_TRUE(graph({"--graph=compact"}, "START:\nGOTO START\n"));
}

}  // namespace
