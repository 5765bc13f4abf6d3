// provision-token create, get and list: the tokens the service answers,
// shown with the token views.
#include <optional>

#include "cli/halvora/call.h"
#include "cli/output/errors.h"
#include "cli/output/print.h"
#include "cmd/provision/commands.h"
#include "platform/writer.h"
#include "shared/provision/token.h"
#include "urls/catalogue.h"

namespace norvik::cmd::provision {

namespace {

using shared::provision::TokenMarshal;
using shared::provision::TokenMarshalList;

// Filled from the scope and serial flags; the serial stays empty unless it is given.
struct createOptions {
  std::string scope;
  std::string gwSerial;
};

// The answer decoded as a token. The decoding error names the record and
// the key, never a value, so no token text reaches the message.
Result<TokenMarshal> decodeToken(const platform::http::Response& resp) {
  auto token = cli::halvora::DecodeBody<TokenMarshal>(resp);
  if (!token) return Failf("error unmarshaling JSON: %s", token.error());
  return token;
}

// Scope and serial go to the service unchanged, both always in the query:
// the service decides what they may be.
Result<TokenMarshal> callCreateProvisionToken(const createOptions& options) {
  // Example: scope organization with no serial still puts serial into the query, with an empty
  // value.
  auto url =
      urls::Provision.WithQueries({{"scope", options.scope}, {"serial", options.gwSerial}}).Build();
  if (!url) return Failf("error getting URL: %s", url.error());
  // The status is not checked here. Any answer the call reports as success is decoded, and a body
  // that is not a token fails in decodeToken.
  auto resp = cli::halvora::call("POST", *url);
  if (!resp) return Failf("error getting provisioning token: %s", resp.error());
  return decodeToken(*resp);
}

Result<TokenMarshal> callGetProvisionToken(const std::string& tokenID) {
  // The token id becomes a path part of the route, and the GET answer goes through the same
  // decoding as create.
  auto url = urls::ProvisionTokenID.Build(tokenID);
  if (!url) return Failf("error getting URL: %s", url.error());
  auto resp = cli::halvora::call("GET", *url);
  if (!resp) return Failf("error getting provisioning token: %s", resp.error());
  return decodeToken(*resp);
}

// The service answers 204 when the organization has no tokens: that is no
// list, and nothing for the view to show.
Result<std::optional<TokenMarshalList>> callListProvisionTokens() {
  auto url = urls::Provision.Build();
  if (!url) return Failf("error getting URL: %s", url.error());
  auto resp = cli::halvora::call("GET", *url);
  if (!resp) return Failf("error getting provisioning tokens: %s", resp.error());
  // An empty optional means success with no list, and the command then prints its own message.
  if (resp->status == 204) return std::optional<TokenMarshalList>();
  // Any status other than 200 and 204 fails with that status and the body. The body is passed
  // through EscapeControlCharacters before it goes into the message.
  if (resp->status != 200) {
    return Failf("error getting provisioning tokens [%d]: %s", resp->status,
                 cli::output::EscapeControlCharacters(resp->body));
  }
  // Only a 200 body is decoded, and decode errors carry the same prefix as those for single
  // tokens.
  auto list = cli::halvora::DecodeBody<TokenMarshalList>(*resp);
  if (!list) return Failf("error unmarshaling JSON: %s", list.error());
  return std::optional<TokenMarshalList>(std::move(*list));
}

}  // namespace

std::unique_ptr<cli::Command> newCreateCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "create --scope <organization|gateway> [--serial SERIAL]";
  cmd->shortDesc = "create provisioning token for docker gateway";
  cmd->args = cli::ExactArgs(0);
  cmd->StringFlag("scope", 0, "",
                  "Scope of the provision token. Either 'organization' or 'serial'");
  cmd->StringFlag("serial", 0, "", "Serial number of the gateway when scope is 'gateway'");
  cmd->MarkFlagRequired("scope");
  cmd->run = [](cli::Command& self, const cli::Args&) -> Status {
    createOptions options{self.GetString("scope"), self.GetString("serial")};
    auto token = callCreateProvisionToken(options);
    // The error is wrapped once more, e.g. "error encountered when trying to create provisioning
    // token: error unmarshaling JSON: ...".
    if (!token) {
      return Failf("error encountered when trying to create provisioning token: %s", token.error());
    }
    return cli::output::PrintProvisioningToken(*token);
  };
  return cmd;
}

std::unique_ptr<cli::Command> newGetCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "get [--tokenId TOKEN_ID]";
  cmd->shortDesc = "get single provisioning token";
  cmd->args = cli::ExactArgs(0);
  cmd->StringFlag("tokenId", 't', "", "Provision Token ID (required)");
  cmd->MarkFlagRequired("tokenId");
  cmd->run = [](cli::Command& self, const cli::Args&) -> Status {
    // Kept in a local so that the error message can name the id that was asked for.
    const std::string tokenID = self.GetString("tokenId");
    auto token = callGetProvisionToken(tokenID);
    if (!token) {
      return Failf("error encountered when trying to get provisioning token [%s]: %s", tokenID,
                   token.error());
    }
    return cli::output::PrintProvisioningToken(*token);
  };
  return cmd;
}

std::unique_ptr<cli::Command> newListCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "list";
  cmd->shortDesc = "list all provision tokens in org";
  cmd->args = cli::ExactArgs(0);
  cmd->run = [](cli::Command&, const cli::Args&) -> Status {
    auto list = callListProvisionTokens();
    if (!list) {
      return Failf("error encountered when trying to get provisioning tokens in org: %s",
                   list.error());
    }
    // The 204 case, an empty optional, writes a fixed line instead of an empty view. **list
    // unwraps first the Result and then the optional.
    if (!*list) return platform::StandardOutput().Write("No provision tokens found\n");
    return cli::output::PrintProvisioningTokens(**list);
  };
  return cmd;
}

}  // namespace norvik::cmd::provision
