// ZEFCHECK's core: checks one script with the compiler's own pieces, going on
// after an error, and gathers every error and warning with its place.
//
// The script is compiled line by line exactly as ZEF compiles it, so an
// error is found exactly where ZEF would stop. A line in error is compiled
// as if it were absent, except for what later lines depend on: an IF in
// error still opens a block for its ENDIF, and a name whose EQU failed is
// not reported again where it is used. A limit error (a table of the
// compiler full, the file too long) ends the check, since everything after
// it would follow from it.
#pragma once

#include "compiler/byte_source.h"
#include "zefcheck/check_report.h"

namespace zefcheck {

CheckReport check_script(zef::ByteSource& script);

}  // namespace zefcheck
