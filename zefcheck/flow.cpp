#include "zefcheck/flow.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "compiler/statements.h"

namespace zefcheck {

namespace {

using zef::LineKind;

// CommandTable positions of the statements that steer the flow.
constexpr std::uint16_t kEof = 0;
constexpr std::uint16_t kGoto = 2;
constexpr std::uint16_t kOnCrash = 7;
constexpr std::uint16_t kGosub = 8;
constexpr std::uint16_t kReturn = 9;
constexpr std::uint16_t kOnStall = 17;
constexpr std::uint16_t kReturn2 = 18;
constexpr std::uint16_t kKey = 24;

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

bool is(const FlowLine& line, std::uint16_t type) {
  return line.kind == LineKind::kStatement && line.type == type;
}

// After these the way through the script does not go on to the next line.
bool ends_the_way(const FlowLine& line) {
  return is(line, kGoto) || is(line, kEof) || is(line, kReturn) || is(line, kReturn2);
}

bool writes_record(const FlowLine& line) {
  return line.kind == LineKind::kAssignment ||
         (line.kind == LineKind::kStatement && line.type < zef::kFirstTypeWithoutRecord);
}

bool uses_label(const FlowLine& line) {
  return is(line, kGoto) || is(line, kGosub) || is(line, kOnCrash) || is(line, kOnStall);
}

// A statement as the graph shows it: a comment after it left out (ZEF
// ignores it there, but for an assignment, whose line it is part of).
std::string without_comment(const CheckReport& report, const FlowLine& line) {
  std::string_view text = report.text(line);
  if (line.kind == LineKind::kAssignment) return std::string(text);
  bool in_quotes = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"') in_quotes = !in_quotes;
    if (c == ';' && !in_quotes && i > 0) {
      std::size_t end = text.find_last_not_of(" \t", i - 1);
      return std::string(text.substr(0, end == std::string::npos ? 0 : end + 1));
    }
  }
  return std::string(text);
}

struct Step {
  std::size_t to;  // a piece
  EdgeKind kind;
  std::size_t at;  // the line that makes it
};

// The script cut into pieces that run from their first line to their last:
// a piece starts at a label, at an ENDIF (where a skipped block rejoins),
// after an IF and after a line that ends the way.
struct Pieces {
  explicit Pieces(const CheckReport& report);

  // The conditions of the IFs around line `i`, outermost first.
  std::string condition(std::size_t i) const;

  const CheckReport& report;
  std::vector<const FlowLine*> flow;   // the lines that steer or run: no EQU, no KEY
  std::vector<std::size_t> enclosing;  // by line: the innermost IF around it, or kNone
  std::vector<std::pair<std::size_t, std::size_t>> bounds;  // first and last line
  std::vector<std::size_t> piece_of;                        // by line
  // The steps out of piece p are steps[step_start[p]] up to steps[step_start[p + 1]].
  std::vector<Step> steps;
  std::vector<std::size_t> step_start;
  std::span<const Step> steps_of(std::size_t p) const {
    return std::span<const Step>(steps).subspan(step_start[p], step_start[p + 1] - step_start[p]);
  }
  // What the graph writes beside a step.
  std::string label(const Step& step) const;
  std::vector<bool> reachable;  // by piece
};

std::string Pieces::label(const Step& step) const {
  const FlowLine& line = *flow[step.at];
  switch (step.kind) {
    case EdgeKind::kGoto:
      return condition(step.at);
    case EdgeKind::kIfEnter:
      return without_comment(report, line);
    case EdgeKind::kIfSkip:
      return "not: " + without_comment(report, line);
    case EdgeKind::kGosub:
    case EdgeKind::kHandler:
      return std::string(zef::kCommandTable[line.type].keyword);
    case EdgeKind::kFallThrough:
    case EdgeKind::kEnd:
      break;
  }
  return "";
}

std::string Pieces::condition(std::size_t i) const {
  std::string text;
  for (std::size_t at = enclosing[i]; at != kNone; at = enclosing[at]) {
    text = without_comment(report, *flow[at]) + (text.empty() ? "" : "\n") + text;
  }
  return text;
}

Pieces::Pieces(const CheckReport& checked) : report(checked) {
  for (const FlowLine& line : report.flow) {
    if (!is(line, zef::kEquType) && !is(line, kKey)) flow.push_back(&line);
  }
  // Each IF's ENDIF, and the IF around each line.
  std::vector<std::size_t> endif_of(flow.size(), kNone);
  enclosing.assign(flow.size(), kNone);
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < flow.size(); ++i) {
    if (!open.empty()) enclosing[i] = open.back();
    if (is(*flow[i], zef::kIfType)) open.push_back(i);
    if (is(*flow[i], zef::kEndIfType) && !open.empty()) {
      endif_of[open.back()] = i;
      open.pop_back();
    }
  }

