// ZEFLIST [--names script.zef] scenario.scn: lists a scenario file as a script that ZEF compiles
// back into the same bytes.
#include "common/program_entry.h"
#include "zeflist/lister.h"

namespace {

constexpr const char* kOutOfMemory = "Out of memory!";

constexpr const char* kHelp =
    "Usage: ZEFLIST [--names script.zef] scenario.scn\n"
    "Lists a scenario file as a script that ZEF compiles back to the same bytes.\n"
    "  --names       lists with the labels and EQU names of the script that made\n"
    "                the file, where the listing then compiles back to it\n"
    "  script.zef    the script for --names\n"
    "  scenario.scn  the scenario file to list; the listing goes to standard output\n";

constexpr common::Program kZeflist{"ZEFLIST", kHelp, zeflist::list_scenario, kOutOfMemory};

}  // namespace

int main(int argc, char** argv) {
  return common::run_program(argc, argv, kZeflist);
}
