// Runs a program the way a user does: its own environment, standard input
// fed from a text, standard output and standard error captured.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace norvik::testing {

struct ProcessResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

struct ProcessOptions {
  // The whole environment of the child (nothing is inherited).
  std::map<std::string, std::string> env;
  std::string input;
  // When false, the child's standard input is closed at once.
  bool feedInput = true;
  std::string workingDir;
};

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options);

}  // namespace norvik::testing
