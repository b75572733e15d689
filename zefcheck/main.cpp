// ZEFCHECK [options] script.zef ...: checks scenario scripts as ZEF would
// compile them, and reports every error and warning.
#include <iostream>
#include <string>
#include <vector>

#include "zefcheck/zefcheck.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  // The findings are written in full before the program ends (run_zefcheck
  // flushes): no need for a write a piece.
  std::cerr.unsetf(std::ios_base::unitbuf);
  std::vector<std::string> args(argv + 1, argv + argc);
  return zefcheck::run_zefcheck(args, std::cout, std::cerr);
}
