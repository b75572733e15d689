// The promise ZEFCHECK makes: it reports an error exactly when ZEF fails on
// the same bytes, its first error is on the line where ZEF stops, and that
// error's text holds ZEF's own message (without the "- Aborting!" ending).
// The tests and the ZEF fuzz target hold every script they try to it, and to
// ZEFCHECK finding the same when the script is read a few bytes at a time.
#pragma once

#include <string>
#include <string_view>

namespace zefcheck_test {

// Empty when ZEFCHECK and ZEF agree on `script`; otherwise how they differ.
std::string disagreement(std::string_view script);

}  // namespace zefcheck_test
