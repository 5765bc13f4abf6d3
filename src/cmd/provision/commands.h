// The sub-commands of the provision-token group.
#pragma once

#include <memory>

#include "cli/commands/command.h"

namespace norvik::cmd::provision {

std::unique_ptr<cli::Command> newCreateCmd();
std::unique_ptr<cli::Command> newDeleteCmd();
std::unique_ptr<cli::Command> newGetCmd();
std::unique_ptr<cli::Command> newListCmd();

}  // namespace norvik::cmd::provision
