#include "compiler/labels.h"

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

LabelTable::LabelTable() {
  labels_.reserve(kMaxLabels);
  index_.reserve(kMaxLabels);
  fixups_.reserve(kMaxLabelReferences);
}

LabelTable::Label* LabelTable::find(std::string_view name) {
  auto found = index_.find(name);
  return found == index_.end() ? nullptr : &labels_[found->second];
}

const LabelTable::Label* LabelTable::find(std::string_view name) const {
  auto found = index_.find(name);
  return found == index_.end() ? nullptr : &labels_[found->second];
}

std::uint16_t LabelTable::add_label(std::string_view name) {
  auto index = static_cast<std::uint16_t>(labels_.size());
  auto entry = index_.emplace(std::string(name), index).first;
  labels_.push_back(Label{&entry->first, 0, false});
  return index;
}

std::string_view label_use_name(std::string_view text) {
  std::size_t end = 0;
  while (end < text.size() && !ends_label_name(text[end])) ++end;
  return text.substr(0, end);
}

std::uint16_t LabelTable::find_or_add_label(std::string_view name) {
  name = label_use_name(name);
  auto found = index_.find(name);
  if (found != index_.end()) return found->second;
  return add_label(name);
}

// label:
void LabelTable::define_label(std::string_view name, std::uint32_t output_offset) {
  Label* label = find(name);
  if (label == nullptr)
    label = &labels_[add_label(name)];
  else if (label->defined)
    compile_error("Duplicate Label", name, name);
  label->offset = output_offset;
  label->defined = true;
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
      throw CompileError(unknown_label_message(*label.name), {}, *label.name, fixup.source.column,
                         fixup.source.line);
    }
    file.write_word_at(fixup.place, static_cast<std::uint16_t>(label.offset));
  }
}

std::vector<LabelTable::Unresolved> LabelTable::unresolved_references() const {
  std::vector<Unresolved> unresolved;
  for (const Fixup& fixup : fixups_) {
    const Label& label = labels_[fixup.label];
    if (!label.defined) unresolved.push_back(Unresolved{*label.name, fixup.source});
  }
  return unresolved;
}

LabelTable::Place LabelTable::first_reference_of(std::string_view name) const {
  auto found = index_.find(name);
  if (found == index_.end()) return {};
  for (const Fixup& fixup : fixups_) {
    if (fixup.label == found->second) return fixup.source;
  }
  return {};
}

bool LabelTable::is_defined(std::string_view name) const {
  const Label* label = find(name);
  return label != nullptr && label->defined;
}

}  // namespace zef
