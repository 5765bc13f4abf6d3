// gateway health: the health status of one gateway.
#include "model/health.h"

#include "cli/halvora/call.h"
#include "cli/output/print.h"
#include "cmd/gateway/commands.h"
#include "urls/catalogue.h"

namespace norvik::cmd::gateway {

namespace {

// The argument goes to the service as given (each text is one path segment);
// a body that does not decode is reported with the decoding error itself.
Result<model::GatewayHealth> callGatewayHealth(const std::string& serial) {
  auto url = urls::GatewaysSerialHealth.Build(serial);
  if (!url) return Fail(url.error());
  auto resp = cli::halvora::call("GET", *url);
  if (!resp) return Fail(resp.error());
  return cli::halvora::DecodeBody<model::GatewayHealth>(*resp);
}

}  // namespace

std::unique_ptr<cli::Command> newHealthCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "health SERIAL";
  cmd->shortDesc = "Fetches health status for gateway";
  cmd->args = cli::ExactArgs(1);
  cmd->run = [](cli::Command&, const cli::Args& args) -> Status {
    auto health = callGatewayHealth(args[0]);
    if (!health) return Fail(health.error());
    return cli::output::PrintGatewayHealth(false, *health);
  };
  return cmd;
}

}  // namespace norvik::cmd::gateway
