// The promise ZEFCHECK makes: it reports an error exactly when ZEF fails on
// the same bytes, its first error is on the line where ZEF stops, and that
// error's text holds ZEF's own message (without the "- Aborting!" ending).
// The tests and the ZEF fuzz target hold every script they try to it, and to
// ZEFCHECK finding the same when the script is read a few bytes at a time.
#pragma once

#include <string>
#include <string_view>

#include "compiler/compiler.h"

namespace zefcheck_test {

// Empty when ZEFCHECK and ZEF agree on `script`; otherwise how they differ.
std::string disagreement(std::string_view script);

// The same, given what ZEF made of `script` already (the fuzz target has
// compiled it): ZEF need not compile it again.
std::string disagreement(std::string_view script, const zef::CompileResult& zef);

}  // namespace zefcheck_test
