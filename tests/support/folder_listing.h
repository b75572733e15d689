#pragma once

#include <string>

namespace test_support {

// A folder's entries, hidden ones included, one a line in name order: name,
// kind and permission bits, then for a file its size and bytes in hex, for a
// link its target. Two listings are equal only if no entry was added, removed,
// rewritten or had its mode changed, so a test takes one before a run and
// compares it with one taken after.
std::string folder_listing(const std::string& folder);

}  // namespace test_support
