// site info and site list: one site, or every site of the organization.
#include "cli/halvora/call.h"
#include "cli/output/print.h"
#include "cmd/site/commands.h"
#include "model/site.h"
#include "urls/catalogue.h"

namespace norvik::cmd::site {

namespace {

// Decodes a response already received into a site, separately from the call made in getSite.
Result<model::SiteMarshal> unmarshalSite(const platform::http::Response& response) {
  return cli::halvora::DecodeAnswer<model::SiteMarshal>(response);
}

// Each file keeps its own getSite in an anonymous namespace; update.cpp has one of the same name.
Result<model::SiteMarshal> getSite(const std::string& name) {
  auto url = urls::SitesName.Build(name);
  if (!url) return Fail(url.error());
  auto resp = cli::halvora::call("GET", *url);
  if (!resp) return Fail(resp.error());
  return unmarshalSite(*resp);
}

// The sites come in the service's order and are shown in it.
Result<model::SitesList> listSites(bool withConfigurations) {
  urls::Route route = urls::Sites;
  // The configs query is sent only when --configs is set. Otherwise the request carries no query.
  if (withConfigurations) route = route.WithQueries({{"configs", "true"}});
  auto url = route.Build();
  if (!url) return Fail(url.error());
  return cli::halvora::callAndDecode<model::SitesList>("GET", *url);
}

}  // namespace

std::unique_ptr<cli::Command> newInfoCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "info NAME";
  cmd->shortDesc = "Fetch information about a single Site";
  cmd->args = cli::ExactArgs(1);
  cmd->run = [](cli::Command&, const cli::Args& args) -> Status {
    auto site = getSite(args[0]);
    if (!site) return Fail(site.error());
    return cli::output::PrintSite(*site);
  };
  return cmd;
}

std::unique_ptr<cli::Command> newListCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "list [--configs]";
  cmd->shortDesc = "Lists the Sites in your organization";
  cmd->BoolFlag("configs", 0, false,
                "False by default. Includes the current and scheduled configurations for each site "
                "in the response.");
  cmd->run = [](cli::Command& self, const cli::Args&) -> Status {
    // The single flag decides the only option of the request; positional arguments are not read.
    auto sites = listSites(self.GetBool("configs"));
    if (!sites) return Fail(sites.error());
    return cli::output::PrintSitesList(*sites);
  };
  return cmd;
}

}  // namespace norvik::cmd::site
