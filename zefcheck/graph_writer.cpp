#include "zefcheck/graph_writer.h"

#include <string>

namespace zefcheck {

namespace {

// Lines of a node shown in full; the rest are counted.
constexpr std::size_t kLinesShown = 4;

// The text of a DOT string: quotes and backslashes escaped, control
// characters as blanks, bytes 128..255 as the characters of those codes.
std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      out += "\\n";  // a line break of a label
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 32 || byte == 127) {
      out += ' ';
    } else if (byte >= 128) {
      out += "&#" + std::to_string(byte) + ";";
    } else {
      out += c;
    }
  }
  return out;
}

std::string node_label(const FlowNode& node) {
  std::string label = escaped(node.name);
  if (node.subroutine) label += "  (subroutine)";
  for (const std::string& handled : node.handles) label += "  (" + handled + " handler)";
  label += "\\n";
  for (std::size_t i = 0; i < node.lines.size() && i < kLinesShown; ++i) {
    label += escaped(node.lines[i]) + "\\l";
  }
  if (node.lines.size() > kLinesShown) {
    label += "... " + std::to_string(node.lines.size() - kLinesShown) + " more\\l";
  }
  return label;
}

void write_node(const FlowGraph& graph, std::size_t index, std::ostream& out) {
  const FlowNode& node = graph.nodes[index];
  out << "  n" << index << " [label=\"" << node_label(node) << "\"";
  if (!node.handles.empty())
    out << ", style=\"filled,bold\", fillcolor=\"#fde0dc\"";
  else if (node.subroutine)
    out << ", style=filled, fillcolor=\"#e3f0fb\"";
  if (!node.reachable) out << ", color=gray50, fontcolor=gray40";
  out << "];\n";
}

const char* edge_style(EdgeKind kind) {
  switch (kind) {
    case EdgeKind::kFallThrough:
      return "";
    case EdgeKind::kGoto:
      return ", color=\"#1f5fa8\"";
    case EdgeKind::kIfEnter:
      return ", color=\"#2e7d32\"";
    case EdgeKind::kIfSkip:
      return ", color=\"#2e7d32\", style=dashed";
    case EdgeKind::kGosub:
      return ", color=\"#6a1b9a\", style=bold";
    case EdgeKind::kReturn:
      return ", color=\"#6a1b9a\", style=dashed";
    case EdgeKind::kHandler:
      return ", color=\"#c62828\", style=dotted, penwidth=2";
  }
  return "";
}

}  // namespace

void write_graph(const FlowGraph& graph, std::string_view title, std::ostream& out) {
  out << "digraph \"" << escaped(title) << "\" {\n"
      << "  label=\"" << escaped(title) << "\";\n"
      << "  labelloc=t;\n"
      << "  node [shape=box, fontname=\"monospace\", fontsize=10];\n"
      << "  edge [fontname=\"monospace\", fontsize=9];\n";
  bool any_unreachable = false;
  for (std::size_t i = 0; i < graph.nodes.size(); ++i) {
    if (graph.nodes[i].reachable)
      write_node(graph, i, out);
    else
      any_unreachable = true;
  }
  if (any_unreachable) {
    out << "  subgraph cluster_unreachable {\n"
        << "    label=\"never reached\";\n"
        << "    style=dashed;\n"
        << "    color=gray50;\n"
        << "    fontcolor=gray40;\n";
    for (std::size_t i = 0; i < graph.nodes.size(); ++i) {
      if (!graph.nodes[i].reachable) {
        out << "  ";
        write_node(graph, i, out);
      }
    }
    out << "  }\n";
  }
  for (const FlowEdge& edge : graph.edges) {
    out << "  n" << edge.from << " -> n" << edge.to << " [label=\"" << escaped(edge.label) << "\""
        << edge_style(edge.kind) << "];\n";
  }
  out << "}\n";
}

}  // namespace zefcheck
