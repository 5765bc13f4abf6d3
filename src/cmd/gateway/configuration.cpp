// gateway configuration: the configurations a gateway reported it runs.
#include <vector>

#include "cli/halvora/call.h"
#include "cli/output/print.h"
#include "cmd/gateway/commands.h"
#include "marshal/configuration_state.h"
#include "urls/catalogue.h"

namespace norvik::cmd::gateway {

namespace {

constexpr const char* kConfigurationLong =
    R"(Fetches the configurations that a gateway currently runs, as it last reported
them: the type, the state, any errors applying it, the settings, when it was
last updated and its meta information.

Current configurations are only read off the gateway and stored for gateways
whose organization and gateway both have the configuration-states feature
enabled. An empty answer therefore does not mean that the gateway is
unconfigured.)";

// Builds the serial's URL, then GETs and decodes the body as a list of configuration states in one
// call; a URL build failure returns before any request is sent.
Result<std::vector<marshal::ConfigurationState>> callGatewayConfiguration(
    const std::string& serial) {
  auto url = urls::GatewaysSerialConfiguration.Build(serial);
  if (!url) return Fail(url.error());
  return cli::halvora::callAndDecode<std::vector<marshal::ConfigurationState>>("GET", *url);
}

}  // namespace

std::unique_ptr<cli::Command> newConfigurationCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "configuration SERIAL_NUMBER";
  cmd->shortDesc = "Fetches the gateway's current configurations";
  cmd->longDesc = kConfigurationLong;
  // Only the argument count is checked here, not the serial itself as gatewayArg would; the serial
  // goes into the URL as typed.
  cmd->args = cli::ExactArgs(1);
  cmd->run = [](cli::Command&, const cli::Args& args) -> Status {
    auto configs = callGatewayConfiguration(args[0]);
    if (!configs) return Fail(configs.error());
    // The printer's status becomes the command's result.
    return cli::output::PrintGatewayConfigurationsList(*configs);
  };
  return cmd;
}

}  // namespace norvik::cmd::gateway
