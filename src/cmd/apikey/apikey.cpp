// The apikey group: the organization's API keys. Answers that carry a key's
// secret are called for with the secret-answer option, so that the secret
// shows in the API-key views and nowhere else: not in an error about an
// answer that did not decode, not in a debug line.
#include "cli/halvora/call.h"
#include "cli/output/print.h"
#include "cmd/groups.h"
#include "marshal/api_key.h"
#include "platform/log.h"
#include "urls/catalogue.h"

namespace norvik::cmd::apikey {

namespace {

// The long help of the group and of each command: its short help and where
// the guide to API keys is.
std::string longHelp(const std::string& shortHelp) {
  return shortHelp +
         ".\n\nFor a detailed guide on how to use API keys, see "
         "[Halvora API Authentication](doc:halvora-api-authentication).";
}

cli::halvora::Options secretAnswer() { return cli::halvora::Options().WithSecretAnswer(); }

Result<marshal::APIKey> callCreateAPIKey() {
  auto url = urls::Apikeys.Build();
  if (!url) return Fail(url.error());
  return cli::halvora::callAndDecode<marshal::APIKey>("POST", *url, secretAnswer());
}

Status callDeleteAPIKey(const std::string& token) {
  auto url = urls::ApikeysToken.Build(token);
  if (!url) return Fail(url.error());
  auto resp = cli::halvora::call("DELETE", *url, secretAnswer());
  if (!resp) return Fail(resp.error());
  return {};
}

Result<marshal::APIKey> callInfoAPIKey(const std::string& token) {
  auto url = urls::ApikeysToken.Build(token);
  if (!url) return Fail(url.error());
  return cli::halvora::callAndDecode<marshal::APIKey>("GET", *url, secretAnswer());
}

Result<marshal::APIKeysList> callListAPIKeys() {
  auto url = urls::Apikeys.Build();
  if (!url) return Fail(url.error());
  return cli::halvora::callAndDecode<marshal::APIKeysList>("GET", *url, secretAnswer());
}

std::unique_ptr<cli::Command> newCommand(std::string use, std::string shortHelp) {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = std::move(use);
  cmd->longDesc = longHelp(shortHelp);
  cmd->shortDesc = std::move(shortHelp);
  return cmd;
}

std::unique_ptr<cli::Command> newCreateCmd() {
  auto cmd = newCommand("create", "Creates a new API Key in your organization");
  cmd->args = cli::ExactArgs(0);
  cmd->run = [](cli::Command&, const cli::Args&) -> Status {
    auto key = callCreateAPIKey();
    if (!key) return Fail(key.error());
    return cli::output::PrintAPIKey(*key);
  };
  return cmd;
}

std::unique_ptr<cli::Command> newDeleteCmd() {
  auto cmd = newCommand("delete API_KEY_TOKEN", "Deletes an API Key from your organization");
  cmd->args = cli::ExactArgs(1);
  cmd->run = [](cli::Command&, const cli::Args& args) -> Status {
    if (Status s = callDeleteAPIKey(args[0]); !s) return s;
    platform::log::Infof("API Key '%v' deleted.", args[0]);
    return {};
  };
  return cmd;
}

std::unique_ptr<cli::Command> newInfoCmd() {
  auto cmd = newCommand("info API_KEY_TOKEN", "Retrieves info about an API Key, including secret");
  cmd->args = cli::ExactArgs(1);
  cmd->run = [](cli::Command&, const cli::Args& args) -> Status {
    auto key = callInfoAPIKey(args[0]);
    if (!key) return Fail(key.error());
    return cli::output::PrintAPIKey(*key);
  };
  return cmd;
}

std::unique_ptr<cli::Command> newListCmd() {
  auto cmd = newCommand("list", "Lists the API Keys in your organization");
  cmd->run = [](cli::Command&, const cli::Args&) -> Status {
    auto keys = callListAPIKeys();
    if (!keys) return Fail(keys.error());
    return cli::output::PrintAPIKeysList(*keys);
  };
  return cmd;
}

}  // namespace

std::unique_ptr<cli::Command> NewCommand() {
  auto cmd = newCommand("apikey", "Interacts with the API Keys in your organization");
  cmd->aliases = {"k"};
  cmd->AddCommand(newCreateCmd());
  cmd->AddCommand(newDeleteCmd());
  cmd->AddCommand(newInfoCmd());
  cmd->AddCommand(newListCmd());
  return cmd;
}

}  // namespace norvik::cmd::apikey
