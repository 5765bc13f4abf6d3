/*
 * Assembles the gateway command group, reached as `gateway`, `gw` or `g`, from the sub-command
 * builders declared in the group's headers. Also defines the serial-number check that the
 * sub-commands share.
 */
#include "cli/validators/validators.h"
#include "cmd/gateway/commands.h"
#include "cmd/gateway/configure.h"
#include "cmd/gateway/logs.h"
#include "cmd/gateway/variables.h"
#include "cmd/groups.h"

namespace norvik::cmd::gateway {

// Each call returns a new lambda that ignores the command and validates only the argument list.
cli::ArgsCheck gatewayArg() {
  return
      [](cli::Command&, const cli::Args& args) { return cli::validators::GatewayAsOnlyArg(args); };
}

std::unique_ptr<cli::Command> NewCommand() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "gateway";
  cmd->aliases = {"gw", "g"};
  cmd->shortDesc = "Interacts with gateways";
  cmd->AddCommand(newAddConfigurationVariableCmd());
  cmd->AddCommand(newBatchConfigurationVariableCmd());
  cmd->AddCommand(newAddTagCmd());
  cmd->AddCommand(newConfigurationCmd());
  cmd->AddCommand(newConfigureCmd());
  cmd->AddCommand(newDiagnosticsCmd());
  cmd->AddCommand(newEAPModeCmd());
  cmd->AddCommand(newInfoCmd());
  cmd->AddCommand(newListCmd());
  cmd->AddCommand(newListConfigurationVariablesCmd());
  cmd->AddCommand(newLogsCmd());
  cmd->AddCommand(newMetricsCmd());
  cmd->AddCommand(newNetworkResetCmd());
  cmd->AddCommand(newRebootCmd());
  cmd->AddCommand(newRemoveConfigurationVariableCmd());
  cmd->AddCommand(newRemoveTagCmd());
  cmd->AddCommand(newUpdateConfigurationVariableCmd());
  cmd->AddCommand(newCloudCmd());
  cmd->AddCommand(newHealthCmd());
  return cmd;
}

}  // namespace norvik::cmd::gateway
