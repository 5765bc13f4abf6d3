// gateway list: every gateway of the organization, optionally with metrics.
#include "cli/halvora/call.h"
#include "cli/output/print.h"
#include "cmd/gateway/commands.h"
#include "marshal/gateway.h"
#include "urls/catalogue.h"

namespace norvik::cmd::gateway {

namespace {

struct listOptions {
  bool includeMetrics = false;
};

constexpr const char* kListLong =
    R"(Lists the gateways in your organization, one line each: the serial number,
the site, the number of tags and deployed apps, the number of IP addresses
over all interfaces, the users and the gateway's type. With --includeMetrics
a column shows each gateway's latest metrics as well.

Example:

  SERIAL            SITE     TAGS    DEPLOYED APPS  INTERFACES  USERS              TYPE
  C100AB2112-00001  Harbor   2 tags  4 apps         3 IPs       ops@example.com    docker-v1
  C100AB2112-00002           0 tags  0 apps         0 IPs                          pellion
)";

// The gateways come in the service's order; the body is decoded where it
// lies and released before anything is printed.
Result<marshal::GatewaysList> callListGateways(const listOptions& options) {
  auto url = urls::Gateways
                 .WithQueries({{"includeLastMetrics", options.includeMetrics ? "true" : "false"}})
                 .Build();
  if (!url) return Fail(url.error());
  return cli::halvora::callAndDecode<marshal::GatewaysList>("GET", *url);
}

}  // namespace

std::unique_ptr<cli::Command> newListCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "list";
  cmd->shortDesc = "Lists the gateways in your organization";
  cmd->longDesc = kListLong;
  cmd->BoolFlag(
      "includeMetrics", 0, false,
      "Include fetching the gateways' metrics. May impact API response time. (default false)");
  cmd->run = [](cli::Command& self, const cli::Args&) -> Status {
    listOptions options{self.GetBool("includeMetrics")};
    auto list = callListGateways(options);
    if (!list) return Fail(list.error());
    return cli::output::PrintGatewaysList(*list, options.includeMetrics);
  };
  return cmd;
}

}  // namespace norvik::cmd::gateway
