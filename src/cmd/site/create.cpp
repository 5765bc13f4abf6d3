// site create: a new site with its maintenance window, from flags or from a
// dialogue.
#include "cli/halvora/call.h"
#include "cli/output/print.h"
#include "cli/prompt/prompt.h"
#include "cmd/site/commands.h"
#include "cmd/site/window.h"
#include "model/constants/cloud.h"
#include "model/site.h"
#include "urls/catalogue.h"

namespace norvik::cmd::site {

namespace {

// The help text ends with the maintenance-window help from window.h, the same text that `update`
// uses.
std::string createLongHelp() {
  return R"(Creates a Site in your organization, with its Maintenance Window.

The Site's name must have fewer than 32 characters and no special characters.
A description and a location name are optional. The time zone, given with
--timezone-location or answered when asked, may be "UTC" or any
IANA-recognized location name such as "America/Los_Angeles".

)" + maintenanceWindowHelp();
}

// POSTs the site to Sites and decodes the answer as the created site. The copyFrom query is added
// only when a source site is named.
Result<model::SiteMarshal> createSite(const std::string& copyFrom, const model::SiteMarshal& site) {
  urls::Route route = urls::Sites;
  if (!copyFrom.empty()) route = route.WithQueries({{"copyFrom", copyFrom}});
  auto url = route.Build();
  if (!url) return Fail(url.error());
  // The record holds values of any shape (variables, settings), whose
  // encoding can fail.
  auto body = platform::record::TryToJson(site);
  // An encoding failure is returned before any request is sent.
  if (!body) return Fail(body.error());
  return cli::halvora::callAndDecode<model::SiteMarshal>("POST", *url,
                                                         cli::halvora::Body{std::move(*body)});
}

// What the dialogue asks: the time zone (unless a flag gave it), location,
// description, where the window comes from, and the gateway behaviour.
Status promptSite(model::SiteMarshal& site, std::string& copyFrom, bool zoneGiven) {
  // When --timezone-location was given, the dialogue does not ask for the zone again.
  if (!zoneGiven) {
    auto zone = cli::prompt::Location("Site Timezone Name");
    if (!zone) return Fail(zone.error());
    site.TimezoneLocation = zone->Name();
  }
  auto location = cli::prompt::String("Site Location (optional)");
  if (!location) return Fail(location.error());
  site.Location = std::move(*location);
  auto description = cli::prompt::String("Site Description (optional)");
  if (!description) return Fail(description.error());
  site.Description = std::move(*description);

  auto copy =
      cli::prompt::YesNo("Copy Maintenance Window from existing Site? (default: no)", false);
  if (!copy) return Fail(copy.error());
  if (*copy) {
    auto source = cli::prompt::String("Name of Site to copy Maintenance Window from");
    if (!source) return Fail(source.error());
    // An empty source name is refused here instead of being sent.
    if (source->empty()) {
      return Fail(
          "to copy the Maintenance Window from another site, you must specify that Site's name");
    }
    // Replaces any --copyFrom value given on the command line.
    copyFrom = std::move(*source);
  } else {
    auto window = promptMaintenanceWindow();
    if (!window) return Fail(window.error());
    // Replaces the window that was built from the flags.
    site.MaintenanceWindow = std::move(*window);
  }

  auto catchUp = cli::prompt::YesNo(
      "If a Gateway in this Site is offline during the Site's Maintenance Window, and the Gateway "
      "comes back online after the Window, should the Gateway receive the configurations it "
      "missed?",
      false);
  if (!catchUp) return Fail(catchUp.error());
  site.GatewayBehavior = model::SiteGatewayBehavior{*catchUp};
  return {};
}

// The order matters. Defaults and flags are set first, then the dialogue, which may overwrite the
// copy source, window, location, description and behaviour. The cloud is set last, and then the
// request is sent.
Status runCreate(cli::Command& self, const std::string& name) {
  model::SiteMarshal site;
  site.Name = name;
  // The behaviour starts as false, so with --no-prompt the site is sent with catch-up turned off.
  site.GatewayBehavior = model::SiteGatewayBehavior{false};

  // The check is whether the flag was set, not its value. This decides whether the dialogue asks
  // for the zone.
  const bool zoneGiven = self.Changed("timezone-location");
  if (zoneGiven) {
    auto zone = cli::prompt::ParseLocation(self.GetString("timezone-location"));
    if (!zone) return Fail(zone.error());
    site.TimezoneLocation = zone->Name();
  }

  std::string copyFrom = self.GetString("copyFrom");
  // A copied window is the other site's; the request then carries an empty
  // one.
  site.MaintenanceWindow =
      copyFrom.empty() ? windowFromCreateFlags(self) : model::MaintenanceWindow{};

  // With --no-prompt, only the flags and the defaults above are sent.
  if (!self.GetBool("no-prompt")) {
    if (Status s = promptSite(site, copyFrom, zoneGiven); !s) return s;
  }

  // Sets fresh cloud settings holding only the cloud flag, whose default is kCloudUnmanaged.
  site.CloudSettings.emplace().Cloud = self.GetString("cloud");
  auto created = createSite(copyFrom, site);
  if (!created) return Fail(created.error());
  return cli::output::PrintSite(*created);
}

}  // namespace

std::unique_ptr<cli::Command> newCreateCmd() {
  auto cmd = std::make_unique<cli::Command>();
  cmd->use = "create NAME [--no-prompt] [flags]";
  cmd->aliases = {"add"};
  cmd->shortDesc = "Create a new Site with Maintenance Window";
  cmd->longDesc = createLongHelp();
  cmd->args = cli::ExactArgs(1);
  cmd->BoolFlag("no-prompt", 0, false, std::string(kNoPromptHelp));
  cmd->StringFlag("timezone-location", 0, "", "The timezone location of the Site");
  cmd->StringFlag("cloud", 0, std::string(model::constants::kCloudUnmanaged),
                  "The cloud into which");
  cmd->StringFlag("copyFrom", 0, "", "Other Site to copy Maintenance Window from");
  cmd->Int64Flag("duration", 0, model::kMinWindowMinutes,
                 "site maintenance window duration (minutes. Default 480)");
  cmd->StringFlag(
      "cadence", 0, std::string(model::kCadenceOngoing),
      "Cadence of the Maintenance Window (quarterly, monthly, weekly, ongoing. Default ongoing)");
  addCadenceFieldFlags(*cmd);
  cmd->run = [](cli::Command& self, const cli::Args& args) -> Status {
    return runCreate(self, args[0]);
  };
  return cmd;
}

}  // namespace norvik::cmd::site
