// `site configuration`: configuration documents addressed to whole sites,
// which the service applies to every gateway of the site at its next
// maintenance window.
#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <string>

#include "cli/commands/configuration/examples.h"
#include "cli/commands/configuration/file_body.h"
#include "cli/halvora/call.h"
#include "cli/output/print.h"
#include "cmd/site/commands.h"
#include "marshal/configuration_state.h"
#include "platform/format.h"
#include "platform/log.h"
#include "urls/catalogue.h"

namespace norvik::cmd::site::configuration {

namespace files = cli::commands::configuration;
using platform::Sprintf;

namespace {

// These lists are only help text; the type itself is not checked on this side. The copy list has
// one more type, MANAGED_REFRESH, than the list used by `list`.
constexpr std::string_view kListTypes = "APP_SET, TIME, NETWORK, and EAP_MODE";
constexpr std::string_view kCopyTypes = "APP_SET, MANAGED_REFRESH, TIME, NETWORK, and EAP_MODE";
// The single %s takes one of the two lists above, at the `list` and `copy` flag definitions.
constexpr std::string_view kTypeHelp = "The type of configuration. Valid values are %s.\n";
constexpr std::string_view kOverrideHelp =
    "Override the Maintenance Window (apply these changes regardless of the window being open or "
    "closed)";

// Filled from the `list` command's flags. Setting both `current` and `scheduled` is rejected
// before any request is made.
struct listOptions {
  std::string type;
  bool current = false;
  bool scheduled = false;
};

struct copyOptions {
  std::string copyFrom;
  std::string type;
  bool overrideWindow = false;
};

// Both kind queries are always sent as "true" or "false". `type` is sent only when it is
// non-empty, so an empty type means every type. For example, `--current` with no type gives
// current=true and scheduled=false, with no type query.
Result<marshal::SiteConfigurationsList> callListConfigurations(const std::string& site,
                                                               const listOptions& options) {
  std::map<std::string, std::string> queries = {
      {"current", options.current ? "true" : "false"},
      {"scheduled", options.scheduled ? "true" : "false"},
  };
  if (!options.type.empty()) queries["type"] = options.type;
  auto url = urls::SitesNameConfigurations.WithQueries(queries).Build(site);
  if (!url) return Fail(url.error());
  return cli::halvora::callAndDecode<marshal::SiteConfigurationsList>("GET", *url);
}

// Returns true only when stat fails with ENOENT. Other stat failures return false, so they surface
// later as the error from FileBody::Open.
bool fileMissing(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
}

// The file goes out as it is, read while the request is sent; the answer's
// body says nothing the command needs.
Status callCreateSiteConfiguration(const std::string& site, const std::string& filename,
                                   bool overrideWindow) {
  // This check runs before the file is opened, so a missing file gets a message that names it.
  if (fileMissing(filename)) {
    return Failf("no file exists with the provided filename %s", filename);
  }
  auto body = files::FileBody::Open(filename);
  if (!body) return Fail(body.error());
  urls::Route route = urls::SitesNameConfigurations;
  // The override query is added only when it is true. `copy`, by contrast, always sends it as
  // "true" or "false".
  if (overrideWindow) route = route.WithQueries({{"overrideMaintenanceWindow", "true"}});
  auto url = route.Build(site);
  if (!url) return Fail(url.error());
  auto resp = cli::halvora::call("POST", *url, cli::halvora::Options().WithStream(body->Stream()));
  if (!resp) return Fail(resp.error());
  return {};
}

// Empty texts go out as empty queries: the service judges them.
Result<marshal::SiteConfiguration> callCopyConfiguration(const std::string& site,
                                                         const copyOptions& options) {
  // All three queries are always present, even when copyFrom or type is empty.
  auto url =
      urls::SitesNameConfigurations
          .WithQueries({{"copyFrom", options.copyFrom},
                        {"type", options.type},
                        {"overrideMaintenanceWindow", options.overrideWindow ? "true" : "false"}})
          .Build(site);
  if (!url) return Fail(url.error());
  return cli::halvora::callAndDecode<marshal::SiteConfiguration>("PUT", *url);
}

// These builders sit in an anonymous namespace inside site::configuration, so their names do not
// clash with site's own newListCmd and newCreateCmd.
std::unique_ptr<cli::Command> newListCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "list SITENAME [--current] [--scheduled] [--type TYPE]";
  cmd->shortDesc = "List the configurations for a site";
  cmd->longDesc =
      "Lists the configurations of a site and, for the current ones, how far the site's gateways "
      "have applied them.\n\n"
      "By default both kinds are returned: the configurations currently applicable to the "
      "site's gateways, and those scheduled to be applied in the site's next maintenance window. "
      "Without --type every type is returned. --current or --scheduled limits the result to one "
      "kind.";
  cmd->example = Sprintf("Valid configuration types are: %s", kListTypes);
  cmd->args = cli::ExactArgs(1);
  cmd->StringFlag("type", 0, "", Sprintf(kTypeHelp, kListTypes));
  cmd->BoolFlag("current", 0, false,
                "False by default. Limit request to configurations currently applicable to "
                "gateways in the site.");
  cmd->BoolFlag("scheduled", 0, false,
                "False by default. Limit request to configurations that will be applied to "
                "gateways in the site in the next maintenance window.");
  cmd->run = [](cli::Command& self, const cli::Args& args) -> Status {
    listOptions options{self.GetString("type"), self.GetBool("current"), self.GetBool("scheduled")};
    // Both flags together would ask for neither kind of configuration alone. The request is
    // refused here, and no call is made.
    if (options.current && options.scheduled) {
      return Fail(
          "Request either current or scheduled configurations.  Omit both flags to retrieve both "
          "scheduled and current configurations.");
    }
    auto configs = callListConfigurations(args[0], options);
    if (!configs) return Fail(configs.error());
    return cli::output::PrintSiteConfigurationsList(*configs);
  };
  return cmd;
}

std::unique_ptr<cli::Command> newCreateCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "create SITENAME --filename FILENAME";
  cmd->shortDesc = "Create an app set, time, network, or EAP mode configuration for a site.";
  cmd->longDesc =
      "Creates a configuration to be applied to all gateways in a site at the next applicable "
      "maintenance window.";
  // Puts the four example documents into the help, tab-indented and separated by blank lines.
  cmd->example = Sprintf("\n\n\t%s\n\n\t%s\n\n\t%s\n\n\t%s\n\n", files::AppSetExample(),
                         files::TimeExample(), files::NetworkExample(), files::EAPModeExample());
  cmd->args = cli::ExactArgs(1);
  cmd->StringFlag("filename", 0, "", "Filename containing configuration JSON (required)");
  cmd->BoolFlag("override-maintenance-window", 0, false, std::string(kOverrideHelp));
  cmd->MarkFlagRequired("filename");
  // The success message is logged only after the POST has succeeded. A failure returns its status
  // unchanged.
  cmd->run = [](cli::Command& self, const cli::Args& args) -> Status {
    if (Status s = callCreateSiteConfiguration(args[0], self.GetString("filename"),
                                               self.GetBool("override-maintenance-window"));
        !s) {
      return s;
    }
    platform::log::Infof("Successfully created a configuration for site %s", args[0]);
    return {};
  };
  return cmd;
}

