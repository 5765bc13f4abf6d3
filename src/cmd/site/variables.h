// The configuration-variable commands of the site group: a variable's value
// at one site, given, changed, removed, listed or sent in a batch.
#pragma once

#include <memory>

#include "cli/commands/command.h"

namespace norvik::cmd::site {

std::unique_ptr<cli::Command> newAddConfigurationVariableCmd();
std::unique_ptr<cli::Command> newUpdateConfigurationVariableCmd();
std::unique_ptr<cli::Command> newRemoveConfigurationVariableCmd();
std::unique_ptr<cli::Command> newListConfigurationVariablesCmd();
std::unique_ptr<cli::Command> newBatchConfigurationVariableCmd();

}  // namespace norvik::cmd::site