  piece_of.resize(flow.size());
  for (std::size_t i = 0; i < flow.size(); ++i) {
    bool starts = i == 0 || is(*flow[i], zef::kEndIfType) || is(*flow[i - 1], zef::kIfType) ||
                  ends_the_way(*flow[i - 1]) ||
                  (flow[i]->kind == LineKind::kLabel && flow[i - 1]->kind != LineKind::kLabel);
    if (starts) bounds.emplace_back(i, i);
    bounds.back().second = i;
    piece_of[i] = bounds.size() - 1;
  }

  std::unordered_map<std::string_view, std::size_t> label_piece;
  label_piece.reserve(flow.size());
  for (std::size_t i = 0; i < flow.size(); ++i) {
    if (flow[i]->kind == LineKind::kLabel) label_piece.emplace(report.name(*flow[i]), piece_of[i]);
  }
  // A misspelt label use goes where it was most likely meant, so that what
  // follows from the misspelling is not reported too.
  auto target = [&](const FlowLine& line) {
    std::string_view name = report.name(line);
    auto meant = report.meant_labels.find(std::string(name));
    if (meant != report.meant_labels.end()) name = meant->second;
    auto found = label_piece.find(name);
    return found == label_piece.end() ? kNone : found->second;
  };

  step_start.reserve(bounds.size() + 1);
  for (std::size_t p = 0; p < bounds.size(); ++p) {
    step_start.push_back(steps.size());
    auto [first, last] = bounds[p];
    for (std::size_t i = first; i <= last; ++i) {
      const FlowLine& line = *flow[i];
      if (!uses_label(line) || is(line, kGoto)) continue;
      std::size_t to = target(line);
      if (to == kNone) continue;
      steps.push_back({to, is(line, kGosub) ? EdgeKind::kGosub : EdgeKind::kHandler, i});
    }
    const FlowLine& end = *flow[last];
    bool has_next = p + 1 < bounds.size();
    if (is(end, kGoto)) {
      if (std::size_t to = target(end); to != kNone) steps.push_back({to, EdgeKind::kGoto, last});
    } else if (is(end, zef::kIfType)) {
      if (has_next) steps.push_back({p + 1, EdgeKind::kIfEnter, last});
      if (endif_of[last] != kNone) {
        steps.push_back({piece_of[endif_of[last]], EdgeKind::kIfSkip, last});
      }
    } else if (!ends_the_way(end) && has_next) {
      steps.push_back({p + 1, EdgeKind::kFallThrough, last});
    }
  }
  step_start.push_back(steps.size());

  reachable.assign(bounds.size(), false);
  std::vector<std::size_t> work;
  if (!bounds.empty()) {
    reachable[0] = true;
    work.push_back(0);
  }
  while (!work.empty()) {
    std::size_t p = work.back();
    work.pop_back();
    for (const Step& step : steps_of(p)) {
      if (!reachable[step.to]) {
        reachable[step.to] = true;
        work.push_back(step.to);
      }
    }
  }
}

std::string quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

std::string keyword_of(const FlowLine& line) {
  return std::string(zef::kCommandTable[line.type].keyword);
}

// The pieces reached from `entry` without following a call: a subroutine's
// body, or from the first piece, the main flow.
// With `own`, a subroutine's own lines: without running on into a label.
std::vector<bool> reached_from(const Pieces& pieces, std::size_t entry, bool own = false) {
  std::vector<bool> seen(pieces.bounds.size(), false);
  std::vector<std::size_t> work{entry};
  seen[entry] = true;
  while (!work.empty()) {
    std::size_t p = work.back();
    work.pop_back();
    for (const Step& step : pieces.steps_of(p)) {
      if (step.kind == EdgeKind::kGosub || step.kind == EdgeKind::kHandler) continue;
      if (own && step.kind == EdgeKind::kFallThrough &&
          pieces.flow[pieces.bounds[step.to].first]->kind == LineKind::kLabel) {
        continue;
      }
      if (!seen[step.to]) {
        seen[step.to] = true;
        work.push_back(step.to);
      }
    }
  }
  return seen;
}

