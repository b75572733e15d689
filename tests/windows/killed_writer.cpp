// Opens OUTPUT as the tools open their output, writes to it and ends the
// process at once, as a crash or a kill would: no destructor, no cleanup.
#include <cstdlib>

#include "common/replaced_file.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  static common::ReplacedFile output;
  if (!output.open(argv[1]) || !output.write("new contents\n", 13)) return 1;
  std::_Exit(3);
}
