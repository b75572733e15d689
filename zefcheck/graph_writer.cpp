#include "zefcheck/graph_writer.h"

#include <string>

#include "zefcheck/utf8_length.h"

namespace zefcheck {

namespace {

// Statements of a node shown in full; the rest are counted.
constexpr std::size_t kLinesShown = 4;
// Characters of a text shown; a longer one is cut and ends in "…".
constexpr std::size_t kWidth = 40;

// The text of a DOT string, at most `width` characters: quotes and
// backslashes escaped, control characters as blanks, UTF-8 as it is, other
// bytes as <xx>.
std::string escaped(std::string_view text, std::size_t width = kWidth) {
  static const char* const kHex = "0123456789abcdef";
  std::string out;
  std::size_t shown = 0;
  for (std::size_t i = 0; i < text.size(); ++shown) {
    if (shown + 1 >= width && i + utf8_length(text, i) < text.size()) {
      out += "\u2026";
      break;
    }
    const auto byte = static_cast<unsigned char>(text[i]);
    const std::size_t length = utf8_length(text, i);
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += text[i];
    } else if (byte < 32 || byte == 127) {
      out += ' ';
    } else if (length == 0) {
      out += {'<', kHex[byte >> 4], kHex[byte & 15], '>'};
      shown += 3;
    } else {
      out += text.substr(i, length);
    }
    i += length == 0 ? 1 : length;
  }
  return out;
}

std::string line_range(const FlowNode& node) {
  if (node.first_line == node.last_line) return "line " + std::to_string(node.first_line);
  return "lines " + std::to_string(node.first_line) + "\u2013" + std::to_string(node.last_line);
}

// The node's marks after its name: what calls or enters it.
std::string marks(const FlowNode& node) {
  std::string text;
  if (node.subroutine) text += "  (subroutine)";
  for (const std::string& handled : node.handles) text += "  (" + handled + " handler)";
  if (!node.reachable && node.kind == NodeKind::kBlock) text += "  (never reached)";
  if (node.runs_into_subroutine) text += "  (runs into a subroutine)";
  return text;
}

std::string node_label(const FlowNode& node, bool compact) {
  switch (node.kind) {
    case NodeKind::kUndefinedLabel:
      return escaped(node.name) + "\\n(not defined)";
    case NodeKind::kEnd:
      return escaped(node.name);
    case NodeKind::kBlock:
      break;
  }
  std::string label = escaped(node.name) + marks(node);
  // A block without a label is named after where it starts already.
  std::string range = node.labels == 0 && node.name != "start" ? "" : "\\n" + line_range(node);
  if (compact) {
    if (node.labels > 1) label += "\\n+" + std::to_string(node.labels - 1) + " labels";
    return label + range;
  }
  label += range + "\\n";
  std::size_t digits = std::to_string(node.last_line).size();
  for (std::size_t i = 0; i < node.lines.size() && i < kLinesShown; ++i) {
    std::string number = std::to_string(node.lines[i].number);
    label += std::string(digits - number.size(), ' ') + number + "  " +
             escaped(node.lines[i].text) + "\\l";
  }
  if (node.lines.size() > kLinesShown) {
    label += "... " + std::to_string(node.lines.size() - kLinesShown) + " more\\l";
  }
  return label;
}

void write_node(const FlowGraph& graph, std::size_t index, std::ostream& out) {
  const FlowNode& node = graph.nodes[index];
  out << "  n" << index << " [label=\"" << node_label(node, graph.compact) << "\"";
  if (node.kind == NodeKind::kUndefinedLabel)
    out << ", style=dashed, color=\"#c62828\", fontcolor=\"#c62828\"";
  else if (node.kind == NodeKind::kEnd)
    out << ", shape=doubleoctagon";
  else if (!node.handles.empty())
    out << ", style=\"filled,bold\", fillcolor=\"#fde0dc\"";
  else if (node.subroutine)
    out << ", style=filled, fillcolor=\"#e3f0fb\"";
  if (!node.reachable && node.kind == NodeKind::kBlock) out << ", color=gray50, fontcolor=gray40";
  if (node.runs_into_subroutine) out << ", color=\"#c62828\", penwidth=2";
  out << "];\n";
}

const char* edge_style(const FlowEdge& edge) {
  if (edge.into_subroutine) return ", color=\"#c62828\", penwidth=2";
  switch (edge.kind) {
    case EdgeKind::kFallThrough:
      return "";
    case EdgeKind::kGoto:
      return ", color=\"#1f5fa8\"";
    case EdgeKind::kIfEnter:
      return ", color=\"#2e7d32\"";
    case EdgeKind::kIfSkip:
      return ", color=\"#2e7d32\", style=dashed";
    case EdgeKind::kGosub:
      // The call and the return to the caller: arrows at both ends.
      return ", color=\"#6a1b9a\", style=bold, dir=both, arrowtail=onormal";
    case EdgeKind::kHandler:
      return ", color=\"#c62828\", style=dotted, penwidth=2";
    case EdgeKind::kEnd:
      return ", color=gray40";
  }
  return "";
}

// A text of several lines, each escaped and cut on its own.
std::string escaped_lines(std::string_view text) {
  std::string out;
  for (std::size_t at = 0;;) {
    std::size_t end = text.find('\n', at);
    out += escaped(text.substr(at, end == std::string_view::npos ? end : end - at));
    if (end == std::string_view::npos) return out;
    out += "\\n";
    at = end + 1;
  }
}

void write_edge(const FlowEdge& edge, bool compact, std::ostream& out) {
  std::string label = edge.into_subroutine && !compact ? "runs into a subroutine" : edge.label;
  out << "  n" << edge.from << " -> n" << edge.to;
  if (label.empty() && edge_style(edge)[0] == '\0' && !compact &&
      !(edge.kind == EdgeKind::kEnd && edge.label != "EOF")) {
    out << ";\n";
    return;
  }
  out << " [";
  if (!label.empty()) out << "label=\"" << escaped_lines(label) << "\"";
  std::string_view style = edge_style(edge);
  // Running off the script's end without EOF is a mistake: shown as one.
  if (edge.kind == EdgeKind::kEnd && edge.label != "EOF")
    style = ", color=\"#c62828\", style=dashed";
  std::string attributes(style);
  // The compact form places its nodes in rows of its own: no edge ranks them.
  if (compact) attributes += ", constraint=false";
  if (label.empty() && !attributes.empty()) attributes.erase(0, 2);
  out << attributes << "]";
  out << ";\n";
}

// The compact form's layout: the blocks in the script's order, a row at a
// time, which Graphviz places without ranking a graph of thousands of
// edges.
void write_rows(const FlowGraph& graph, std::ostream& out) {
  std::size_t width = 8;
  while (width * width < graph.nodes.size()) ++width;
  for (std::size_t row = 0; row < graph.nodes.size(); row += width) {
    out << "  { rank=same;";
    for (std::size_t i = row; i < graph.nodes.size() && i < row + width; ++i)
      out << " n" << i << ';';
    out << " }\n";
    if (row + width < graph.nodes.size())
      out << "  n" << row << " -> n" << row + width << " [style=invis];\n";
  }
}

}  // namespace

