/*
 * Turns a seed into a script in three stages: equates that fill the list of variable names, a
 * shuffled list of integer codes that stand for statements, and one pass that writes each code as
 * text. Names and labels have to be listed before that pass, since operands, assignments and jumps
 * pick from them. The command, condition and operator tables are the compiler's, and their
 * signatures decide which operands are written. One random sequence feeds all draws, so an added
 * or removed draw changes what the later ones give.
 */
#include "tests/zeflist/script_generator.h"

#include <algorithm>
#include <cctype>
#include <random>
#include <string_view>
#include <vector>

#include "compiler/assignment.h"
#include "compiler/builtin_symbols.h"
#include "compiler/conditions.h"
#include "compiler/statements.h"

namespace zeflist_test {

namespace {

constexpr std::size_t kLineBudget = 250;  // below ZEF's 255, whatever the indentation

class ScriptGenerator {
 public:
  explicit ScriptGenerator(std::uint32_t seed) : random_(seed) {}

  std::string script();

 private:
  // std::mt19937 gives the same sequence everywhere; the standard
  // distributions do not, so draws are taken modulo.
  std::uint32_t below(std::uint32_t count) { return random_() % count; }
  bool chance(std::uint32_t percent) { return below(100) < percent; }
  // Both ends are included: between(-3, 4) draws one of 8 values. With high just below low the
  // count would be 0, and below would divide by it.
  int between(int low, int high) {
    return low + static_cast<int>(below(static_cast<std::uint32_t>(high - low + 1)));
  }
  template <typename T>
  const T& pick(const std::vector<T>& items) {
    return items[below(static_cast<std::uint32_t>(items.size()))];
  }

  void add_equates();
  std::string number();
  std::string frequency();
  std::string key();
  std::string text(std::size_t longest);
  std::string operand(char letter);
  std::string operands(std::string_view signature);
  std::string statement(std::uint16_t type);
  std::string condition(std::size_t index);
  std::string assignment(bool every_operator);
  void line(const std::string& text);

