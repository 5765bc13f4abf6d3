// Runs a program the way a user does: its own environment, standard input
// fed from a text, standard output and standard error captured, and the
// default action for SIGINT and SIGTERM whatever this process does with them.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace norvik::testing {

struct ProcessResult {
  // The exit status, or 128 plus the number of the signal that ended the
  // child, as shells report it.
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
  // Standard error goes to a pseudo-terminal (what the child writes there is
  // still captured in `err`, with the terminal's line endings "\r\n").
  bool errorToTerminal = false;
  // Runs on a thread of its own once the child has started, beside the
  // reading of its output (to signal it, say); the child is reaped only after
  // it has returned.
  std::function<void(pid_t child)> whileRunning;
};

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options);

}  // namespace norvik::testing
