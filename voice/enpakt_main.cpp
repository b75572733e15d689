#include <iostream>
#include <string>
#include <vector>

#include "voice/enpakt.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return voice::run_enpakt(args, std::cout);
}
