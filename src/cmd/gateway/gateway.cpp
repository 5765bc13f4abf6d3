#include "cli/validators/validators.h"
#include "cmd/gateway/commands.h"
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
  // configure
  cmd->AddCommand(newDiagnosticsCmd());
  cmd->AddCommand(newEAPModeCmd());
  cmd->AddCommand(newInfoCmd());
  cmd->AddCommand(newListCmd());
  // logs
  cmd->AddCommand(newMetricsCmd());
  cmd->AddCommand(newNetworkResetCmd());
  cmd->AddCommand(newRebootCmd());
  cmd->AddCommand(newRemoveTagCmd());
  cmd->AddCommand(newCloudCmd());
  cmd->AddCommand(newHealthCmd());
  return cmd;
}

}  // namespace norvik::cmd::gateway
