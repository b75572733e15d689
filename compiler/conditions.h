// Conditions and IF blocks.
//
//   IF condition(operands)
//   ...
//   ENDIF
//
// The IF line becomes one record: type 1, next field, an end-label word, the
// condition's index in the ConditionTable, then its operands. The end-label
// word receives the offset of the first record after the block: every IF
// generates its own label "IFLBL<n>", refers to it from that word and defines
// it at its ENDIF, through the ordinary label machinery. Blocks nest; the
// innermost open block is closed by the next ENDIF.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/labels.h"
#include "compiler/operand_signature.h"
#include "compiler/records.h"
#include "compiler/symbols.h"

namespace zef {

struct Condition {
  std::string_view keyword;
  OperandSignature signature;
};

// clang-format off
inline constexpr std::array<Condition, 28> kConditionTable{{
    {"KEY", "C"},          {"BUBBLE", "FFFF"},    {"ALTITUDE", "FF"},    {"DME", "F"},
    {"COM", "R"},          {"NAV1", "R"},         {"NAV2", "R"},         {"PITCH", "FF"},
    {"BANK", "FF"},        {"HEADING", "FF"},     {"AIRSPEED", "FF"},    {"GROUNDSPEED", "FF"},
    {"FLAPS", "FF"},       {"POWER", "FF"},       {"CLIMBRATE", "FF"},   {"GEARUP", ""},
    {"GEARDOWN", ""},      {"JETENGINE", ""},     {"PROPENGINE", ""},    {"VARTEST", "VFF"},
    {"VARMASK", "VX"},     {"RADIAL", "FFFF"},    {"GSLOPE", "FFFF"},    {"COURSE", "FF"},
    {"CYLINDER", "FFFF"},  {"XPNDR", "x"},        {"ADF", "x"},          {"ALTAGL", "FF"},
}};
// clang-format on

// The index of the condition named `name`; kConditionTable.size() if none.
std::size_t find_condition(std::string_view name);

// An IF's operand text as it reads: the condition's name is everything
// before the first parenthesis, a trailing blank included, and the operand
// list starts at that parenthesis. With no parenthesis, or nothing before
// it, the text is no condition and both are empty.
struct ConditionText {
  std::string_view name;
  std::string_view operands;
  bool valid() const { return !name.empty(); }
};
ConditionText split_condition(std::string_view operand_text);

// More open blocks than this end the run.
inline constexpr int kMaxIfDepth = 8;

class IfBlocks {
 public:
  // IF condition(operands), after the record's type word and next field.
  void compile_if(std::string_view operand_text, OutputRecords& record, LabelTable& labels,
                  const SymbolTable& symbols);
  // ENDIF: defines the innermost open block's end label at the current offset.
  void compile_endif(OutputRecords& record, LabelTable& labels);
  // Opens a block whose IF record begins at `output_offset`: the next serial
  // names its end label, to which the record's end-label word refers. The
  // last step of compile_if; a checker that goes on after an IF line in
  // error opens the block without the record, so that its ENDIF still pairs.
  void open_block(std::uint32_t output_offset, LabelTable& labels);

  // Closes the innermost block without defining its end label: a checker
  // that goes on after an ENDIF in error, so that later ENDIFs still pair.
  void close_block() { end_labels_.pop_back(); }

  int depth() const { return static_cast<int>(end_labels_.size()); }
  // The end labels of the open blocks, innermost last.
  const std::vector<std::string>& open_labels() const { return end_labels_; }
  // The end label of the innermost open block; empty when none is open.
  std::string_view innermost_label() const {
    return end_labels_.empty() ? std::string_view() : std::string_view(end_labels_.back());
  }

 private:
  std::uint16_t serial_ = 0;
  std::vector<std::string> end_labels_;  // innermost block last
};

}  // namespace zef
