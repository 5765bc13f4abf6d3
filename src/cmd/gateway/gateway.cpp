#include "cmd/gateway/configure.h"
#include "cmd/gateway/logs.h"
#include "cmd/groups.h"

namespace norvik::cmd::gateway {

std::unique_ptr<cli::Command> NewCommand() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "gateway";
  cmd->aliases = {"gw", "g"};
  cmd->shortDesc = "Interacts with gateways";
  cmd->AddCommand(newLogsCmd());
  cmd->AddCommand(newConfigureCmd());
  return cmd;
}

}  // namespace norvik::cmd::gateway
