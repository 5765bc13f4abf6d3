#include "cmd/groups.h"

namespace norvik::cmd::feature {

std::unique_ptr<cli::Command> NewCommand() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "feature";
  cmd->aliases = {"f"};
  cmd->shortDesc = "Interacts with features you can enable for your organization";
  return cmd;
}

}  // namespace norvik::cmd::feature
