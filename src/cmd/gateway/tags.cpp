// gateway add-tag and gateway remove-tag: both answer the changed gateway.
#include "cli/halvora/call.h"
#include "cli/output/print.h"
#include "cmd/gateway/commands.h"
#include "marshal/gateway.h"
#include "marshal/gateway_commands.h"
#include "urls/catalogue.h"

namespace norvik::cmd::gateway {

namespace {

// Filled from the two required flags. An empty value given explicitly is not rejected here; it
// goes to the service as it stands.
struct addTagOptions {
  std::string key;
  std::string value;
};

struct removeTagOptions {
  std::string key;
};

// POSTs a JSON tag request holding key and value to the serial's tags route, and decodes the
// answer as the changed gateway. A route build failure stops the call before any request.
Result<marshal::Gateway> callAddTag(const std::string& serial, const addTagOptions& options) {
  auto url = urls::GatewaysSerialTags.Build(serial);
  if (!url) return Fail(url.error());
  auto body = cli::halvora::JSONBody(marshal::GatewayTagRequest{options.key, options.value});
  return cli::halvora::callAndDecode<marshal::Gateway>("POST", *url, body);
}

// The key goes into the URL path as a second route part, not into a body, and the DELETE carries
// no body.
Result<marshal::Gateway> callRemoveTag(const std::string& serial, const removeTagOptions& options) {
  auto url = urls::GatewaysSerialTagsTag.Build(serial, options.key);
  if (!url) return Fail(url.error());
  return cli::halvora::callAndDecode<marshal::Gateway>("DELETE", *url);
}

}  // namespace

std::unique_ptr<cli::Command> newAddTagCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "add-tag SERIAL_NUMBER --key TAG_KEY --value TAG_VALUE";
  cmd->shortDesc = "Tags a gateway with a given value";
  cmd->args = gatewayArg();
  cmd->StringFlag("key", 0, "", "Tag key (required)");
  cmd->StringFlag("value", 0, "", "Tag value (required)");
  cmd->MarkFlagRequired("key");
  cmd->MarkFlagRequired("value");
  // Prints the gateway the service returns, so the output shows its tags after the change rather
  // than echoing the flags.
  cmd->run = [](cli::Command& self, const cli::Args& args) -> Status {
    addTagOptions options{self.GetString("key"), self.GetString("value")};
    auto gw = callAddTag(args[0], options);
    if (!gw) return Fail(gw.error());
    return cli::output::PrintGateway(*gw);
  };
  return cmd;
}

std::unique_ptr<cli::Command> newRemoveTagCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "remove-tag SERIAL_NUMBER --key TAG_KEY";
  cmd->shortDesc = "Removes a tag from a gateway";
  cmd->args = gatewayArg();
  cmd->StringFlag("key", 0, "", "Tag key (required)");
  cmd->MarkFlagRequired("key");
  cmd->run = [](cli::Command& self, const cli::Args& args) -> Status {
    removeTagOptions options{self.GetString("key")};
    // Same flow as add-tag: a failed call returns its error, and only a decoded gateway is
    // printed.
    auto gw = callRemoveTag(args[0], options);
    if (!gw) return Fail(gw.error());
    return cli::output::PrintGateway(*gw);
  };
  return cmd;
}

}  // namespace norvik::cmd::gateway
