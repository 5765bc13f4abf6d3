#include "cmd/groups.h"

namespace norvik::cmd::app {

std::unique_ptr<cli::Command> NewCommand() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "app";
  cmd->aliases = {"a"};
  cmd->shortDesc = "Interacts with your organization's apps";
  return cmd;
}

}  // namespace norvik::cmd::app