std::unique_ptr<cli::Command> newCopyCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "copy SITENAME --copyFrom SITENAME --type TYPE";
  cmd->shortDesc =
      "Copy the most recent configuration of the specified type from the specified site to this "
      "site.";
  cmd->longDesc =
      "Copies the most recent configuration of a type from another site to this site. The most "
      "recent configuration is the scheduled one (to be applied in the other site's next "
      "maintenance window) when there is one, and the current one otherwise.\n\n"
      "--copyFrom names the site to copy from, --type the type of configuration.";
  cmd->example = Sprintf("Valid configuration types are: %s", kCopyTypes);
  cmd->args = cli::ExactArgs(1);
  cmd->StringFlag("type", 0, "", Sprintf(kTypeHelp, kCopyTypes));
  cmd->StringFlag("copyFrom", 0, "", "The name of the site to copy the configuration from,");
  cmd->BoolFlag("override-maintenance-window", 0, false, std::string(kOverrideHelp));
  // No flag is required here. Missing --copyFrom or --type values go out as empty queries.
  cmd->run = [](cli::Command& self, const cli::Args& args) -> Status {
    copyOptions options{self.GetString("copyFrom"), self.GetString("type"),
                        self.GetBool("override-maintenance-window")};
    auto copied = callCopyConfiguration(args[0], options);
    if (!copied) return Fail(copied.error());
    // The single copied configuration is wrapped in a list so that `list` and `copy` share one
    // printer.
    marshal::SiteConfigurationsList list;
    list.Configs.push_back(std::move(*copied));
    return cli::output::PrintSiteConfigurationsList(list);
  };
  return cmd;
}

}  // namespace

// The `configuration` group, also reachable as `config`, holding list, create and copy.
std::unique_ptr<cli::Command> NewCommand() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "configuration";
  cmd->aliases = {"config"};
  cmd->shortDesc = "Interact with Configurations for a Site";
  cmd->AddCommand(newListCmd());
  cmd->AddCommand(newCreateCmd());
  cmd->AddCommand(newCopyCmd());
  return cmd;
}

}  // namespace norvik::cmd::site::configuration
