// How the lister gives up on a scenario file.
//
// A file is refused when it is no chain of records that ZEF could have
// written: the message names the offset of the record at fault. A listing
// that does not compile back to the file's bytes is never printed either;
// that is a fault of the lister itself and is reported apart, so that tests
// and fuzzers can tell the two outcomes from each other.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zeflist {

enum class ListStatus : std::uint8_t {
  kListed,         // the listing was written
  kRefused,        // the file is malformed or holds something no script can give
  kNotReproduced,  // the lister could not produce a listing that compiles back
};

class ListingError : public std::runtime_error {
 public:
  ListingError(ListStatus status, const std::string& message)
      : std::runtime_error(message), status_(status) {}
  ListStatus status() const { return status_; }

 private:
  ListStatus status_;
};

// "<what> at offset 0x0012": `offset` is the start of the record at fault.
std::string at_offset(std::string_view what, std::uint32_t offset);

// Refuses the file.
[[noreturn]] void refuse(std::string_view what, std::uint32_t offset);
[[noreturn]] void refuse(std::string_view what);
// Gives up on a file that ought to be listable.
[[noreturn]] void cannot_reproduce(std::string_view what, std::uint32_t offset);

}  // namespace zeflist
