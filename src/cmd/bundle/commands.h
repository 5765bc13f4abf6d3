// The sub-commands of the bundle group and what they share.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "cli/commands/command.h"
#include "shared/errors/error.h"

namespace norvik::cmd::bundle {

std::unique_ptr<cli::Command> newAddAppCmd();
std::unique_ptr<cli::Command> newAddTagCmd();
std::unique_ptr<cli::Command> newCreateCmd();
std::unique_ptr<cli::Command> newDeleteCmd();
std::unique_ptr<cli::Command> newListCmd();
std::unique_ptr<cli::Command> newRemoveAppCmd();
std::unique_ptr<cli::Command> newRemoveTagCmd();
std::unique_ptr<cli::Command> newUpdateCmd();

// The bundle commands' one positional argument, the bundle's name.
cli::ArgsCheck bundleNameArg();

// Fails with "argument \"%v\" is required" naming the first empty text, each
// given with its name for the message, in the order given.
Status requireArguments(
    std::initializer_list<std::pair<std::string_view, std::string_view>> namedTexts);

}  // namespace norvik::cmd::bundle
