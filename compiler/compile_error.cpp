/*
 * Throws a CompileError whose column and line stay 0.
 */
#include "compiler/compile_error.h"

namespace zef {

void compile_error(ErrorKind kind, const std::string& message, std::string_view culprit,
                   std::string_view name) {
  // The name is copied; culprit stays a view, so its text must outlive the exception.
  throw CompileError(kind, message, culprit, std::string(name));
}

}  // namespace zef
