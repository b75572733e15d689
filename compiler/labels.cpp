#include "compiler/labels.h"

#include <bit>
#include <cstring>

#include "compiler/compile_error.h"

namespace zef {

namespace {
// A label operand ends at its first byte that, read as a signed 8-bit number,
// is at most 32: a blank, a control character or any byte 128..255.
bool ends_label_name(char c) {
  return static_cast<signed char>(c) <= 32;
}
// The message for a label used and never defined: the name stands for %s.
constexpr const char* kUnknownLabel = "Unknown label : %s ..Aborting!!!";

std::string unknown_label_message(std::string_view name) {
  // Appended piece by piece: g++ 12 at -O3 warns falsely on replace().
  const std::string_view format = kUnknownLabel;
  const std::size_t at = format.find("%s");
  std::string message(format.substr(0, at));
  message += name;
  message += format.substr(at + 2);
  return message;
}
}  // namespace

// Room for a short script's labels; the tables grow as a long one needs.
// Reserving for the limits at once would cost every run, the shortest
// included, the setting up of tables of some 300 KB.
LabelTable::LabelTable() : names_(kInitialLabels) {
  labels_.reserve(kInitialLabels);
  fixups_.reserve(kInitialLabels);
}

std::uint16_t LabelTable::add_label(std::string_view name, std::uint64_t hash) {
  auto index = static_cast<std::uint16_t>(names_.add(name, hash));
  labels_.push_back(Label{0, false});
  return index;
}

std::string_view label_use_name(std::string_view text) {
  std::size_t end = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Eight bytes a step. In each byte below 33 or from 128 up the top bit
    // of (byte - 33) or of the byte is set; bytes before the first such
    // byte subtract without a borrow, so the lowest bit set marks it.
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kTopBits = 0x8080808080808080ull;
    for (; end + 8 <= text.size(); end += 8) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + end, 8);
      std::uint64_t stops = ((word - 33 * kOnes) | word) & kTopBits;
      if (stops != 0) return text.substr(0, end + std::countr_zero(stops) / 8);
    }
  }
  while (end < text.size() && !ends_label_name(text[end])) ++end;
  return text.substr(0, end);
}

std::uint16_t LabelTable::find_or_add_label(std::string_view name) {
  name = label_use_name(name);
  std::uint64_t hash = hash_name(name);
  std::size_t found = names_.find(name, hash);
  if (found != NameIndex::kAbsent) return static_cast<std::uint16_t>(found);
  return add_label(name, hash);
}

// label:
void LabelTable::define_label(std::string_view name, std::uint32_t output_offset) {
  std::uint64_t hash = hash_name(name);
  std::size_t found = names_.find(name, hash);
  if (found == NameIndex::kAbsent)
    found = add_label(name, hash);
  else if (labels_[found].defined)
    compile_error(ErrorKind::kDuplicateLabel, "Duplicate Label", name, name);
  labels_[found].offset = output_offset;
  labels_[found].defined = true;
}

void LabelTable::add_label_reference(std::uint32_t position, std::string_view name,
                                     std::uint32_t output_offset) {
  std::uint16_t label = find_or_add_label(name);
  Place source;
  if (current_line_ != nullptr) {
    source.line = current_line_->number;
    source.column = current_line_->column_of(name);
    if (source.column == 0 && !current_line_->text.empty())
      source.column = current_line_->column_at(0);
  }
  fixups_.push_back(Fixup{output_offset + position, label, source});
}

void LabelTable::resolve_label_references(ScenarioFile& file) const {
  for (const Fixup& fixup : fixups_) {
    const Label& label = labels_[fixup.label];
    if (!label.defined) {
      std::string_view name = names_.name(fixup.label);
      throw CompileError(ErrorKind::kUnknownLabel, unknown_label_message(name), {},
                         std::string(name), fixup.source.column, fixup.source.line);
    }
    file.write_word_at(fixup.place, static_cast<std::uint16_t>(label.offset));
  }
}

std::vector<LabelTable::Unresolved> LabelTable::unresolved_references() const {
  std::vector<Unresolved> unresolved;
  for (const Fixup& fixup : fixups_) {
    const Label& label = labels_[fixup.label];
    if (!label.defined) unresolved.push_back(Unresolved{names_.name(fixup.label), fixup.source});
  }
  return unresolved;
}

LabelTable::Place LabelTable::first_reference_of(std::string_view name) const {
  std::size_t found = find(name);
  if (found == NameIndex::kAbsent) return {};
  for (const Fixup& fixup : fixups_) {
    if (fixup.label == found) return fixup.source;
  }
  return {};
}

bool LabelTable::is_defined(std::string_view name) const {
  std::size_t found = find(name);
  return found != NameIndex::kAbsent && labels_[found].defined;
}

}  // namespace zef
