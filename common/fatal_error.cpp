#include "common/fatal_error.h"

namespace common {

void fatal_error(const std::string& message) {
  throw FatalError(message);
}

}  // namespace common
