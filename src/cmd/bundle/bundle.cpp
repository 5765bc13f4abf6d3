/*
 * Builds the bundle command group, called bundle or b, from the eight sub-command factories, and
 * defines the two checks those sub-commands share: one positional name, and non-empty named texts.
 */
#include "cmd/bundle/commands.h"
#include "cmd/groups.h"
#include "platform/format.h"

namespace norvik::cmd::bundle {

cli::ArgsCheck bundleNameArg() { return cli::ExactArgs(1); }

Status requireArguments(
    std::initializer_list<std::pair<std::string_view, std::string_view>> namedTexts) {
  // The pairs are checked in the order given, and the loop stops at the first empty text; an empty
  // list succeeds.
  for (const auto& [name, text] : namedTexts) {
    if (text.empty()) return Failf("argument \"%v\" is required", name);
  }
  return {};
}

std::unique_ptr<cli::Command> NewCommand() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "bundle";
  cmd->aliases = {"b"};
  cmd->shortDesc = "Interacts with app bundles in your organization";
  cmd->AddCommand(newAddAppCmd());
  cmd->AddCommand(newAddTagCmd());
  cmd->AddCommand(newCreateCmd());
  cmd->AddCommand(newDeleteCmd());
  cmd->AddCommand(newListCmd());
  cmd->AddCommand(newRemoveAppCmd());
  cmd->AddCommand(newRemoveTagCmd());
  cmd->AddCommand(newUpdateCmd());
  return cmd;
}

}  // namespace norvik::cmd::bundle
