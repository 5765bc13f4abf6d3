// The sub-commands of the site group, a file each (or a few related ones per
// file), and what they share.
#pragma once

#include <memory>
#include <string_view>

#include "cli/commands/command.h"

namespace norvik::cmd::site {

// The help of --no-prompt, for create and update alike.
inline constexpr std::string_view kNoPromptHelp =
    "Suppresses input prompts (useful for running this command in automated scripts)";

std::unique_ptr<cli::Command> newAddGatewayCmd();
std::unique_ptr<cli::Command> newAddTagCmd();
std::unique_ptr<cli::Command> newCreateCmd();
std::unique_ptr<cli::Command> newDeleteCmd();
std::unique_ptr<cli::Command> newInfoCmd();
std::unique_ptr<cli::Command> newListCmd();
std::unique_ptr<cli::Command> newRemoveGatewayCmd();
std::unique_ptr<cli::Command> newRemoveTagCmd();
std::unique_ptr<cli::Command> newUpdateCmd();
std::unique_ptr<cli::Command> newHealthCmd();

}  // namespace norvik::cmd::site

// `site configuration`: the configurations addressed to whole sites.
namespace norvik::cmd::site::configuration {

std::unique_ptr<cli::Command> NewCommand();

}  // namespace norvik::cmd::site::configuration
