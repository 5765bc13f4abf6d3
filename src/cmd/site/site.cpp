#include "cmd/groups.h"

namespace norvik::cmd::site {

std::unique_ptr<cli::Command> NewCommand() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "site";
  cmd->aliases = {};
  cmd->shortDesc = "Interacts with the Sites in your organization";
  return cmd;
}

}  // namespace norvik::cmd::site
