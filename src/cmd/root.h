#pragma once

#include <memory>

#include "cli/commands/command.h"

namespace norvik::cmd {

// The root command `norvik` with its global options and every group.
std::unique_ptr<cli::Command> NewNorvikCmd();

// `version`: logs the build's version texts.
std::unique_ptr<cli::Command> newVersionCmd();

}  // namespace norvik::cmd
