#include "cmd/groups.h"

namespace norvik::cmd::user {

std::unique_ptr<cli::Command> NewCommand() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "user";
  cmd->aliases = {"u"};
  cmd->shortDesc = "Interact with Users";
  return cmd;
}

}  // namespace norvik::cmd::user
