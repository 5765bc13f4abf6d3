#include "cli/validators/validators.h"
#include "cmd/gateway/commands.h"
#include "cmd/gateway/configure.h"
#include "cmd/gateway/logs.h"
#include "cmd/groups.h"

namespace norvik::cmd::gateway {

cli::ArgsCheck gatewayArg() {
  return
      [](cli::Command&, const cli::Args& args) { return cli::validators::GatewayAsOnlyArg(args); };
}

std::unique_ptr<cli::Command> NewCommand() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "gateway";
  cmd->aliases = {"gw", "g"};
  cmd->shortDesc = "Interacts with gateways";
  // The configuration-variable commands take their places in this order when
  // they come: add-configuration-variable and batch-configuration-variable
  // first, list-configuration-variables after list,
  // remove-configuration-variable after reboot, update-configuration-variable
  // after remove-tag.
  cmd->AddCommand(newAddTagCmd());
  cmd->AddCommand(newConfigurationCmd());
  cmd->AddCommand(newConfigureCmd());
  cmd->AddCommand(newDiagnosticsCmd());
  cmd->AddCommand(newEAPModeCmd());
  cmd->AddCommand(newInfoCmd());
  cmd->AddCommand(newListCmd());
  cmd->AddCommand(newLogsCmd());
  cmd->AddCommand(newMetricsCmd());
  cmd->AddCommand(newNetworkResetCmd());
  cmd->AddCommand(newRebootCmd());
  cmd->AddCommand(newRemoveTagCmd());
  cmd->AddCommand(newCloudCmd());
  cmd->AddCommand(newHealthCmd());
  return cmd;
}

}  // namespace norvik::cmd::gateway
