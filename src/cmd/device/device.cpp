#include "cmd/groups.h"

namespace norvik::cmd::device {

std::unique_ptr<cli::Command> NewCommand() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "device";
  cmd->aliases = {"dev", "d"};
  cmd->shortDesc = "Interacts with devices";
  return cmd;
}

}  // namespace norvik::cmd::device
