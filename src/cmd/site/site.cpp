#include "cmd/groups.h"
#include "cmd/site/commands.h"

namespace norvik::cmd::site {

std::unique_ptr<cli::Command> NewCommand() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "site";
  cmd->aliases = {};
  cmd->shortDesc = "Interacts with the Sites in your organization";
  // The configuration-variable commands take their places in this order when
  // they come: add-configuration-variable first, list-configuration-variables
  // and remove-configuration-variable after list,
  // update-configuration-variable and batch-configuration-variable after
  // update.
  cmd->AddCommand(newAddGatewayCmd());
  cmd->AddCommand(newAddTagCmd());
  cmd->AddCommand(newCreateCmd());
  cmd->AddCommand(newDeleteCmd());
  cmd->AddCommand(newInfoCmd());
  cmd->AddCommand(newListCmd());
  cmd->AddCommand(newRemoveGatewayCmd());
  cmd->AddCommand(newRemoveTagCmd());
  cmd->AddCommand(newUpdateCmd());
  cmd->AddCommand(configuration::NewCommand());
  cmd->AddCommand(newHealthCmd());
  return cmd;
}

}  // namespace norvik::cmd::site
