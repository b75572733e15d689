// The listing writer: turns the records into script lines.
//
// The listing begins with a comment saying what was listed, then the
// generated EQU lines, then one statement per record in file order. Above
// each statement a comment shows the record's offset and its bytes in
// hexadecimal, 16 to a line, so that the listing doubles as a dump:
//
//   ; 0000  0A 00 08 00 80 02 E8 03
//   SETVAR(ALTMSL,1000)
//
// With --names, the script's own EQU lines come first, under a comment of
// their own, and the script's comment lines stand above the dump of the
// statement they stood before, at its indentation where that fits.
//
// Label definitions stand at the start of their line, statements inside IF
// blocks are indented by two blanks a level. Every line fits the compiler's
// 255 characters: a line that would not fit is written without its
// indentation, an assignment also without blanks and, if need be, with short
// aliases for its longest names.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "zeflist/label_plan.h"
#include "zeflist/record_reader.h"

namespace zeflist {

// `author_values` are the EQU names of the script that made the file, by
// value (for --names); `author_comments` its comment lines, by the offset of
// the record they stand before; `note`, when not empty, is a comment line
// written after the listing's first lines.
std::string write_listing(std::span<const std::uint8_t> file, const std::vector<Record>& records,
                          const LabelPlan& plan,
                          const std::map<std::uint16_t, std::string>& author_values = {},
                          const std::string& note = {},
                          const std::multimap<std::uint32_t, std::string>& author_comments = {});

}  // namespace zeflist
