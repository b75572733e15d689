// ZEFCHECK [options] script.zef ...: checks scenario scripts as ZEF would
// compile them, and reports every error and warning.
#include <iostream>
#include <string>
#include <vector>

#include "zefcheck/zefcheck.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  return zefcheck::run_zefcheck(args, std::cout, std::cerr);
}
