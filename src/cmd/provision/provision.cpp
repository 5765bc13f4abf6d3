/*
 * Builds the provision-token group, alias pt, from the four sub-commands, adding them in the order
 * create, delete, get, list.
 */
#include "cmd/groups.h"
#include "cmd/provision/commands.h"

namespace norvik::cmd::provision {

std::unique_ptr<cli::Command> NewCommand() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "provision-token";
  cmd->aliases = {"pt"};
  cmd->shortDesc = "Interact with Docker Gateway Provisioning Tokens";
  cmd->AddCommand(newCreateCmd());
  cmd->AddCommand(newDeleteCmd());
  cmd->AddCommand(newGetCmd());
  cmd->AddCommand(newListCmd());
  return cmd;
}

}  // namespace norvik::cmd::provision
