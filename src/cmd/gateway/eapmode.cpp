// gateway eapmode: switches early-access mode on or off. The request accepts
// only status 200 and stays out of the call log.
#include "cli/halvora/call.h"
#include "cmd/gateway/commands.h"
#include "marshal/gateway_commands.h"
#include "model/channel.h"
#include "platform/log.h"
#include "urls/catalogue.h"

namespace norvik::cmd::gateway {

namespace {

// Both switches are kept so that run can reject neither or both; the channel defaults to
// "candidate" through its flag.
struct eapModeOptions {
  bool enable = false;
  bool disable = false;
  std::string channel;
};

constexpr const char* kEAPModeLong =
    R"(Enables or disables EAP (Early Access Program) Mode on the Gateway.

Switching the mode may reboot the gateway several times over a period of up to
an hour. The gateway must be online.

In EAP mode the system apps track one channel (by default "candidate") and are
updated automatically as new revisions are released to it. On a cellular
connection this is likely to cause several large downloads.

Switch the mode off with --disable.)";

// Enabling needs a channel other than the empty one and stable.
Status checkChannel(const eapModeOptions& options) {
  // Disabling still sends the channel, but the channel is not checked.
  if (!options.enable) return {};
  // GetChannel parses the text; an unknown name fails with its own error before the blank and
  // stable checks.
  auto channel = model::GetChannel(options.channel);
  if (!channel) return Fail(channel.error());
  if (*channel == model::kNoChannel) return Fail("channel may not be blank");
  if (*channel == model::kStable) return Fail("channel may not be \"stable\"");
  return {};
}

Status callEAPMode(const std::string& serial, const marshal::GatewayEAPModeConfig& config) {
  // The body is serialized first, so a serialization error is reported as a preparation error
  // before the URL is built.
  auto body = platform::record::TryToJson(config);
  if (!body) return Failf("error preparing request - %v", body.error());
  auto url = urls::GatewaysSerialEapmode.Build(serial);
  if (!url) return Fail(url.error());
  auto resp = cli::halvora::callDirect(
      "PUT", *url,
      cli::halvora::Options().WithBody(cli::halvora::Body{std::move(*body)}).Accepting({200}));
  if (!resp) return Fail(resp.error());
  return {};
}

}  // namespace

std::unique_ptr<cli::Command> newEAPModeCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "eapmode SERIAL --enable [--channel CHANNEL]";
  cmd->shortDesc = "Enables or disables EAP (Early Access Program) Mode on the Gateway";
  cmd->longDesc = kEAPModeLong;
  cmd->args = gatewayArg();
  cmd->BoolFlag("enable", 0, false, "Enable EAP Mode");
  cmd->BoolFlag("disable", 0, false, "Disable EAP Mode");
  cmd->StringFlag(
      "channel", 0, "candidate",
      "The channel to set the system apps to follow. Must be one of \"edge\", \"beta\", or "
      "\"candidate\"");
  cmd->run = [](cli::Command& self, const cli::Args& args) -> Status {
    eapModeOptions options{self.GetBool("enable"), self.GetBool("disable"),
                           self.GetString("channel")};
    // Equal flags mean neither or both were given; for example, `--enable --disable` fails here
    // before any request.
    if (options.enable == options.disable) return Fail("one of --enable or --disable is required");
    if (Status s = checkChannel(options); !s) return s;
    // Logged before the request, so the line appears even when the call then fails; the channel
    // sentence is added only when enabling.
    platform::log::Infof(
        "%s EAP Mode on Gateway %s.%s", options.enable ? "Enabling" : "Disabling", args[0],
        options.enable
            ? platform::Sprintf(" System apps will track the '%s' channel.", options.channel)
            : std::string());
    // The config carries the channel even when disabling.
    marshal::GatewayEAPModeConfig config{options.enable, options.channel};
    if (Status s = callEAPMode(args[0], config); !s) return s;
    platform::log::Info("EAP Mode command sent to Gateway.");
    return {};
  };
  return cmd;
}

}  // namespace norvik::cmd::gateway
