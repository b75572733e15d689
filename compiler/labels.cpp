#include "compiler/labels.h"

#include "common/fatal_error.h"

namespace zef {

namespace {
// A label operand ends at its first byte that, read as a signed 8-bit number,
// is at most 32: a blank, a control character or any byte 128..255.
bool ends_label_name(char c) {
  return static_cast<signed char>(c) <= 32;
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

std::uint16_t LabelTable::find_or_add_label(std::string_view name) {
  std::size_t end = 0;
  while (end < name.size() && !ends_label_name(name[end])) ++end;
  name = name.substr(0, end);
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
    common::fatal_error("Duplicate Label");
  label->offset = output_offset;
  label->defined = true;
}

void LabelTable::add_label_reference(std::uint32_t position, std::string_view name,
                                     std::uint32_t output_offset) {
  std::uint16_t label = find_or_add_label(name);
  fixups_.push_back(Fixup{output_offset + position, label});
}

void LabelTable::resolve_label_references(ScenarioFile& file, std::ostream& console) const {
  for (const Fixup& fixup : fixups_) {
    const Label& label = labels_[fixup.label];
    if (!label.defined) {
      console << "Unknown label : " << *label.name << " ..";
      common::fatal_error("Aborting!!!");
    }
    file.write_word_at(fixup.place, static_cast<std::uint16_t>(label.offset));
  }
}

}  // namespace zef
