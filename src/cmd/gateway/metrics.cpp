// gateway metrics: a day of a gateway's metrics samples.
#include "cli/halvora/call.h"
#include "cli/output/print.h"
#include "cmd/gateway/commands.h"
#include "marshal/gateway.h"
#include "urls/catalogue.h"

namespace norvik::cmd::gateway {

namespace {

// Builds the metrics route for the serial first; if that fails, its error is returned and no
// request is sent. Otherwise the GET answer is decoded as a metrics list.
Result<marshal::GatewayMetricsList> callGatewayMetrics(const std::string& serial) {
  auto url = urls::GatewaysSerialMetrics.Build(serial);
  if (!url) return Fail(url.error());
  return cli::halvora::callAndDecode<marshal::GatewayMetricsList>("GET", *url);
}

}  // namespace

std::unique_ptr<cli::Command> newMetricsCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "metrics SERIAL_NUMBER";
  cmd->shortDesc = "Fetch 24 hours of metrics for a gateway";
  cmd->longDesc = "Fetch 24 hours of metrics for a gateway";
  cmd->hidden = true;
  cmd->args = gatewayArg();
  // A failed call passes its error on unchanged, and nothing is printed unless the decode
  // succeeded.
  cmd->run = [](cli::Command&, const cli::Args& args) -> Status {
    auto metrics = callGatewayMetrics(args[0]);
    if (!metrics) return Fail(metrics.error());
    return cli::output::PrintGatewayMetricsList(*metrics);
  };
  return cmd;
}

}  // namespace norvik::cmd::gateway
