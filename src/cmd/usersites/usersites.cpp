#include "cmd/groups.h"

namespace norvik::cmd::usersites {

std::unique_ptr<cli::Command> NewCommand() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "usersites";
  cmd->aliases = {"us"};
  cmd->shortDesc = "Interact with User Site Assignments";
  return cmd;
}

}  // namespace norvik::cmd::usersites