bool starts_with_label(const Pieces& pieces, std::size_t p) {
  return pieces.flow[pieces.bounds[p].first]->kind == LineKind::kLabel;
}

std::string line_word(std::uint32_t line) {
  return "line " + std::to_string(line);
}

// Finds the traps of subroutines: one that runs on into the next label or
// off the script's end, main code that runs into one and so reaches a
// RETURN no GOSUB called, and the end of the script reached without EOF.
class SubroutineCheck {
 public:
  SubroutineCheck(const Pieces& pieces, std::vector<Diagnostic>& found)
      : pieces_(pieces), flow_(pieces.flow), found_(found), body_of_(pieces.bounds.size(), kNone) {}

  void run();

 private:
  const FlowLine& last_line(std::size_t p) const { return *flow_[pieces_.bounds[p].second]; }
  std::string name_of(std::size_t p) const {
    return quoted(pieces_.report.name(*flow_[pieces_.bounds[p].first]));
  }
  // The first RETURN among the pieces marked in `body`, or nullptr.
  const FlowLine* first_return(const std::vector<bool>& body) const;
  void check_subroutine(std::size_t entry, const Step& call);
  void check_main_flow();
  void check_end(std::size_t p);
  void warn(const FlowLine& at, std::string text, std::string_view name,
            std::optional<FixIt> fix = std::nullopt) {
    Diagnostic diagnostic{
        Severity::kWarning, at.line,
        at.column,          static_cast<std::uint32_t>(std::max<std::uint32_t>(1, at.text_size)),
        std::move(text),    name,
        std::move(fix)};
    found_.push_back(std::move(diagnostic));
  }

  const Pieces& pieces_;
  const std::vector<const FlowLine*>& flow_;
  std::vector<Diagnostic>& found_;
  // By piece: the subroutine entry whose body holds it (the first found).
  std::vector<std::size_t> body_of_;
  std::vector<const Step*> call_of_;  // by piece: the first GOSUB to it
  std::vector<bool> end_reported_;
};

const FlowLine* SubroutineCheck::first_return(const std::vector<bool>& body) const {
  for (std::size_t p = 0; p < body.size(); ++p) {
    if (body[p] && is(last_line(p), kReturn)) return &last_line(p);
  }
  return nullptr;
}

void SubroutineCheck::run() {
  const std::size_t count = pieces_.bounds.size();
  if (count == 0) return;
  call_of_.assign(count, nullptr);
  end_reported_.assign(count, false);
  for (std::size_t p = 0; p < count; ++p) {
    if (!pieces_.reachable[p]) continue;
    for (const Step& step : pieces_.steps_of(p)) {
      if (step.kind == EdgeKind::kGosub && call_of_[step.to] == nullptr) call_of_[step.to] = &step;
    }
  }
  for (std::size_t entry = 0; entry < count; ++entry) {
    if (call_of_[entry] != nullptr) check_subroutine(entry, *call_of_[entry]);
  }
  check_main_flow();
}

void SubroutineCheck::check_subroutine(std::size_t entry, const Step& call) {
  std::vector<bool> body = reached_from(pieces_, entry);
  const FlowLine* returns = first_return(reached_from(pieces_, entry, true));
  const std::string gosub = "GOSUB on " + line_word(flow_[call.at]->line);
  for (std::size_t p = 0; p < body.size(); ++p) {
    if (!body[p]) continue;
    if (body_of_[p] == kNone) body_of_[p] = entry;
    for (const Step& step : pieces_.steps_of(p)) {
      if (step.kind != EdgeKind::kFallThrough || step.to == entry ||
          !starts_with_label(pieces_, step.to)) {
        continue;
      }
      // A label inside the subroutine, from which it still returns, is its
      // own; another subroutine's label, or one from which no RETURN follows,
      // is not.
      if (call_of_[step.to] == nullptr && first_return(reached_from(pieces_, step.to)) != nullptr) {
        continue;
      }
      const FlowLine& label = *flow_[pieces_.bounds[step.to].first];
      std::string text = "subroutine " + name_of(entry) + " (" + gosub + ") ";
      text += returns != nullptr ? "returns only inside an IF: when the IF does not hold, it "
                                   "runs on into label " +
                                       name_of(step.to)
                                 : "has no RETURN: it runs on into label " + name_of(step.to);
      warn(label, text + "; put a RETURN before it", "missing-return",
           FixIt{label.line, label.column, 0, "RETURN\n"});
    }
    if (p + 1 == body.size() && !ends_the_way(last_line(p)) && !end_reported_[p]) {
      end_reported_[p] = true;
      const FlowLine& last = last_line(p);
      std::string text = p == entry && pieces_.bounds[p].first == pieces_.bounds[p].second
                             ? "GOSUB to " + name_of(entry) +
                                   ", a label on the script's last line (" + gosub +
                                   "): the subroutine is empty and runs off the end of the script"
                             : "subroutine " + name_of(entry) + " (" + gosub +
                                   ") runs off the end of the script without RETURN";
      warn(last, text, "missing-eof");
    }
  }
}

