#include "cmd/groups.h"

namespace norvik::cmd::provision {

std::unique_ptr<cli::Command> NewCommand() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "provision-token";
  cmd->aliases = {"pt"};
  cmd->shortDesc = "Interact with Docker Gateway Provisioning Tokens";
  return cmd;
}

}  // namespace norvik::cmd::provision
