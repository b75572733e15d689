/*
 * Re-measures a compiled scenario record by record and returns the first inconsistency as text, or
 * an empty string. Walk::run asks record_length for the size of the record at the current offset,
 * compares it with the file's end and the stored next field, and moves on by that size. Label
 * words are only collected on the way, because a forward label cannot be judged until the later
 * record starts are known. A second loop then tests them against the collected starts.
 */
#include "fuzz/scenario_chain.h"

#include <array>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace fuzz_support {

namespace {

// The operand letters of the record types that carry an operand list, and of
// the 28 IF conditions, written out here rather than taken from the compiler
// so that the walk checks the compiler instead of repeating it.
std::string_view record_signature(unsigned type) {
  switch (type) {
    case 5:
      return "FFF";  // SETPOSITION
    case 6:
      return "F";  // WAIT
    case 10:
      return "VX";  // SETVAR
    case 11:
      return "VX";  // ADDVAR
    case 12:
      return "VXX";  // SETBITMASK
    case 13:
      return "VS";  // PRINTVAR
    case 14:
      return "VV";  // MOVEVAR
    case 16:
      return "FS";  // VIEW
    // Reached for GOTO and the other types without operands: the record is just its type and next
    // words, 4 bytes.
    default:
      return "";
  }
}

// Indexed by the condition word of an IF, so the order matters; entry 19, "VFF", stands for 2 + 4
// + 4 = 10 operand bytes.
constexpr std::array<std::string_view, 28> kConditionSignatures = {
    "C",  "FFFF", "FF", "F", "R", "R",   "R",  "FF",   "FF",   "FF", "FF",   "FF", "FF", "FF",
    "FF", "",     "",   "",  "",  "VFF", "VX", "FFFF", "FFFF", "FF", "FFFF", "x",  "x",  "FF"};

enum Type : unsigned {
  kEof = 0,
  kIf = 1,
  kGoto = 2,
  kPlay = 3,
  kPrint = 4,
  kOnCrash = 7,
  kGosub = 8,
  kAssignment = 19,
  kOnStall = 17,
  kLastRecordType = 21,
};

// Holds a view of the bytes, not a copy, so they must outlive the walk.
class Walk {
 public:
  explicit Walk(std::span<const std::uint8_t> file) : file_(file) {}

  std::string run() {
    std::size_t offset = 0;
    while (offset < file_.size()) {
      starts_.insert(offset);
      std::optional<std::size_t> length = record_length(offset);
      if (!length) return failure_;
      if (offset + *length > file_.size()) return at(offset, "record runs past the end");
      unsigned type = word(offset);
      std::size_t next = word(offset + 2);
      if (type == kGoto) {
        // A GOTO may jump backwards, so its lowest target is 0 and its next field is exempt from
        // the end-of-record test.
        label_words_.push_back({offset, next, 0});
      } else if (next != offset + *length) {
        return at(offset, "next field " + std::to_string(next) + " is not the record's end " +
                              std::to_string(offset + *length));
      }
      if (type == kOnCrash || type == kGosub || type == kOnStall) {
        label_words_.push_back({offset, word(offset + 4), 0});
      }
      if (type == kIf) label_words_.push_back({offset, word(offset + 4), offset + *length});
      offset += *length;
    }
    // The end of the file counts as a valid target, though no record starts there.
    starts_.insert(file_.size());
    for (const LabelWord& label : label_words_) {
      if (starts_.count(label.target) == 0) {
        return at(label.record,
                  "label word " + std::to_string(label.target) + " is no record start");
      }
      if (label.target < label.lowest) return at(label.record, "end label before its IF ends");
    }
    return "";
  }

 private:
  struct LabelWord {
    std::size_t record;
    std::size_t target;
    std::size_t lowest;  // the smallest target allowed
  };

  // Little-endian word. Past the end it gives 0x10000, which no real word can equal, so a
  // truncated type, condition or operator fails the range tests of the callers.
  unsigned word(std::size_t at) const {
    return at + 1 < file_.size() ? file_[at] | file_[at + 1] << 8 : 0x10000;
  }

  std::string at(std::size_t offset, const std::string& what) {
    return "record at " + std::to_string(offset) + ": " + what;
  }

  // Length of the zero-terminated text at `at`, its zero included.
  std::optional<std::size_t> text_length(std::size_t at) {
    for (std::size_t i = at; i < file_.size(); ++i) {
      if (file_[i] == 0) return i - at + 1;
    }
    return std::nullopt;
  }

  // Fixed-size operands are not checked against the file's end here; run does that with the whole
  // length. "VS" with the text "HI" gives 2 + 3 = 5.
  std::optional<std::size_t> operands_length(std::size_t at, std::string_view signature) {
    std::size_t length = 0;
    for (char letter : signature) {
      if (letter == 'S') {
        std::optional<std::size_t> text = text_length(at + length);
        if (!text) return std::nullopt;
        length += *text;
      } else {
        length += letter == 'F' || letter == 'x' ? 4 : 2;
      }
    }
    return length;
  }

  // target, operand, then (operator 1..7, operand) pairs, 0, then the words
  // 19 and 0 that close every assignment record.
  std::optional<std::size_t> assignment_length(std::size_t offset) {
    // Type, next, target and first operand take 8 bytes. With no operator pair the closing three
    // words make the record 14 bytes; each pair adds 4.
    std::size_t at = offset + 8;
    for (;;) {
      unsigned op = word(at);
      if (op == 0) break;
      if (op > 7) return std::nullopt;
      at += 4;
    }
    if (word(at + 2) != kAssignment || word(at + 4) != 0) return std::nullopt;
    return at + 6 - offset;
  }

  std::optional<std::size_t> record_length(std::size_t offset) {
    unsigned type = word(offset);
    std::optional<std::size_t> length;
    if (type > kLastRecordType) {
      failure_ = at(offset, "type word " + std::to_string(type));
      return std::nullopt;
    }
    switch (type) {
      case kIf: {
        unsigned condition = word(offset + 6);
        // A condition outside the table leaves the length empty, which is reported below as a
        // malformed record.
        if (condition < kConditionSignatures.size()) {
          length = operands_length(offset + 8, kConditionSignatures[condition]);
          if (length) *length += 8;
        }
        break;
      }
      case kPlay:
      case kPrint:
        length = text_length(offset + 4);
        if (length) *length += 4;
        break;
      case kOnCrash:
      case kGosub:
      case kOnStall:
        length = 6;
        break;
      case kAssignment:
        length = assignment_length(offset);
        break;
      default:
        length = operands_length(offset + 4, record_signature(type));
        if (length) *length += 4;
        break;
    }
    if (!length) failure_ = at(offset, "malformed record of type " + std::to_string(type));
    return length;
  }

  std::span<const std::uint8_t> file_;
  std::set<std::size_t> starts_;
  std::vector<LabelWord> label_words_;
  // Set by record_length whenever it returns nothing, and read by run straight afterwards.
  std::string failure_;
};

}  // namespace

std::string check_scenario_chain(std::span<const std::uint8_t> file) {
  return Walk(file).run();
}

}  // namespace fuzz_support
