/*
 * Builds the auth command group: login runs the browser flow through cli::auth::UserAuth, logout
 * asks the authentication mechanism to drop the stored credentials, and whoami asks the service
 * who the caller is and prints the answer. None of the three sets an argument check, and each
 * reports failure through the Status it returns.
 */
#include "cli/auth/auth.h"

#include "cli/halvora/call.h"
#include "cli/output/print.h"
#include "cmd/groups.h"
#include "marshal/whoami.h"
#include "platform/log.h"
#include "urls/catalogue.h"

namespace norvik::cmd::auth {

namespace log = platform::log;
using cli::Args;
using cli::Command;

std::unique_ptr<Command> newLoginCmd() {
  auto cmd = std::make_unique<Command>();
  cmd->use = "login";
  cmd->shortDesc = "Logs into Pellion Halvora using your browser";
  cmd->run = [](Command&, const Args&) -> Status {
    // Only the browser method is offered; the returned tokens are used here only to see that the
    // login succeeded.
    auto tokens = cli::auth::UserAuth({"browser"});
    if (!tokens) return Fail(tokens.error());
    log::Info("Successfully logged in");
    return {};
  };
  return cmd;
}

std::unique_ptr<Command> newLogoutCmd() {
  auto cmd = std::make_unique<Command>();
  cmd->use = "logout";
  cmd->shortDesc = "Logs out of Pellion Halvora and removes your stored credentials";
  cmd->run = [](Command&, const Args&) -> Status {
    // A failure is returned as is, so "Logged out." is written only after Deauthenticate
    // succeeded.
    if (Status s = cli::auth::Mechanism().Deauthenticate(); !s) return s;
    log::Info("Logged out.");
    return {};
  };
  return cmd;
}

std::unique_ptr<Command> newWhoAmICmd() {
  auto cmd = std::make_unique<Command>();
  cmd->use = "whoami";
  cmd->shortDesc = "Shows how you are authenticated and to which organization";
  cmd->run = [](Command&, const Args&) -> Status {
    auto url = urls::Whoami.Build();
    if (!url) return Fail(url.error());
    auto whoami = cli::halvora::callAndDecode<marshal::WhoAmI>("GET", *url);
    if (!whoami) return Fail(whoami.error());
    return cli::output::PrintWhoAmIResponse(*whoami);
  };
  return cmd;
}

std::unique_ptr<Command> NewCommand() {
  auto cmd = std::make_unique<Command>();
  cmd->use = "auth";
  cmd->shortDesc = "Performs authentication-related tasks for your Pellion Halvora account";
  cmd->AddCommand(newLoginCmd());
  cmd->AddCommand(newLogoutCmd());
  cmd->AddCommand(newWhoAmICmd());
  return cmd;
}

}  // namespace norvik::cmd::auth
