/*
 * Assembles the `site` group. It attaches each site sub-command, the configuration-variable
 * commands from variables.h, the nested `configuration` group and `health` to one command, with an
 * empty alias list.
 */
#include "cmd/groups.h"
#include "cmd/site/commands.h"
#include "cmd/site/variables.h"

namespace norvik::cmd::site {

std::unique_ptr<cli::Command> NewCommand() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "site";
  cmd->aliases = {};
  cmd->shortDesc = "Interacts with the Sites in your organization";
  cmd->AddCommand(newAddConfigurationVariableCmd());
  cmd->AddCommand(newAddGatewayCmd());
  cmd->AddCommand(newAddTagCmd());
  cmd->AddCommand(newCreateCmd());
  cmd->AddCommand(newDeleteCmd());
  cmd->AddCommand(newInfoCmd());
  cmd->AddCommand(newListCmd());
  cmd->AddCommand(newListConfigurationVariablesCmd());
  cmd->AddCommand(newRemoveConfigurationVariableCmd());
  cmd->AddCommand(newRemoveGatewayCmd());
  cmd->AddCommand(newRemoveTagCmd());
  cmd->AddCommand(newUpdateCmd());
  cmd->AddCommand(newUpdateConfigurationVariableCmd());
  cmd->AddCommand(newBatchConfigurationVariableCmd());
  cmd->AddCommand(configuration::NewCommand());
  cmd->AddCommand(newHealthCmd());
  return cmd;
}

}  // namespace norvik::cmd::site
