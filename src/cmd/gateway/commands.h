// The sub-commands of the gateway group, one file each, and what they share.
#pragma once

#include <memory>
#include <string>

#include "cli/commands/command.h"
#include "shared/errors/error.h"

namespace norvik::cmd::gateway {

std::unique_ptr<cli::Command> newAddTagCmd();
std::unique_ptr<cli::Command> newConfigurationCmd();
std::unique_ptr<cli::Command> newDiagnosticsCmd();
std::unique_ptr<cli::Command> newEAPModeCmd();
std::unique_ptr<cli::Command> newInfoCmd();
std::unique_ptr<cli::Command> newListCmd();
std::unique_ptr<cli::Command> newMetricsCmd();
std::unique_ptr<cli::Command> newNetworkResetCmd();
std::unique_ptr<cli::Command> newRebootCmd();
std::unique_ptr<cli::Command> newRemoveTagCmd();
std::unique_ptr<cli::Command> newCloudCmd();
std::unique_ptr<cli::Command> newHealthCmd();

// Exactly one argument, a valid gateway serial number.
cli::ArgsCheck gatewayArg();

}  // namespace norvik::cmd::gateway