// The main flow: from the first line, without calls.
void SubroutineCheck::check_main_flow() {
  std::vector<bool> main = reached_from(pieces_, 0);
  std::vector<bool> told(pieces_.bounds.size(), false);
  for (std::size_t p = 0; p < main.size(); ++p) {
    if (!main[p] || body_of_[p] != kNone) continue;
    check_end(p);
    for (const Step& step : pieces_.steps_of(p)) {
      std::size_t entry = body_of_[step.to];
      if (entry == kNone || told[entry]) continue;
      if (step.kind != EdgeKind::kFallThrough && step.kind != EdgeKind::kGoto) continue;
      told[entry] = true;
      std::vector<bool> body = reached_from(pieces_, entry);
      const FlowLine* returns = first_return(body);
      if (returns == nullptr) continue;
      std::string back = "its RETURN on " + line_word(returns->line) + " returns to no GOSUB";
      const FlowLine& at = *flow_[step.at];
      if (step.kind == EdgeKind::kFallThrough) {
        const FlowLine& label = *flow_[pieces_.bounds[step.to].first];
        warn(label,
             "the code above runs on into subroutine " + name_of(entry) + ", and " + back +
                 "; end the code above with EOF or a GOTO",
             "return-without-gosub");
      } else if (step.to == entry) {
        warn(at, "GOTO to subroutine " + name_of(entry) + ": " + back + "; call it with GOSUB",
             "return-without-gosub", FixIt{at.line, at.column, 4, "GOSUB"});
      } else {
        warn(at, "GOTO into the body of subroutine " + name_of(entry) + ": " + back,
             "return-without-gosub");
      }
    }
  }
}

// The main flow's last piece runs off the end of the script. A few lines
// that run straight through are a fragment, whose end is plain to see; a
// script that steers its flow is a scenario, which EOF ends.
void SubroutineCheck::check_end(std::size_t p) {
  if (p + 1 != pieces_.bounds.size() || end_reported_[p] || ends_the_way(last_line(p))) return;
  bool steers = std::any_of(flow_.begin(), flow_.end(), [](const FlowLine* line) {
    return uses_label(*line) || is(*line, kEof);
  });
  // A GOTO to a label on the last line ends the scenario on purpose.
  if (!steers || last_line(p).kind == LineKind::kLabel) return;
  end_reported_[p] = true;
  const FlowLine& last = last_line(p);
  warn(last,
       "the script ends here without EOF: the scenario runs on past its last statement; end "
       "it with EOF",
       "missing-eof",
       FixIt{last.line, last.column + static_cast<std::uint32_t>(last.text_size), 0, "\nEOF"});
}

void check_subroutines(const Pieces& pieces, std::vector<Diagnostic>& found) {
  SubroutineCheck(pieces, found).run();
}

}  // namespace

