// The scenario's flow, from the lines that took part in it: which statements
// can run, which labels are used, and the graph of labelled blocks that
// --graph draws.
//
// Control starts at the first line. GOTO jumps; EOF, RETURN and RETURN2 end
// the way through; an IF either enters its block or goes on after its ENDIF;
// GOSUB goes to its label and comes back; ONCRASH and ONSTALL make their
// label a handler that the simulator may enter. Everything else goes on to
// the next line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zefcheck/check_report.h"
#include "zefcheck/diagnostic.h"

namespace zefcheck {

// Warnings that need the whole script: labels never used, statements never
// reached.
std::vector<Diagnostic> check_flow(const CheckReport& report);

enum class EdgeKind : std::uint8_t {
  kFallThrough,
  kGoto,
  kIfEnter,
  kIfSkip,
  kGosub,  // the call and the return to the caller, drawn as one edge
  kHandler,
  kEnd  // EOF, or the last line running off the script's end
};

struct FlowEdge {
  std::size_t from = 0;  // node indexes
  std::size_t to = 0;
  EdgeKind kind = EdgeKind::kFallThrough;
  std::string label;  // the IF around a jump, the handler's keyword
  // Control runs on, without a GOSUB, into the first line of a subroutine.
  bool into_subroutine = false;
};

struct FlowNodeLine {
  std::uint32_t number = 0;
  std::string text;  // the statement as written
};

enum class NodeKind : std::uint8_t {
  kBlock,           // lines of the script
  kUndefinedLabel,  // a label that is used but defined nowhere
  kEnd              // the script's end
};

struct FlowNode {
  std::string name;                 // its first label, or where it starts
  std::vector<FlowNodeLine> lines;  // its statements (none in the compact form)
  std::uint32_t first_line = 0;
  std::uint32_t last_line = 0;
  std::size_t labels = 0;  // the labels it holds
  NodeKind kind = NodeKind::kBlock;
  bool reachable = true;
  bool subroutine = false;           // a GOSUB's target
  std::vector<std::string> handles;  // "ONCRASH", "ONSTALL": a handler's target
  // Compact form: a subroutine's label after its first line, which the lines
  // before it run into.
  bool runs_into_subroutine = false;
};

struct FlowGraph {
  std::vector<FlowNode> nodes;
  std::vector<FlowEdge> edges;
  bool compact = false;
};

// The full form has a node for each labelled block, with its statements, and
// an edge for each way between blocks. The compact form, for large scripts,
// has a node for each stretch of lines up to a statement that ends the way
// (GOTO, EOF, RETURN, RETURN2), with its first label and its lines' range;
// the IFs inside a stretch are not drawn, and handlers, subroutines and a
// subroutine run into from the lines before it are marked on their nodes
// instead of drawn as edges.
enum class GraphForm : std::uint8_t { kFull, kCompact };

FlowGraph build_flow_graph(const CheckReport& report, GraphForm form = GraphForm::kFull);

}  // namespace zefcheck
