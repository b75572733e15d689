/*
 * Turns a scenario file's records back into script text. write_listing runs a Writer over the
 * records in file order; write_record puts out what stands before each one (ENDIFs, label,
 * comments, dump) and then its statement, and write_end closes the file. The records share one
 * table of names, which gathers aliases on the way, so listing() puts the heading and the equates
 * in front only after the last record. When an assignment needs an alias and the table has no
 * room, the attempt is thrown away and write_listing starts again with a new Writer.
 */
#include "zeflist/listing_writer.h"

#include <array>
#include <cstdio>
#include <optional>
#include <set>
#include <utility>

#include "compiler/assignment.h"
#include "compiler/conditions.h"
#include "compiler/source_reader.h"
#include "compiler/statements.h"
#include "zeflist/listing_error.h"
#include "zeflist/number_forms.h"
#include "zeflist/value_names.h"

namespace zeflist {

namespace {

constexpr std::size_t kIndentPerBlock = 2;
constexpr std::size_t kDumpBytesPerLine = 16;

// `digits` is the least width, filled with zeros: hex(10, 4) gives 000A. The buffer has room for
// seven digits and the closing zero.
std::string hex(unsigned value, int digits) {
  std::array<char, 8> text{};
  std::snprintf(text.data(), text.size(), "%0*X", digits, value);
  return text.data();
}

// An assignment that needs an alias where the SymbolTable has no room for
// one: its values want names of one character, and the listing starts over.
struct NeedsOneCharacterNames {
  // The values in the assignment whose names are generated ones; names from the script are not
  // asked to change. A value used twice may stand here twice, which the set in write_listing evens
  // out.
  std::vector<std::uint16_t> values;
  std::uint32_t offset;
};

// A line of exactly kMaxLineLength characters still fits. Callers must pass the indentation too,
// since it counts towards the length.
bool fits(const std::string& line) {
  return line.size() <= zef::kMaxLineLength;
}

// One attempt at a listing. It keeps a view of the file and references to the plan and the
// comments, so all three must outlive it. Records must be given in file order, then write_end,
// then listing().
class Writer {
 public:
  Writer(std::span<const std::uint8_t> file, const LabelPlan& plan,
         std::set<std::uint16_t> one_character, std::map<std::uint16_t, std::string> author_values,
         const std::multimap<std::uint32_t, std::string>& author_comments)
      : file_(file),
        plan_(plan),
        names_(std::move(one_character), std::move(author_values)),
        comments_(author_comments) {}

  void write_record(const Record& record, std::size_t index);
  void write_end(std::uint32_t file_length, std::size_t records);
  std::string listing(std::uint32_t file_length, std::size_t records,
                      const std::string& note) const;

 private:
  void write_endifs(int count, int depth);
  void write_label(std::uint32_t offset);
  void write_comments(std::uint32_t offset, const std::string& indent);
  void write_dump(const Record& record, const std::string& indent);
  // The line as it is written: indented where it fits.
  void write_statement(const std::string& statement, const std::string& indent,
                       std::uint32_t offset);

  std::string statement(const Record& record);
  std::string operand_list(const std::vector<Operand>& operands, std::uint32_t offset,
                           bool signed_numbers = false);
  std::string operand(const Operand& operand, std::uint32_t offset, bool signed_number);
  std::string assignment(const Record& record, const std::string& indent);
  std::string assignment_text(const Record& record, bool spaced, bool aliased);