  std::mt19937 random_;
  std::string script_;
  std::vector<std::string> variables_;  // names the SymbolTable finds
  std::vector<std::string> labels_;
  int depth_ = 0;
};

// The indentation follows depth_ at the time of the call, so depth_ has to drop before an ENDIF is
// written and rise only after an IF for the two to align.
void ScriptGenerator::line(const std::string& text) {
  script_ += std::string(static_cast<std::size_t>(depth_) * 2, ' ') + text;
  script_ += chance(10) ? "\r\n" : "\n";
}

void ScriptGenerator::add_equates() {
  for (const zef::BuiltinSymbol& symbol : zef::kBuiltinSymbols)
    variables_.emplace_back(symbol.name);
  for (char letter = 'A'; letter <= 'Z'; ++letter) variables_.emplace_back(1, letter);
  int count = between(4, 40);
  for (int i = 1; i <= count; ++i) {
    std::string name = "Q";
    name += std::to_string(i);
    std::string value;
    switch (below(5)) {
      case 0:  // a short alias of a built-in value, most often of a long name
        value = std::to_string(
            zef::kBuiltinSymbols[below(static_cast<std::uint32_t>(zef::kBuiltinSymbols.size()))]
                .value);
        break;
      case 1:
        value = std::to_string(between(0, 65534));
        break;
      case 2:
        // Values that are negative, past 16 bits or not all digits. The list is a temporary that
        // lives to the end of the statement, so the picked string is copied in time.
        value = pick(std::vector<std::string>{"-2", "70000", "12AB", "0", "-40000", "131070"});
        break;
      default:
        value = std::to_string(between(0x2000, 0x2400));  // values only equates name
        break;
    }
    line("EQU " + name + " " + value);
    variables_.push_back(name);
  }
  if (chance(50)) line("EQU ALTMSL 5");  // a repeated name: never found, no effect
}

std::string ScriptGenerator::number() {
  std::string sign = chance(30) ? "-" : (chance(10) ? "+" : "");
  std::string blank = chance(10) ? " " : "";
  std::string digits = std::to_string(between(0, 9));
  switch (below(8)) {
    case 0:
      return blank + sign + std::to_string(between(0, 100));
    case 1:
      return blank + sign + std::to_string(between(0, 65535));
    case 2:
      return sign + std::to_string(between(0, 2000)) + "." + std::to_string(between(0, 999));
    case 3: {
      std::string fraction;
      // Drawn digit by digit so that zeros can lead, as in 12.0047; the other fractions come from
      // whole numbers, which have no leading zeros.
      for (int i = between(4, 9); i > 0; --i) fraction += static_cast<char>('0' + below(10));
      return sign + std::to_string(between(0, 65535)) + "." + fraction;
    }
    case 4:
      return sign + std::to_string(between(65536, 300000)) + (chance(50) ? ".5" : "");
    case 5:
      return sign + digits + "." + std::to_string(between(0, 99)) + "E" +
             std::to_string(between(-3, 4));
    case 6:
      return sign + "." + std::to_string(between(1, 99999));
    default:
      return chance(50) ? "" : "X";  // no number: reads 0
  }
}

std::string ScriptGenerator::frequency() {
  std::string text = std::to_string(between(100, 199));
  switch (below(3)) {
    case 0:
      return text;
    case 1:
      return text + "." + std::to_string(between(0, 9));
    default:
      // Two separate digits keep a leading zero, so 118.05 can come up; a single number from 0 to
      // 99 would give 118.5 instead.
      return text + "." + std::to_string(between(0, 9)) + std::to_string(between(0, 9));
  }
}

std::string ScriptGenerator::key() {
  switch (below(3)) {
    case 0: {
      char c = static_cast<char>(between(32, 126));
      // A quote would close the key before its character, so another character takes its place.
      if (c == '"') c = '+';
      return std::string{'"', c, '"'};
    }
    case 1:
      return std::to_string(between(0, 120));
    default:
      return number();
  }
}

std::string ScriptGenerator::text(std::size_t longest) {
  // In 1 of 20 draws the text has exactly the longest length; otherwise it has 0 to 30 bytes, or 0
  // to longest if that is less. A caller's limit is therefore reached only now and then.
  std::size_t length =
      chance(5) ? longest
                : below(static_cast<std::uint32_t>(std::min<std::size_t>(longest, 30)) + 1);
  std::string bytes;
  for (std::size_t i = 0; i < length; ++i) {
    int c = chance(90) ? between(32, 126) : between(128, 255);
    if (c == '"') c = '\'';
    bytes += static_cast<char>(c);
  }
  return bytes;
}

std::string ScriptGenerator::operand(char letter) {
  switch (letter) {
    case 'V':
      return pick(variables_);
    case 'S': {
      std::string quoted = "\"";
      quoted += text(60);
      quoted += '"';
      return quoted;
    }
    case 'C':
      return key();
    case 'R':
      return frequency();
    default:
      return number();  // F, X and x read every number alike
  }
}

std::string ScriptGenerator::operands(std::string_view signature) {
  std::string text = "(";
  for (std::size_t i = 0; i < signature.size(); ++i) {
    if (i != 0) text += ",";
    text += operand(signature[i]);
  }
  return text + ")";
}

std::string ScriptGenerator::statement(std::uint16_t type) {
  const zef::Command& command = zef::kCommandTable[type];
  std::string keyword(command.keyword);
  if (chance(10)) std::transform(keyword.begin(), keyword.end(), keyword.begin(), ::tolower);
  switch (command.form) {
    case zef::OperandForm::kGotoLabel:
    case zef::OperandForm::kLabelWord:
      return keyword + " " + pick(labels_) + (chance(10) ? " and more" : "");
    case zef::OperandForm::kQuotedText:
      return keyword + " \"" + text(chance(5) ? 195 : 40) + "\"";
    case zef::OperandForm::kOperandList: {
      std::string list = operands(command.signature);
      if (command.signature.back() == 'S' && chance(5)) {  // the longest string the record holds
        // The string gets what the record has left after 4 bytes for its two leading words, 4 for
        // a first operand of letter F or 2 for another, and 1 for the terminating zero. Exactly
        // one operand is written before the string, so a longer signature would not fit this
        // branch.
        std::size_t room = zef::kRecordCapacity - 4 - (command.signature[0] == 'F' ? 4 : 2) - 1;
        std::string longest = "(";
        longest += operand(command.signature[0]);
        longest += ",\"";
        longest += text(room);
        longest += "\")";
        list = std::move(longest);
      }
      return keyword + list;
    }
    default:
      return keyword + (chance(10) ? " ignored words" : "");
  }
}

std::string ScriptGenerator::condition(std::size_t index) {
  const zef::Condition& condition = zef::kConditionTable[index];
  if (index == 0 && chance(10)) return "IF KEY(\"";  // the key is the text's terminating zero
  return "IF " + std::string(condition.keyword) + operands(condition.signature);
}

// target := a op b ..., its names drawn so that the line fits, indented: the
// more operands, the shorter the names, down to the letters and the Q
// equates. `every_operator` gives the seven operators in turn.
std::string ScriptGenerator::assignment(bool every_operator) {
  int count = every_operator ? 8 : (chance(20) ? 47 : between(1, 12));
  bool spaced = count < 20;
  std::size_t separator = spaced ? 3 : 1;
  std::size_t statement_room = kLineBudget - 2 * static_cast<std::size_t>(zef::kMaxIfDepth) - 4;
  // The target and the operands share the room equally. With eight levels of IF, 250 - 16 - 4
  // leaves 230: 47 operands give 230 / 48 - 1 = 3 characters a name, enough for Q40, and 12 give
  // 230 / 13 - 3 = 14. Single letters fit in either case, so names is not empty.
  std::size_t room = statement_room / static_cast<std::size_t>(count + 1) - separator;
  std::vector<std::string> names;
  for (const std::string& name : variables_) {
    if (name.size() <= room) names.push_back(name);
  }
  std::string text = pick(names) + (spaced ? " := " : ":=") + pick(names);
  for (int i = 1; i < count; ++i) {
    char op = every_operator
                  ? zef::kOperators[static_cast<std::size_t>(i - 1)]
                  : zef::kOperators[below(static_cast<std::uint32_t>(zef::kOperators.size()))];
    text += spaced ? std::string{' ', op, ' '} : std::string{op};
    text += pick(names);
  }
  return text;
}

std::string ScriptGenerator::script() {
  add_equates();
  for (int i = between(2, 8); i > 0; --i) labels_.push_back("LAB" + std::to_string(i));
  labels_.push_back("L0000");  // spelled like one of the lister's own labels

  // Every record type and condition once, then random statements; -1 stands
  // for an assignment, -2 for an IF of a random condition, -3 for KEY, -4
  // for an assignment with every operator.
  std::vector<int> items;
  for (int type = 0; type < zef::kFirstTypeWithoutRecord; ++type) {
    if (type != 1 && type != zef::kAssignmentType) items.push_back(type);
  }
  for (int index = 0; index < static_cast<int>(zef::kConditionTable.size()); ++index) {
    // The 100 keeps conditions apart from record types, so 103 is condition 3. Types have to stay
    // below 100 for this.
    items.push_back(100 + index);
  }
  items.push_back(-1);
  items.push_back(-3);
  items.push_back(-4);
  for (int i = between(10, 60); i > 0; --i) {
    // The range stops at -3, so the assignment with every operator comes up once per script. Type
    // 1 becomes -2 and the assignment type -1, because both have their own builders.
    int choice = between(-3, zef::kFirstTypeWithoutRecord - 1);
    items.push_back(choice == 1 ? -2 : (choice == zef::kAssignmentType ? -1 : choice));
  }
  // Each label is defined once, anywhere, the end included.
  std::vector<int> definitions(labels_.size());
  for (std::size_t i = 0; i < labels_.size(); ++i) {
    // A position equal to the number of items puts the label after the last statement.
    definitions[i] = static_cast<int>(below(static_cast<std::uint32_t>(items.size() + 1)));
  }
  std::shuffle(items.begin(), items.end(), random_);

  for (std::size_t i = 0; i <= items.size(); ++i) {
    for (std::size_t label = 0; label < labels_.size(); ++label) {
      if (definitions[label] == static_cast<int>(i)) line(labels_[label] + ":");
    }
    if (i == items.size()) break;
    // Each round may close one more block, so several can end together, and one can end right
    // after its IF and stay empty.
    while (depth_ > 0 && chance(25)) {
      --depth_;
      line("ENDIF");
    }
    if (chance(5)) line("; a comment");
    if (chance(5)) line("");
    int item = items[i];
    if (item >= 100 || item == -2) {
      // At the limit a block is closed first, so the new IF does not nest deeper than kMaxIfDepth.
      if (depth_ == zef::kMaxIfDepth) {
        --depth_;
        line("ENDIF");
      }
      auto index = item >= 100 ? static_cast<std::size_t>(item - 100)
                               : below(static_cast<std::uint32_t>(zef::kConditionTable.size()));
      line(condition(index));
      ++depth_;
    } else if (item == -1 || item == -4) {
      line(assignment(item == -4));
    } else if (item == -3) {
      line("KEY");
    } else {
      line(statement(static_cast<std::uint16_t>(item)));
    }
  }
  while (depth_ > 0) {
    --depth_;
    line("ENDIF");
  }
  // Only the line feed goes: a last line that ends in a carriage return and a line feed keeps the
  // carriage return. The equates ensure that there is a character to remove.
  if (chance(50)) script_.pop_back();  // a last line without its line feed
  return script_;
}

}  // namespace

std::string generate_script(std::uint32_t seed) {
  return ScriptGenerator(seed).script();
}

}  // namespace zeflist_test
