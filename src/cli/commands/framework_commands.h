// The commands every program built on the command layer has: `help` and
// `completion` (bash, zsh, fish), and the hidden `__complete` that the
// completion scripts call back.
#pragma once

#include <string>
#include <vector>

#include "cli/commands/command.h"

namespace norvik::cli {

// Adds the commands once; later calls change nothing.
void AddFrameworkCommands(Command& root);

// The completion candidates for the words typed so far (the last one may be
// partial), one per entry.
std::vector<std::string> CompletionCandidates(Command& root, const std::vector<std::string>& words);

}  // namespace norvik::cli
