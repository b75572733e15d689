// Labels and IF blocks: where the listing defines its labels and where its
// ENDIF lines go.
//
// Every offset that a GOTO's next field or the label word of ONCRASH, GOSUB
// or ONSTALL holds gets a label named after the offset ("L002A"); such names
// can never be one of the "IFLBL<n>" end labels that ZEF generates for IF
// blocks. The end-label word of every IF gives the offset of its ENDIF. IF
// blocks must nest as ZEF builds them: a block ends after its own record and
// no later than the block around it, at most 8 are open at a time, and where
// several end at the same offset the innermost is closed first.
//
// With the names of the script that made the file (`ZEFLIST --names`), an
// offset the script labelled is named as the script named it.
//
// Each label word must hold the offset of a record or the file's length:
// one that points inside a record or past the end is refused.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "zeflist/record_reader.h"

namespace zeflist {

struct LabelPlan {
  // The label names the listing defines, by offset.
  std::map<std::uint32_t, std::string> labels;
  // For each record: how many IF blocks are open around it.
  std::vector<int> depth;
  // For each record, and last for the end of the file: how many ENDIF lines
  // come right before it.
  std::vector<int> endifs_before;
};

std::string label_name(std::uint32_t offset);

LabelPlan plan_labels(const std::vector<Record>& records, std::uint32_t file_length,
                      const std::map<std::uint32_t, std::string>& author_labels = {});

}  // namespace zeflist
