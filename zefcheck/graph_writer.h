// The flow graph as Graphviz DOT.
//
// Full form: a box for each labelled block with its name, its lines' range
// and its first statements, each under its line number; edges for running
// on, GOTO, the IF branches, GOSUB (one edge for the call and the return)
// and the ONCRASH and ONSTALL handlers; labels used but defined nowhere and
// the script's end as nodes of their own; running on into a subroutine in
// red; blocks that nothing reaches apart in a cluster of their own.
//
// Compact form, for large scripts: a small box for each stretch, with its
// first label, how many more it holds and its lines' range, edges without
// texts, and a layout that Graphviz finishes quickly for thousands of
// lines.
//
// Texts are cut at a width; UTF-8 stays UTF-8, any other byte is shown as
// <xx>.
#pragma once

#include <ostream>
#include <string_view>

#include "zefcheck/flow.h"

namespace zefcheck {

// Above this many nodes in the full form, --graph draws the compact form.
inline constexpr std::size_t kCompactGraphAbove = 200;

void write_graph(const FlowGraph& graph, std::string_view title, std::ostream& out);

}  // namespace zefcheck
