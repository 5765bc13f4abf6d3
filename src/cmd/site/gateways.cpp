// site add-gateway and site remove-gateway: one request that assigns a
// gateway to a site or takes it away.
#include "cli/halvora/call.h"
#include "cmd/site/commands.h"
#include "platform/log.h"
#include "urls/catalogue.h"

namespace norvik::cmd::site {

namespace {

// The serial goes to the service as given, as one path segment; the service
// judges it.
Status addGatewayToSite(const std::string& serial, const std::string& siteName,
                        std::string_view action, bool reassign) {
  // One PUT serves both commands. The action text "add" or "remove" chooses the effect, and
  // reassign is always sent as "true" or "false".
  auto url =
      urls::SitesNameGatewaysSerial
          .WithQueries({{"reassign", reassign ? "true" : "false"}, {"action", std::string(action)}})
          .Build(siteName, serial);
  if (!url) return Fail(url.error());
  auto resp = cli::halvora::call("PUT", *url);
  // The answer's body is not used; only a failed call is reported.
  if (!resp) return Fail(resp.error());
  return {};
}

}  // namespace

std::unique_ptr<cli::Command> newAddGatewayCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "add-gateway NAME --serial SERIAL [--reassign]";
  cmd->aliases = {"add-gw"};
  cmd->shortDesc = "Add a Gateway to a Site";
  cmd->args = cli::ExactArgs(1);
  cmd->StringFlag("serial", 0, "", "The serial of the Gateway to add");
  cmd->BoolFlag("reassign", 0, false,
                "Verify reassigning the Gateway to the new Site (applies when the Gateway is "
                "already assigned to a different site)");
  // A run without --serial is refused, so the request always names a gateway.
  cmd->MarkFlagRequired("serial");
  cmd->run = [](cli::Command& self, const cli::Args& args) -> Status {
    // The serial is read once and used both in the request and in the success message.
    const std::string serial = self.GetString("serial");
    if (Status s = addGatewayToSite(serial, args[0], "add", self.GetBool("reassign")); !s) {
      return s;
    }
    platform::log::Infof("Gateway '%s' added to Site '%s'", serial, args[0]);
    return {};
  };
  return cmd;
}

std::unique_ptr<cli::Command> newRemoveGatewayCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "remove-gateway NAME --serial SERIAL";
  cmd->aliases = {"rm-gw"};
  cmd->shortDesc = "Remove a Gateway from a Site";
  cmd->args = cli::ExactArgs(1);
  cmd->StringFlag("serial", 0, "", "The serial of the Gateway to remove");
  cmd->MarkFlagRequired("serial");
  cmd->run = [](cli::Command& self, const cli::Args& args) -> Status {
    const std::string serial = self.GetString("serial");
    // Removal always sends reassign=false, since this command has no --reassign flag.
    if (Status s = addGatewayToSite(serial, args[0], "remove", false); !s) return s;
    platform::log::Infof("Gateway '%s' removed from Site '%s'", serial, args[0]);
    return {};
  };
  return cmd;
}

}  // namespace norvik::cmd::site
