#include "cmd/groups.h"

namespace norvik::cmd::configuration {

std::unique_ptr<cli::Command> NewCommand() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "config";
  cmd->aliases = {"configuration", "c"};
  cmd->shortDesc = "Interacts with configurations for gateways in your organization";
  return cmd;
}

}  // namespace norvik::cmd::configuration
