// ZEF infile outfile: compiles a scenario script into a scenario file.
#include "common/program_entry.h"
#include "compiler/compiler.h"

namespace {
constexpr const char* kOutOfMemory = "Out of memory!";
}

int main(int argc, char** argv) {
  return common::run_program(argc, argv, zef::compile_script, kOutOfMemory);
}
