#pragma once

namespace norvik::cmd {

// Builds the command tree, runs the command named by argv and returns the
// process exit status.
int Execute(int argc, char** argv);

}  // namespace norvik::cmd
