#include "cmd/groups.h"

namespace norvik::cmd::bundle {

std::unique_ptr<cli::Command> NewCommand() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "bundle";
  cmd->aliases = {"b"};
  cmd->shortDesc = "Interacts with app bundles in your organization";
  return cmd;
}

}  // namespace norvik::cmd::bundle
