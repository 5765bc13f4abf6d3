/*
 * Builds the `norvik` command tree. It starts from the shared root factory, adds three persistent
 * string flags for impersonation and API-token or API-secret authentication, and hides four flags
 * by name from help. It then attaches each command group, including `version`, which logs the
 * current version information.
 */
#include "cmd/root.h"

#include "cli/commands/root.h"
#include "cmd/groups.h"
#include "marshal/version_info.h"
#include "platform/log.h"

namespace norvik::cmd {

std::unique_ptr<cli::Command> newVersionCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "version";
  cmd->shortDesc = "Prints version information for this command-line tool";
  // The run ignores its arguments and always returns an empty status, which callers treat as
  // success.
  cmd->run = [](cli::Command&, const cli::Args&) -> Status {
    platform::log::Info(marshal::CurrentVersionInfo().String());
    return {};
  };
  return cmd;
}

std::unique_ptr<cli::Command> NewNorvikCmd() {
  auto root = cli::commands::NewRootCmd("norvik");
  root->shortDesc = "Command line tools for interacting with Pellion Halvora.";
  root->PersistentStringFlag("impersonate", 'i', "", "Impersonate another user");
  root->PersistentStringFlag(
      "apitoken", 0, "",
      "API Token for authentication (instead of user-based auth) or set NORVIK_API_TOKEN "
      "environment variable");
  root->PersistentStringFlag(
      "apisecret", 0, "",
      "API Secret for authentication (instead of user-based auth) or set NORVIK_API_SECRET "
      "environment variable");
  // Hiding works by flag name, so `config`, `silent` and `verbose` must already exist on the root
  // that NewRootCmd returns.
  for (const char* hidden : {"impersonate", "config", "silent", "verbose"}) {
    root->MarkFlagHidden(hidden);
  }

  root->AddCommand(apikey::NewCommand());
  root->AddCommand(app::NewCommand());
  root->AddCommand(auth::NewCommand());
  root->AddCommand(bundle::NewCommand());
  root->AddCommand(configuration::NewCommand());
  root->AddCommand(feature::NewCommand());
  root->AddCommand(gateway::NewCommand());
  root->AddCommand(site::NewCommand());
  root->AddCommand(tag::NewCommand());
  root->AddCommand(newVersionCmd());
  root->AddCommand(configurationvariables::NewCommand());
  root->AddCommand(device::NewCommand());
  root->AddCommand(provision::NewCommand());
  root->AddCommand(user::NewCommand());
  root->AddCommand(usersites::NewCommand());
  return root;
}

}  // namespace norvik::cmd
