// ZEF infile outfile: compiles a scenario script into a scenario file.
#include "common/program_entry.h"
#include "compiler/compiler.h"

namespace {

constexpr const char* kOutOfMemory = "Out of memory!";

// Adjacent literals join into one string, so each line of the text needs its own \n.
constexpr const char* kHelp =
    "Usage: ZEF infile outfile\n"
    "Compiles a scenario script into the scenario file that the simulator loads.\n"
    "  infile     the scenario script: a text file with one statement a line\n"
    "  outfile    the scenario file to write; an existing file is replaced only\n"
    "             when the compilation succeeds\n";

// The values are matched by position, so their order must follow common::Program; compile_script
// is handed over here, not called.
constexpr common::Program kZef{"ZEF", kHelp, zef::compile_script, kOutOfMemory};

}  // namespace

int main(int argc, char** argv) {
  // What run_program returns becomes the exit status of the process.
  return common::run_program(argc, argv, kZef);
}