std::vector<Diagnostic> check_flow(const CheckReport& report) {
  std::vector<Diagnostic> found;
  std::unordered_set<std::string_view> used;
  used.reserve(report.flow.size());
  for (const FlowLine& line : report.flow) {
    if (!uses_label(line)) continue;
    used.insert(report.name(line));
    auto meant = report.meant_labels.find(std::string(report.name(line)));
    if (meant != report.meant_labels.end()) used.insert(meant->second);
  }
  for (const FlowLine& line : report.flow) {
    if (line.kind == LineKind::kLabel && !used.count(report.name(line))) {
      found.push_back(
          Diagnostic{Severity::kWarning,
                     line.line,
                     line.name_column,
                     static_cast<std::uint32_t>(std::max<std::size_t>(1, line.name_size)),
                     "label " + quoted(report.name(line)) + " is never used",
                     "unused-label",
                     {}});
    }
  }

  Pieces pieces(report);
  check_subroutines(pieces, found);
  const std::vector<const FlowLine*>& flow = pieces.flow;
  for (std::size_t p = 0; p < pieces.bounds.size(); ++p) {
    if (pieces.reachable[p] || (p > 0 && !pieces.reachable[p - 1])) continue;
    // The first statement that writes a record in this run of pieces that
    // nothing reaches.
    std::size_t run_end = p;
    while (run_end < pieces.bounds.size() && !pieces.reachable[run_end]) ++run_end;
    std::size_t first = pieces.bounds[p].first;
    std::size_t last = pieces.bounds[run_end - 1].second;
    // An EOF or RETURN that nothing reaches changes nothing: a script may
    // well end its last loop with an EOF.
    std::size_t statement = first;
    while (statement <= last && (!writes_record(*flow[statement]) || is(*flow[statement], kEof) ||
                                 is(*flow[statement], kReturn) || is(*flow[statement], kReturn2))) {
      ++statement;
    }
    if (statement > last) continue;
    std::string text = "this statement is never reached: ";
    if (flow[first]->kind == LineKind::kLabel) {
      text += "nothing that runs uses the label " + quoted(report.name(*flow[first]));
    } else if (first > 0 && ends_the_way(*flow[first - 1])) {
      text += "it follows " + keyword_of(*flow[first - 1]) + " on line " +
              std::to_string(flow[first - 1]->line) + " and no label leads here";
    } else {
      text += "no label leads here";
    }
    found.push_back(Diagnostic{Severity::kWarning,
                               flow[statement]->line,
                               flow[statement]->column,
                               static_cast<std::uint32_t>(flow[statement]->text_size),
                               text,
                               "unreachable",
                               {}});
  }
  return found;
}

namespace {

// Builds the graph's nodes and edges from the script's pieces.
class GraphBuilder {
 public:
  GraphBuilder(const CheckReport& report, GraphForm form)
      : report_(report), pieces_(report), compact_(form == GraphForm::kCompact) {
    graph_.compact = compact_;
  }

  FlowGraph build() {
    find_subroutines();
    make_blocks();
    for (std::size_t p = 0; p < pieces_.bounds.size(); ++p) add_steps(p);
    mark_runs_into_subroutines();
    return std::move(graph_);
  }

 private:
  const std::vector<const FlowLine*>& flow() const { return pieces_.flow; }

  void find_subroutines() {
    for (const FlowLine* line : flow()) {
      if (line->kind == LineKind::kLabel) defined_.insert(report_.name(*line));
      if (is(*line, kGosub)) called_.insert(report_.name(*line));
    }
  }

  // Where a new node starts: at the top, where reachability changes, and at
  // a label (full form) or after a line that ends the way and at a
  // subroutine's label (compact form).
  bool starts_node(std::size_t p) const {
    if (p == 0 || pieces_.reachable[p] != pieces_.reachable[p - 1]) return true;
    const FlowLine& first = *flow()[pieces_.bounds[p].first];
    bool label = first.kind == LineKind::kLabel;
    if (compact_) return ends_the_way(*flow()[pieces_.bounds[p - 1].second]);
    return label && !graph_.nodes.back().lines.empty();
  }

  void make_blocks() {
    node_of_.resize(pieces_.bounds.size());
    bool has_statements = false;  // the node so far
    for (std::size_t p = 0; p < pieces_.bounds.size(); ++p) {
      auto [first, last] = pieces_.bounds[p];
      if (starts_node(p)) {
        has_statements = false;
        FlowNode node;
        node.first_line = flow()[first]->line;
        node.reachable = pieces_.reachable[p];
        graph_.nodes.push_back(std::move(node));
      }
      node_of_[p] = graph_.nodes.size() - 1;
      FlowNode& node = graph_.nodes.back();
      node.last_line = flow()[last]->line;
      for (std::size_t i = first; i <= last; ++i) {
        const FlowLine& line = *flow()[i];
        if (line.kind == LineKind::kLabel) {
          if (compact_ && has_statements && called_.count(report_.name(line)))
            node.runs_into_subroutine = true;
          add_label(node, report_.name(line));
          continue;
        }
        has_statements = true;
        if (!compact_) node.lines.push_back({line.line, without_comment(report_, line)});
      }
    }
    for (std::size_t n = 0; n < graph_.nodes.size(); ++n) {
      FlowNode& node = graph_.nodes[n];
      if (node.name.empty())
        node.name = n == 0 ? "start" : "line " + std::to_string(node.first_line);
    }
  }

  // The full form names a node after all its labels, the compact form after
  // its first.
  void add_label(FlowNode& node, std::string_view name) {
    ++node.labels;
    if (node.labels == 1) {
      node.name = std::string(name);
    } else if (!compact_) {
      node.name += " / " + std::string(name);
    }
  }

