/*
 * Runs the simulator's Main on the arguments after the program name.
 */
#include <iostream>
#include <string>
#include <vector>

#include "sim/command.h"

int main(int argc, char** argv) {
  return norvik::sim::Main(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
