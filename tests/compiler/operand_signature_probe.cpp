// Compiled by the OperandSignature tests, never linked: with PROBE_BAD_LETTER
// a table entry holds a letter no operand has, and the file must not compile.
#include <array>

#include "compiler/conditions.h"

#ifdef PROBE_BAD_LETTER
constexpr std::array<zef::Condition, 1> kProbe{{{"PROBE", "VQ"}}};
#else
constexpr std::array<zef::Condition, 1> kProbe{{{"PROBE", "VSCFRXx"}}};
#endif

static_assert(kProbe[0].signature.size() == 7 || kProbe[0].signature.size() == 2);
