#include "cmd/groups.h"

namespace norvik::cmd::tag {

std::unique_ptr<cli::Command> NewCommand() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "tag";
  cmd->aliases = {"t"};
  cmd->shortDesc = "Interacts with the tags in your organization";
  return cmd;
}

}  // namespace norvik::cmd::tag
