// ZEFLIST scenario.scn: lists a scenario file as a script that ZEF compiles
// back into the same bytes.
#include "common/program_entry.h"
#include "zeflist/lister.h"

namespace {
constexpr const char* kOutOfMemory = "Out of memory!";
}

int main(int argc, char** argv) {
  return common::run_program(argc, argv, zeflist::list_scenario, kOutOfMemory);
}
