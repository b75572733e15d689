// Everything one compilation keeps from line to line: the record being built
// with the output offset, the labels, the symbols and the open IF blocks. The
// file being written belongs to the driver and is passed where it is needed.
#pragma once

#include "compiler/conditions.h"
#include "compiler/labels.h"
#include "compiler/records.h"
#include "compiler/symbols.h"

namespace zef {

struct CompilerState {
  OutputRecords records;
  LabelTable labels;
  SymbolTable symbols;
  IfBlocks if_blocks;
};

}  // namespace zef