void write_graph(const FlowGraph& graph, std::string_view title, std::ostream& out) {
  out << "digraph \"" << escaped(title, title.size() + 1) << "\" {\n"
      << "  label=\"" << escaped(title, title.size() + 1) << "\";\n"
      << "  labelloc=t;\n";
  if (graph.compact) {
    // Straight edges and a short search for fewer crossings: Graphviz lays
    // out thousands of blocks in seconds so.
    out << "  splines=false;\n  mclimit=0.05;\n  remincross=false;\n  ranksep=0.3;\n"
        << "  nodesep=0.15;\n"
        << "  node [shape=box, fontname=\"monospace\", fontsize=8, margin=\"0.04,0.02\"];\n";
  } else {
    out << "  node [shape=box, fontname=\"monospace\", fontsize=10];\n"
        << "  edge [fontname=\"monospace\", fontsize=9];\n";
  }
  bool any_unreachable = false;
  for (std::size_t i = 0; i < graph.nodes.size(); ++i) {
    const FlowNode& node = graph.nodes[i];
    if (node.reachable || node.kind != NodeKind::kBlock || graph.compact)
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
      const FlowNode& node = graph.nodes[i];
      if (!node.reachable && node.kind == NodeKind::kBlock) {
        out << "  ";
        write_node(graph, i, out);
      }
    }
    out << "  }\n";
  }
  for (const FlowEdge& edge : graph.edges) write_edge(edge, graph.compact, out);
  if (graph.compact) write_rows(graph, out);
  out << "}\n";
}

}  // namespace zefcheck
