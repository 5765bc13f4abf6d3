// gateway info: one gateway with its apps, metrics, interfaces and more.
#include "cli/halvora/call.h"
#include "cli/output/print.h"
#include "cmd/gateway/commands.h"
#include "marshal/gateway.h"
#include "urls/catalogue.h"

namespace norvik::cmd::gateway {

namespace {

// Builds the serial's URL, then GETs and decodes the answer as one gateway in a single call; a URL
// build failure returns before any request.
Result<marshal::Gateway> callGetGateway(const std::string& serial) {
  auto url = urls::GatewaysSerial.Build(serial);
  if (!url) return Fail(url.error());
  return cli::halvora::callAndDecode<marshal::Gateway>("GET", *url);
}

}  // namespace

std::unique_ptr<cli::Command> newInfoCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "info SERIAL_NUMBER";
  cmd->shortDesc = "Retrieves information about a gateway";
  // Unlike health and configuration, this command has its serial validated by gatewayArg before
  // run.
  cmd->args = gatewayArg();
  cmd->run = [](cli::Command&, const cli::Args& args) -> Status {
    auto gw = callGetGateway(args[0]);
    if (!gw) return Fail(gw.error());
    return cli::output::PrintGateway(*gw);
  };
  return cmd;
}

}  // namespace norvik::cmd::gateway
