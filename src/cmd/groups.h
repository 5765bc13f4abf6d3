/*
 * Declares one NewCommand factory for each of fourteen command-group namespaces, so code that
 * builds the command tree needs only this header. Each factory returns a new command, and the
 * caller owns it through the unique_ptr.
 */
#pragma once

#include <memory>

#include "cli/commands/command.h"

// Each group's NewCommand assembles its sub-commands.
namespace norvik::cmd::apikey {
std::unique_ptr<cli::Command> NewCommand();
}
namespace norvik::cmd::app {
std::unique_ptr<cli::Command> NewCommand();
}
namespace norvik::cmd::bundle {
std::unique_ptr<cli::Command> NewCommand();
}
namespace norvik::cmd::configuration {
std::unique_ptr<cli::Command> NewCommand();
}
namespace norvik::cmd::feature {
std::unique_ptr<cli::Command> NewCommand();
}
namespace norvik::cmd::gateway {
std::unique_ptr<cli::Command> NewCommand();
}
namespace norvik::cmd::site {
std::unique_ptr<cli::Command> NewCommand();
}
namespace norvik::cmd::tag {
std::unique_ptr<cli::Command> NewCommand();
}
namespace norvik::cmd::configurationvariables {
std::unique_ptr<cli::Command> NewCommand();
}
namespace norvik::cmd::device {
std::unique_ptr<cli::Command> NewCommand();
}
namespace norvik::cmd::provision {
// Defined in provision.cpp, which adds create, delete, get and list under provision-token.
std::unique_ptr<cli::Command> NewCommand();
}
namespace norvik::cmd::user {
std::unique_ptr<cli::Command> NewCommand();
}
namespace norvik::cmd::usersites {
std::unique_ptr<cli::Command> NewCommand();
}
namespace norvik::cmd::auth {
std::unique_ptr<cli::Command> NewCommand();
}
