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
  kGosub,
  kReturn,
  kHandler
};

struct FlowEdge {
  std::size_t from = 0;  // node indexes
  std::size_t to = 0;
  EdgeKind kind = EdgeKind::kFallThrough;
  std::string label;  // the IF around a jump, the handler's keyword
};

struct FlowNode {
  std::string name;                // its labels, or where it starts
  std::vector<std::string> lines;  // its statements as written
  std::uint32_t first_line = 0;
  bool reachable = true;
  bool subroutine = false;           // a GOSUB's target
  std::vector<std::string> handles;  // "ONCRASH", "ONSTALL": a handler's target
};

struct FlowGraph {
  std::vector<FlowNode> nodes;
  std::vector<FlowEdge> edges;
};

FlowGraph build_flow_graph(const CheckReport& report);

}  // namespace zefcheck
