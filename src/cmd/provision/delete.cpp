// provision-token delete: one token by its id, or every token of the
// organization, after the user confirms.
#include "cli/halvora/call.h"
#include "cli/prompt/prompt.h"
#include "cmd/provision/commands.h"
#include "platform/writer.h"
#include "urls/catalogue.h"

namespace norvik::cmd::provision {

namespace {

// Both fields come from flags. runDelete rejects the case where neither is set and the case where
// both are set.
struct deleteOptions {
  std::string tokenID;
  bool all = false;
};

// Only 204 says the tokens are gone; any other success status leaves that
// open, and is reported rather than taken for a deletion.
Status callDeleteAllProvisionTokens() {
  auto url = urls::Provision.Build();
  if (!url) return Failf("error getting URL: %s", url.error());
  auto resp = cli::halvora::call("DELETE", *url);
  if (!resp) return Failf("error deleting provisioning tokens: %s", resp.error());
  if (resp->status != 204) return Failf("received unexpected response code %d", resp->status);
  // The success line is written only after the 204 check. If writing it fails, that failure
  // becomes the command's status.
  return platform::StandardOutput().Write("Provisioning Token(s) successfully deleted\n");
}

Status callDeleteProvisionToken(const std::string& tokenID) {
  auto url = urls::ProvisionTokenID.Build(tokenID);
  if (!url) return Failf("error getting URL: %s", url.error());
  auto resp = cli::halvora::call("DELETE", *url);
  if (!resp) return Failf("error deleting provisioning token: %s", resp.error());
  if (resp->status != 204) return Failf("received unexpected response code %d", resp->status);
  return platform::StandardOutput().Write("Provisioning Token successfully deleted\n");
}

Status runDelete(const deleteOptions& options) {
  // The neither-set case fails before the prompt, so the user is never asked to confirm an empty
  // request.
  if (!options.all && options.tokenID.empty()) return Fail("specify either --all or --tokenId");
  // A prompt error fails the command. A "no" answer returns success with nothing deleted.
  auto sure = cli::prompt::YesNo("Are you sure you want to delete the provision token(s)?", false);
  if (!sure) return Fail(sure.error());
  if (!*sure) return {};
  // This check comes after the prompt, so with --all and --tokenId together the user confirms
  // first and then gets this error, with nothing deleted.
  if (options.all && !options.tokenID.empty()) {
    return Fail("specify either --all or --tokenId, but not both");
  }
  // Example: --all sends DELETE to the whole provision route, while --tokenId abc sends DELETE to
  // the token route built from abc.
  Status deleted =
      options.all ? callDeleteAllProvisionTokens() : callDeleteProvisionToken(options.tokenID);
  // The inner message is wrapped once more, e.g. "error deleting provision token(s): received
  // unexpected response code 500".
  if (!deleted) return Failf("error deleting provision token(s): %s", deleted.error());
  return {};
}

}  // namespace

std::unique_ptr<cli::Command> newDeleteCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "delete [--tokenId TOKEN_ID | --all]";
  cmd->shortDesc = "delete one or all provision tokens for org";
  cmd->args = cli::ExactArgs(0);
  cmd->StringFlag("tokenId", 't', "", "ID of provision token to delete");
  cmd->BoolFlag("all", 'a', false, "delete all provision tokens in organization");
  cmd->run = [](cli::Command& self, const cli::Args&) -> Status {
    return runDelete(deleteOptions{self.GetString("tokenId"), self.GetBool("all")});
  };
  return cmd;
}

}  // namespace norvik::cmd::provision
