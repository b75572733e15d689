// The names of the script that made a scenario file, for `ZEFLIST --names`.
//
// The script is compiled by ZEF's own compile_source; its names are used
// only when it gives the file's bytes exactly, so that each label stands at
// the offset it names and each EQU name has the value it stands for. Where
// several labels share an offset, the first mentioned is used; where several
// EQU names share a value, the first defined. The IF blocks' own labels
// ("IFLBL<n>") are not the author's and are left out. The comment lines
// stand before the statement that follows them in the script, found by the
// offset of the record it writes: after a label or an EQU line they go to the
// next statement that writes a record; those after the last record have no
// statement to go with and are left out.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>

#include "compiler/byte_source.h"

namespace zeflist {

struct AuthorNames {
  std::map<std::uint32_t, std::string> labels;  // by offset
  std::map<std::uint16_t, std::string> values;  // by value
  // By the offset of the record they stand before, in script order.
  std::multimap<std::uint32_t, std::string> comments;
};

struct AuthorNamesResult {
  AuthorNames names;
  // Why the script's names cannot be used; empty when they can.
  std::string refusal;
};

AuthorNamesResult read_author_names(zef::ByteSource& script,
                                    std::span<const std::uint8_t> scenario);

}  // namespace zeflist