  void add_edge(std::size_t from, std::size_t to, EdgeKind kind, std::string label) {
    if (compact_) label.clear();
    if (seen_.emplace(from, to, kind, label).second)
      graph_.edges.push_back({from, to, kind, std::move(label), false});
  }

  // A node of its own for each label used but defined nowhere, and one for
  // the script's end.
  std::size_t undefined_node(std::string_view name) {
    auto [found, added] = undefined_.emplace(name, graph_.nodes.size());
    if (added) {
      FlowNode node;
      node.name = std::string(name);
      node.kind = NodeKind::kUndefinedLabel;
      graph_.nodes.push_back(std::move(node));
    }
    return found->second;
  }

  std::size_t end_node() {
    if (end_ == kNone) {
      end_ = graph_.nodes.size();
      FlowNode node;
      node.name = "end of script";
      node.kind = NodeKind::kEnd;
      graph_.nodes.push_back(std::move(node));
    }
    return end_;
  }

  void add_steps(std::size_t p) {
    const std::size_t from = node_of_[p];
    for (const Step& step : pieces_.steps_of(p)) {
      const std::size_t to = node_of_[step.to];
      switch (step.kind) {
        case EdgeKind::kFallThrough:
        case EdgeKind::kIfEnter:
        case EdgeKind::kIfSkip:
          if (from != to) add_edge(from, to, step.kind, pieces_.label(step));
          break;
        case EdgeKind::kGoto:
          add_edge(from, to, step.kind, pieces_.label(step));
          break;
        case EdgeKind::kGosub:
          graph_.nodes[to].subroutine = true;
          add_edge(from, to, step.kind, "GOSUB");
          break;
        case EdgeKind::kHandler:
          add_handler(from, to, pieces_.label(step));
          break;
        case EdgeKind::kEnd:
          break;
      }
    }
    add_undefined_uses(p);
    add_end(p);
  }

  void add_handler(std::size_t from, std::size_t to, const std::string& keyword) {
    std::vector<std::string>& handles = graph_.nodes[to].handles;
    if (std::find(handles.begin(), handles.end(), keyword) == handles.end())
      handles.push_back(keyword);
    if (!compact_) add_edge(from, to, EdgeKind::kHandler, keyword);
  }

  void add_undefined_uses(std::size_t p) {
    auto [first, last] = pieces_.bounds[p];
    for (std::size_t i = first; i <= last; ++i) {
      const FlowLine& line = *flow()[i];
      if (!uses_label(line) || defined_.count(report_.name(line))) continue;
      EdgeKind kind = is(line, kGoto)    ? EdgeKind::kGoto
                      : is(line, kGosub) ? EdgeKind::kGosub
                                         : EdgeKind::kHandler;
      add_edge(node_of_[p], undefined_node(report_.name(line)), kind, keyword_of(line));
    }
  }

  // EOF goes to the end; so does the last piece when it runs on past the
  // last line.
  void add_end(std::size_t p) {
    const FlowLine& last = *flow()[pieces_.bounds[p].second];
    if (is(last, kEof)) {
      add_edge(node_of_[p], end_node(), EdgeKind::kEnd, "EOF");
    } else if (p + 1 == pieces_.bounds.size() && !ends_the_way(last)) {
      add_edge(node_of_[p], end_node(), EdgeKind::kEnd, "runs off the end: no EOF");
    }
  }

  void mark_runs_into_subroutines() {
    for (FlowEdge& edge : graph_.edges) {
      bool runs_on = edge.kind == EdgeKind::kFallThrough || edge.kind == EdgeKind::kIfEnter ||
                     edge.kind == EdgeKind::kIfSkip;
      edge.into_subroutine = runs_on && graph_.nodes[edge.to].subroutine;
    }
  }

  const CheckReport& report_;
  Pieces pieces_;
  bool compact_;
  FlowGraph graph_;
  std::vector<std::size_t> node_of_;  // by piece
  std::unordered_set<std::string_view> defined_;
  std::unordered_set<std::string_view> called_;
  std::unordered_map<std::string_view, std::size_t> undefined_;
  std::size_t end_ = kNone;
  std::set<std::tuple<std::size_t, std::size_t, EdgeKind, std::string>> seen_;
};

}  // namespace

FlowGraph build_flow_graph(const CheckReport& report, GraphForm form) {
  return GraphBuilder(report, form).build();
}

}  // namespace zefcheck
