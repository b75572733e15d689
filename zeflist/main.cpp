// ZEFLIST scenario.scn: lists a scenario file as a script that ZEF compiles
// back into the same bytes.
#include <iostream>
#include <string>
#include <vector>

#include "zeflist/lister.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  return zeflist::list_scenario(args, std::cout);
}
