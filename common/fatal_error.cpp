/*
 * Throws failures as exceptions and prints failure messages.
 */
#include "common/fatal_error.h"

namespace common {

void fatal_error(const std::string& message) {
  throw FatalError(message);
}

int report_failure(std::ostream& console, std::string_view message) {
  console << message << '\n';
  // Flushing lets report_out_of_memory see a failed write.
  console.flush();
  return 1;
}

}  // namespace common
