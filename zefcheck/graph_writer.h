// The flow graph as Graphviz DOT: one node per labelled block with its first
// lines, edges for falling through, GOTO, the IF branches, GOSUB and its
// return, and the ONCRASH and ONSTALL handlers; blocks that nothing reaches
// stand apart in a cluster of their own.
#pragma once

#include <ostream>
#include <string_view>

#include "zefcheck/flow.h"

namespace zefcheck {

void write_graph(const FlowGraph& graph, std::string_view title, std::ostream& out);

}  // namespace zefcheck
