// gateway list: every gateway of the organization, optionally with metrics.
#include "cli/halvora/call.h"
#include "cli/output/gateways_listing.h"
#include "cmd/gateway/commands.h"
#include "marshal/gateway.h"
#include "platform/record_each.h"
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

// The service's answer as it is read: each gateway goes to the listing as
// soon as it has been decoded, and is not kept.
struct gatewaysAnswer {
  platform::record::Each<marshal::Gateway> Gateways;

  static constexpr std::string_view kFmtPackage = marshal::GatewaysList::kFmtPackage;
  static constexpr std::string_view kFmtName = marshal::GatewaysList::kFmtName;
  static constexpr auto kFields = std::tuple{platform::record::F(
      std::get<0>(marshal::GatewaysList::kFields).name,
      std::get<0>(marshal::GatewaysList::kFields).key, &gatewaysAnswer::Gateways)};
};

// The gateways come in the service's order; the body is released before
// anything is printed.
Status readGateways(const listOptions& options, cli::output::GatewaysListing& listing) {
  auto url = urls::Gateways
                 .WithQueries({{"includeLastMetrics", options.includeMetrics ? "true" : "false"}})
                 .Build();
  if (!url) return Fail(url.error());
  auto resp = cli::halvora::call("GET", *url);
  if (!resp) return Fail(resp.error());
  gatewaysAnswer answer;
  answer.Gateways.each = [&listing](marshal::Gateway& gateway) { listing.Add(gateway); };
  return cli::halvora::DecodeAnswerInto(*resp, answer);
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
    cli::output::GatewaysListing listing(options.includeMetrics);
    if (auto read = readGateways(options, listing); !read) return Fail(read.error());
    return listing.Finish();
  };
  return cmd;
}

}  // namespace norvik::cmd::gateway
