// gateway cloud: moves a gateway that belongs to no site to another cloud.
#include "cli/halvora/call.h"
#include "cmd/gateway/commands.h"
#include "platform/log.h"
#include "urls/catalogue.h"

namespace norvik::cmd::gateway {

namespace {

struct cloudOptions {
  std::string cloud;
};

constexpr const char* kCloudLong =
    "Adjusts cloud selection for non-Site Gateway.\n\n"
    "Updates the cloud through which the gateway connects, then sends the gateway a command to "
    "reprovision itself into that cloud.";

// The value goes to the service as typed; the service decides whether it is
// one it knows.
Status callSetCloud(const std::string& serial, const cloudOptions& options) {
  auto url = urls::GatewaysSerialCloud.WithQueries({{"cloud", options.cloud}}).Build(serial);
  if (!url) return Fail(url.error());
  auto resp = cli::halvora::call("PUT", *url);
  if (!resp) return Fail(resp.error());
  return {};
}

}  // namespace

std::unique_ptr<cli::Command> newCloudCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "cloud SERIAL_NUMBER --cloud CLOUD";
  cmd->shortDesc = "Adjusts cloud selection for non-Site Gateway";
  cmd->longDesc = kCloudLong;
  cmd->args = gatewayArg();
  cmd->StringFlag("cloud", 0, "",
                  "Cloud value. Must be one of \"AWS\", \"Azure\", or \"Unmanaged\" (required)");
  cmd->MarkFlagRequired("cloud");
  cmd->run = [](cli::Command& self, const cli::Args& args) -> Status {
    cloudOptions options{self.GetString("cloud")};
    if (Status s = callSetCloud(args[0], options); !s) return s;
    platform::log::Infof("Gateway sent command to reprovision into cloud %s.", options.cloud);
    return {};
  };
  return cmd;
}

}  // namespace norvik::cmd::gateway
