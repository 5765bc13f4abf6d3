// gateway reboot and gateway network-reset: commands that act at once,
// inside the maintenance window or, with the override, regardless of it.
#include "cli/halvora/call.h"
#include "cmd/gateway/commands.h"
#include "platform/log.h"
#include "urls/catalogue.h"

namespace norvik::cmd::gateway {

namespace {

// Carries the flag's value into callGatewayCommand, which both reboot and network-reset share.
struct overrideOptions {
  bool overrideMaintenanceWindow = false;
};

// Both commands register the flag under this one name and read it back with the same constant, so
// the registration and GetBool always agree.
constexpr const char* kOverrideFlag = "override-maintenance-window";
constexpr const char* kOverrideHelp =
    "Override the Maintenance Window (apply these changes regardless of the window being open or "
    "closed)";

// The query is sent only with the override.
Status callGatewayCommand(const urls::Route& route, const std::string& serial,
                          const overrideOptions& options) {
  // Works on a copy, so the shared route passed in is never changed. With the override, the copy
  // becomes the route plus overrideMaintenanceWindow=true.
  urls::Route target = route;
  if (options.overrideMaintenanceWindow) {
    target = route.WithQueries({{"overrideMaintenanceWindow", "true"}});
  }
  auto url = target.Build(serial);
  if (!url) return Fail(url.error());
  // Neither the answer's body nor its status is inspected: any response the call reports as
  // success counts as sent.
  auto resp = cli::halvora::call("POST", *url);
  if (!resp) return Fail(resp.error());
  return {};
}

}  // namespace

std::unique_ptr<cli::Command> newRebootCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "reboot SERIAL";
  cmd->shortDesc = "Instructs a gateway to reboot immediately";
  cmd->args = gatewayArg();
  cmd->BoolFlag(kOverrideFlag, 0, false, kOverrideHelp);
  cmd->run = [](cli::Command& self, const cli::Args& args) -> Status {
    // Read inside run, after the flags are parsed, so it holds the user's choice or the default
    // false.
    overrideOptions options{self.GetBool(kOverrideFlag)};
    // On failure the status is returned as it is, and no log line is written.
    if (Status s = callGatewayCommand(urls::GatewaysSerialReboot, args[0], options); !s) return s;
    platform::log::Info("Reboot sent to gateway.");
    return {};
  };
  return cmd;
}

std::unique_ptr<cli::Command> newNetworkResetCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "network-reset SERIAL";
  cmd->shortDesc = "Instructs a gateway to immediately reset its network configuration";
  cmd->longDesc =
      "Instructs a gateway to immediately reset its network configuration.\n\n"
      "The default network configuration uses DHCP on the eth0 interface.";
  cmd->args = gatewayArg();
  cmd->BoolFlag(kOverrideFlag, 0, false, kOverrideHelp);
  cmd->run = [](cli::Command& self, const cli::Args& args) -> Status {
    overrideOptions options{self.GetBool(kOverrideFlag)};
    if (Status s = callGatewayCommand(urls::GatewaysSerialNetworkReset, args[0], options); !s) {
      return s;
    }
    platform::log::Info("Network-reset sent to gateway.");
    return {};
  };
  return cmd;
}

}  // namespace norvik::cmd::gateway
