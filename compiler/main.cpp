// ZEF infile outfile: compiles a scenario script into a scenario file.
#include <iostream>
#include <string>
#include <vector>

#include "compiler/compiler.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  int status = zef::compile_script(args, std::cout);
  std::cout.flush();
  return status;
}
