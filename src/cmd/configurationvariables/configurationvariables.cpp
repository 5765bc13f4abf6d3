#include "cmd/groups.h"

namespace norvik::cmd::configurationvariables {

std::unique_ptr<cli::Command> NewCommand() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "configuration-variables";
  cmd->aliases = {"conf-vars", "cv"};
  cmd->shortDesc = "Interacts with configuration variables";
  return cmd;
}

}  // namespace norvik::cmd::configurationvariables
