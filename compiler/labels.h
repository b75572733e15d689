// Labels and the fix-up pass.
//
// A label is the file offset of the record that follows its definition. A
// label may be used before it is defined, so every use is written as a
// placeholder in pass one and remembered in the FixupList; pass two, on the
// complete file, writes each label's offset into the remembered places.
//
// The LabelTable keeps labels in order of first mention, their names in a
// NameIndex (label k is the index's entry k), which finds a name without
// searching the table, with the same result as a search from index 0 (names
// in the table are unique).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "compiler/name_index.h"
#include "compiler/scenario_file.h"
#include "compiler/script_line.h"

namespace zef {

// Either table may hold at most this many entries; reaching it ends the run.
inline constexpr std::size_t kMaxLabels = 4000;
inline constexpr std::size_t kMaxLabelReferences = 4000;
// The labels a table has room for before it grows.
inline constexpr std::size_t kInitialLabels = 64;

// The label a use names: `text` up to its first blank, control character or
// byte 128..255.
std::string_view label_use_name(std::string_view text);

class LabelTable {
 public:
  // Where a label is used: a line of the script and the column of the name
  // there (of the statement, for the end label of an IF).
  struct Place {
    std::uint32_t line = 0;
    std::uint32_t column = 0;
  };

  // Room for every entry the limits allow, so the tables never grow by
  // copying (untouched room costs no memory, and none of it is cleared).
  LabelTable();

  // Returns the index of the label named by `name` up to its first blank,
  // control character or byte 128..255, adding it as undefined if it is new.
  std::uint16_t find_or_add_label(std::string_view name);
  // Gives the label `name` (used whole) the offset `output_offset`.
  // "Duplicate Label" when it already has one.
  void define_label(std::string_view name, std::uint32_t output_offset);
  // Remembers that the word at `position` of the record being built at
  // `output_offset` must receive the offset of the label `name`.
  void add_label_reference(std::uint32_t position, std::string_view name,
                           std::uint32_t output_offset);
  // Pass two: patches every remembered place, in order of creation. The
  // first reference to a label never defined ends the run with "Unknown
  // label : NAME ..Aborting!!!", naming the place of that reference.
  void resolve_label_references(ScenarioFile& file) const;

  // The line being compiled, whose place every new reference records; it
  // must outlive the table's use.
  void set_current_line(const ScriptLine* line) { current_line_ = line; }
  // Every reference whose label has no offset, in order of creation.
  struct Unresolved {
    std::string_view name;
    Place place;
  };
  std::vector<Unresolved> unresolved_references() const;
  // The place of the first reference to `name`; zeros when there is none.
  Place first_reference_of(std::string_view name) const;
  // Whether `name` has been given an offset.
  bool is_defined(std::string_view name) const;
  // Every label's name, in order of first mention.
  template <typename Visit>
  void for_each_name(Visit visit) const {
    for (std::size_t i = 0; i < labels_.size(); ++i) visit(names_.name(i));
  }

  // Every label that has an offset, with that offset, in order of first
  // mention (the IF blocks' own labels included).
  template <typename Visit>
  void for_each_defined_label(Visit visit) const {
    for (std::size_t i = 0; i < labels_.size(); ++i) {
      if (labels_[i].defined) visit(names_.name(i), labels_[i].offset);
    }
  }

  std::size_t label_count() const { return labels_.size(); }
  std::size_t reference_count() const { return fixups_.size(); }

 private:
  struct Label {  // named names_.name(its index)
    std::uint32_t offset = 0;
    bool defined = false;  // a flag, not a sentinel offset: 65535 is a valid offset
  };
  struct Fixup {
    std::uint32_t place;
    std::uint16_t label;
    Place source;
  };

  // Adds the new label `name`, whose hash_name is `hash`, as undefined.
  std::uint16_t add_label(std::string_view name, std::uint64_t hash);
  // The index of the label `name`, or NameIndex::kAbsent.
  std::size_t find(std::string_view name) const { return names_.find(name); }

  std::vector<Label> labels_;
  NameIndex names_;
  std::vector<Fixup> fixups_;
  const ScriptLine* current_line_ = nullptr;
};

}  // namespace zef