  std::span<const std::uint8_t> file_;
  const LabelPlan& plan_;
  ValueNames names_;
  const std::multimap<std::uint32_t, std::string>& comments_;
  // The body alone, without line ends; listing() adds those, and the heading and equates above.
  std::vector<std::string> lines_;
};

// `depth` is the number of blocks open before the first of these ENDIFs. Each steps out before it
// is written, so that it lines up with its IF: two of them from depth 3 are indented by 4 and 2
// spaces.
void Writer::write_endifs(int count, int depth) {
  for (int i = 0; i < count; ++i) {
    --depth;
    lines_.push_back(std::string(static_cast<std::size_t>(depth) * kIndentPerBlock, ' ') + "ENDIF");
  }
}

void Writer::write_label(std::uint32_t offset) {
  auto label = plan_.labels.find(offset);
  if (label == plan_.labels.end()) return;
  // A label that opens the body needs no blank line here, as listing() already puts one above the
  // body.
  if (!lines_.empty()) lines_.emplace_back();  // a blank line before each label
  lines_.push_back(label->second + ":");
}

void Writer::write_comments(std::uint32_t offset, const std::string& indent) {
  // A multimap keeps entries of equal key in the order they were inserted, so several comments
  // before one record stay in script order.
  auto [first, last] = comments_.equal_range(offset);
  for (auto comment = first; comment != last; ++comment) {
    lines_.push_back(fits(indent + comment->second) ? indent + comment->second : comment->second);
  }
}

// Writes the record's bytes as comment lines of up to 16: a record of 20 bytes gives a line of 16
// and one of 4. Only the first line shows the offset; the blanks that begin the others take the
// same seven columns as "; 002A ", so the bytes stand under each other.
void Writer::write_dump(const Record& record, const std::string& indent) {
  for (std::size_t i = 0; i < record.size; i += kDumpBytesPerLine) {
    std::string line = indent;
    if (i == 0) {
      line += "; ";
      line += hex(record.offset, 4);
      line += ' ';
    } else {
      line += ";      ";
    }
    for (std::size_t j = i; j < record.size && j < i + kDumpBytesPerLine; ++j) {
      line += ' ';
      line += hex(file_[record.offset + j], 2);
    }
    lines_.push_back(std::move(line));
  }
}

// Indentation is only for the reader, so it is given up first. A statement too long even without
// it ends the listing, because cutting it would change what it compiles to.
void Writer::write_statement(const std::string& statement, const std::string& indent,
                             std::uint32_t offset) {
  if (fits(indent + statement)) {
    lines_.push_back(indent + statement);
  } else if (fits(statement)) {
    lines_.push_back(statement);
  } else {
    cannot_reproduce("Statement too long for a line", offset);
  }
}

void Writer::write_record(const Record& record, std::size_t index) {
  int depth = plan_.depth[index];
  // The plan's depth is counted after the blocks ending here are closed, so adding their number
  // gives back the depth before. With depth 1 and two ENDIFs, write_endifs starts from 3.
  write_endifs(plan_.endifs_before[index], depth + plan_.endifs_before[index]);
  write_label(record.offset);
  std::string indent(static_cast<std::size_t>(depth) * kIndentPerBlock, ' ');
  write_comments(record.offset, indent);
  write_dump(record, indent);
  if (zef::kCommandTable[record.type].form == zef::OperandForm::kAssignment) {
    // An assignment chooses its own layout, since it can also drop its blanks and shorten its
    // names to fit.
    lines_.push_back(assignment(record, indent));
  } else {
    write_statement(statement(record), indent, record.offset);
  }
}

void Writer::write_end(std::uint32_t file_length, std::size_t records) {
  // The plan has one more entry in endifs_before than there are records. This last one counts
  // every block still open, so it serves as both the count and the depth.
  write_endifs(plan_.endifs_before[records], plan_.endifs_before[records]);
  // A jump may lead to the end of the file, where no record stands to carry the label.
  write_label(file_length);
}

std::string Writer::statement(const Record& record) {
  const zef::Command& command = zef::kCommandTable[record.type];
  std::string keyword(command.keyword);
  switch (command.form) {
    case zef::OperandForm::kIfCondition:
      // An IF's target is not written as a label: the ENDIF that the plan places at that offset
      // stands for it.
      return keyword + " " + std::string(zef::kConditionTable[record.condition].keyword) +
             operand_list(record.operands, record.offset);
    case zef::OperandForm::kGotoLabel:
    case zef::OperandForm::kLabelWord:
      // at() relies on plan_labels having named the target of every record other than an IF that
      // refers to a label; a plan made from other records would make it throw std::out_of_range.
      return keyword + " " + plan_.labels.at(record.target);
    case zef::OperandForm::kQuotedText:
      return keyword + " \"" + record.text + "\"";
    case zef::OperandForm::kOperandList:
      // ADDVAR adds its number to a 16-bit variable: 65526 there is -10.
      return keyword + operand_list(record.operands, record.offset, keyword == "ADDVAR");
    default:
      return keyword;
  }
}

std::string Writer::operand_list(const std::vector<Operand>& operands, std::uint32_t offset,
                                 bool signed_numbers) {
  std::string text = "(";
  for (std::size_t i = 0; i < operands.size(); ++i) {
    if (i != 0) text += ",";
    text += operand(operands[i], offset, signed_numbers);
  }
  return text + ")";
}

// Numbers come back as an empty optional when they have no text. For the digit forms 'R' and 'x'
// that is the file's fault and refuses it; for the others it is reported as the lister's own
// failure.
std::string Writer::operand(const Operand& operand, std::uint32_t offset, bool signed_number) {
  std::optional<std::string> text;
  switch (operand.letter) {
    case 'V':
      return names_.name_of(operand.word, offset);
    case 'S':
      return "\"" + operand.text + "\"";
    case 'F':
      text = fraction_pair_text(operand.fraction, operand.word);
      break;
    case 'X':
      text = signed_number ? signed_integer_text(operand.word) : integer_text(operand.word);
      break;
    case 'R':
      text = frequency_text(operand.word);
      if (!text) refuse("Bad BCD digits", offset);
      break;
    case 'x':
      text = ascii_digits_text(operand.digits);
      if (!text) refuse("Bad ASCII digits", offset);
      break;
    default:  // 'C', the last letter an OperandSignature can hold
      text = key_text(operand.word);
      break;
  }
  if (!text) cannot_reproduce("No operand text for a number", offset);
  return *text;
}

// values[0] is the variable assigned to and values[1] the first term; operator i then goes with
// values[i + 2], so there must be two more values than operators. With `aliased`, a value that has
// an alias is written by it and the others keep their names.
std::string Writer::assignment_text(const Record& record, bool spaced, bool aliased) {
  auto name = [&](std::uint16_t value) -> const std::string& {
    const std::string* alias = aliased ? names_.alias_of(value) : nullptr;
    return alias != nullptr ? *alias : names_.name_of(value, record.offset);
  };
  std::string text = name(record.values[0]) + (spaced ? " := " : ":=") + name(record.values[1]);
  for (std::size_t i = 0; i < record.operators.size(); ++i) {
    // Operators are numbered from 1 in the record, so code 1 picks the first character of
    // kOperators.
    char op = zef::kOperators[record.operators[i] - 1u];
    text += spaced ? std::string{' ', op, ' '} : std::string{op};
    text += name(record.values[i + 2]);
  }
  return text;
}

// Tries the readable forms first, then gives the longest names short aliases
// one by one, the one saving the most characters first, until the line fits.
// Aliases of at most four characters always make it fit: 48 names, 46
// operators and ":=" take at most 240 characters then.
std::string Writer::assignment(const Record& record, const std::string& indent) {
  for (bool spaced : {true, false}) {
    std::string line = indent + assignment_text(record, spaced, false);
    if (fits(line)) return line;
  }
  // Each round either returns, throws or gives one more of the record's values an alias, so the
  // loop ends. From here on the indentation and the blanks are gone for good.
  for (;;) {
    std::string line = assignment_text(record, false, true);
    if (fits(line)) return line;

    std::size_t alias_length = names_.next_alias_length();
    std::optional<std::uint16_t> best;
    std::size_t best_saving = 0;
    for (std::uint16_t value : record.values) {
      if (names_.alias_of(value) != nullptr) continue;
      std::size_t length = names_.name_of(value, record.offset).size();
      // Skips names an alias would not shorten, and keeps the unsigned subtraction below from
      // wrapping round.
      if (length <= alias_length) continue;
      std::size_t uses = 0;
      for (std::uint16_t other : record.values) uses += other == value;
      // Counts every place the name stands in. With aliases of 2 characters, a name of 9 used
      // three times saves 21 and goes before a name of 20 used once, which saves 18. On a tie the
      // value met first stays, as only a greater saving replaces it.
      std::size_t saving = uses * (length - alias_length);
      if (saving > best_saving) best = value, best_saving = saving;
    }
    if (!best) cannot_reproduce("Assignment too long for a line", record.offset);
    // Lines already written use the longer names, so they cannot be changed from here; the
    // exception drops the whole attempt.
    if (!names_.has_room_for_equate()) {
      NeedsOneCharacterNames need{{}, record.offset};
      for (std::uint16_t value : record.values) {
        if (names_.is_generated(value)) need.values.push_back(value);
      }
      throw need;
    }
    names_.add_alias(*best, record.offset);
  }
}

std::string Writer::listing(std::uint32_t file_length, std::size_t records,
                            const std::string& note) const {
  std::string text = "; Listed by ZEFLIST: " + std::to_string(file_length) + " bytes in " +
                     std::to_string(records) + " records.\n" +
                     "; Above each statement: its offset and its bytes, in hexadecimal.\n";
  // The note becomes a single comment line, so it must hold no line break: text after one would be
  // compiled as script.
  if (!note.empty()) text += "; " + note + "\n";
  // Each group of equates gets its heading only when it has lines, and all groups stand above the
  // statements that use their names.
  if (!names_.author_equates().empty()) {
    text += "\n; Names from the script\n";
    for (const std::string& line : names_.author_equates()) text += line + "\n";
  }
  if (!names_.value_equates().empty()) {
    text += "\n; Values without a name\n";
    for (const std::string& line : names_.value_equates()) text += line + "\n";
  }
  if (!names_.alias_equates().empty()) {
    text += "\n; Short names for assignments that would not fit on a line\n";
    for (const std::string& line : names_.alias_equates()) text += line + "\n";
  }
  text += "\n";
  for (const std::string& line : lines_) text += line + "\n";
  return text;
}

}  // namespace

std::string write_listing(std::span<const std::uint8_t> file, const std::vector<Record>& records,
                          const LabelPlan& plan,
                          const std::map<std::uint16_t, std::string>& author_values,
                          const std::string& note,
                          const std::multimap<std::uint32_t, std::string>& author_comments) {
  // Each new start gives more values names of one character; it ends when a
  // line asks for none that are not given already.
  std::set<std::uint16_t> one_character;
  for (;;) {
    try {
      // A new Writer each time, so that no line, name or alias from an abandoned attempt is left
      // over.
      Writer writer(file, plan, one_character, author_values, author_comments);
      for (std::size_t i = 0; i < records.size(); ++i) writer.write_record(records[i], i);
      auto length = static_cast<std::uint32_t>(file.size());
      writer.write_end(length, records.size());
      return writer.listing(length, records.size(), note);
    } catch (const NeedsOneCharacterNames& need) {
      std::size_t before = one_character.size();
      one_character.insert(need.values.begin(), need.values.end());
      // The set only grows, so an unchanged size means that the next attempt would run exactly
      // like this one. From 3 values, a request for two already in the set leaves 3 and gives up;
      // one new value makes 4 and tries again.
      if (one_character.size() == before) cannot_reproduce("Too many equates needed", need.offset);
    }
  }
}

}  // namespace zeflist
