#include "cmd/groups.h"

namespace norvik::cmd::apikey {

std::unique_ptr<cli::Command> NewCommand() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "apikey";
  cmd->aliases = {"k"};
  cmd->shortDesc = "Interacts with the API Keys in your organization";
  return cmd;
}

}  // namespace norvik::cmd::apikey
