#include "zeflist/label_plan.h"

#include <array>
#include <cstdio>

#include "compiler/conditions.h"
#include "compiler/labels.h"
#include "compiler/statements.h"
#include "zeflist/listing_error.h"

namespace zeflist {

namespace {

bool is_if(const Record& record) {
  return zef::kCommandTable[record.type].form == zef::OperandForm::kIfCondition;
}

}  // namespace

std::string label_name(std::uint32_t offset) {
  std::array<char, 16> name{};
  std::snprintf(name.data(), name.size(), "L%04X", static_cast<unsigned>(offset));
  return name.data();
}

LabelPlan plan_labels(const std::vector<Record>& records, std::uint32_t file_length,
                      const std::map<std::uint32_t, std::string>& author_labels) {
  std::vector<bool> record_starts(file_length + 1, false);
  for (const Record& record : records) record_starts[record.offset] = true;
  record_starts[file_length] = true;  // a label after the last record

  LabelPlan plan;
  // Each label word is one reference in ZEF's FixupList and adds at most one
  // label, so the label count stays below the reference count.
  std::size_t references = 0;
  for (const Record& record : records) {
    if (!refers_to_label(record)) continue;
    if (record.target > file_length) refuse("Label past the end of the file", record.offset);
    if (!record_starts[record.target]) refuse("Label inside a record", record.offset);
    if (++references >= zef::kMaxLabelReferences) {
      refuse("Too many label references", record.offset);
    }
    if (is_if(record) || plan.labels.contains(record.target)) continue;
    auto author = author_labels.find(record.target);
    plan.labels.emplace(record.target,
                        author != author_labels.end() ? author->second : label_name(record.target));
  }

  std::vector<std::uint32_t> open_ends;  // of the open IF blocks, innermost last
  plan.depth.resize(records.size());
  plan.endifs_before.assign(records.size() + 1, 0);
  for (std::size_t i = 0; i < records.size(); ++i) {
    const Record& record = records[i];
    while (!open_ends.empty() && open_ends.back() == record.offset) {
      open_ends.pop_back();
      ++plan.endifs_before[i];
    }
    plan.depth[i] = static_cast<int>(open_ends.size());
    if (!is_if(record)) continue;
    if (record.target < record.offset + record.size) refuse("Bad IF end label", record.offset);
    if (!open_ends.empty() && record.target > open_ends.back()) {
      refuse("IF blocks overlap", record.offset);
    }
    if (open_ends.size() == static_cast<std::size_t>(zef::kMaxIfDepth)) {
      refuse("Too many nested IF statements", record.offset);
    }
    open_ends.push_back(record.target);
  }
  // The blocks still open end with the file: each end is the offset of a
  // record or the file's length, and inner blocks end no later than outer ones.
  for (std::uint32_t end : open_ends) {
    if (end != file_length) cannot_reproduce("IF block left open", file_length);
  }
  plan.endifs_before.back() = static_cast<int>(open_ends.size());
  return plan;
}

}  // namespace zeflist
