#include "cmd/groups.h"
#include "cmd/site/variables.h"

namespace norvik::cmd::site {

std::unique_ptr<cli::Command> NewCommand() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "site";
  cmd->aliases = {};
  cmd->shortDesc = "Interacts with the Sites in your organization";
  cmd->AddCommand(newAddConfigurationVariableCmd());
  cmd->AddCommand(newListConfigurationVariablesCmd());
  cmd->AddCommand(newRemoveConfigurationVariableCmd());
  cmd->AddCommand(newUpdateConfigurationVariableCmd());
  cmd->AddCommand(newBatchConfigurationVariableCmd());
  return cmd;
}

}  // namespace norvik::cmd::site
