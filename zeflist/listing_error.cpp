/*
 * Builds the lister's messages and throws them as ListingError, where the function called, not the
 * text, decides the status.
 */
#include "zeflist/listing_error.h"

#include <array>
#include <cstdio>

namespace zeflist {

std::string at_offset(std::string_view what, std::uint32_t offset) {
  std::array<char, 16> hex{};
  // Four digits are the least, not the most: 0x2A gives 0x002A and 0x12345 stays whole.
  std::snprintf(hex.data(), hex.size(), "0x%04X", static_cast<unsigned>(offset));
  return std::string(what) + " at offset " + hex.data();
}

void refuse(std::string_view what, std::uint32_t offset) {
  throw ListingError(ListStatus::kRefused, at_offset(what, offset));
}

void refuse(std::string_view what) {
  throw ListingError(ListStatus::kRefused, std::string(what));
}

void cannot_reproduce(std::string_view what, std::uint32_t offset) {
  throw ListingError(ListStatus::kNotReproduced, at_offset(what, offset));
}

}  // namespace zeflist
