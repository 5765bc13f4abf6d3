// site health: the health status of one site.
#include "model/health.h"

#include "cli/halvora/call.h"
#include "cli/output/print.h"
#include "cmd/site/commands.h"
#include "platform/format.h"
#include "platform/writer.h"
#include "urls/catalogue.h"

namespace norvik::cmd::site {

namespace {

// A URL that cannot be built is shown on standard output as well as
// returned; a body that does not decode is reported with the decoding error
// itself.
Result<model::SiteHealth> callSiteHealth(const std::string& name) {
  auto url = urls::SitesNameHealth.Build(name);
  if (!url) {
    (void)platform::StandardOutput().Write(
        platform::Sprintf("error building url: %v \n", url.error()));
    return Fail(url.error());
  }
  auto resp = cli::halvora::call("GET", *url);
  if (!resp) return Fail(resp.error());
  return cli::halvora::DecodeBody<model::SiteHealth>(*resp);
}

}  // namespace

std::unique_ptr<cli::Command> newHealthCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "health SITE";
  cmd->shortDesc = "Fetches health status for a site";
  cmd->args = cli::ExactArgs(1);
  cmd->run = [](cli::Command&, const cli::Args& args) -> Status {
    auto health = callSiteHealth(args[0]);
    if (!health) return Fail(health.error());
    return cli::output::PrintSiteHealth(*health);
  };
  return cmd;
}

}  // namespace norvik::cmd::site
