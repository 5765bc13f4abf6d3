// Text views of sites, site lists, site updates, maintenance windows, site
// configurations and site health.
#include "cli/output/views_site.h"

#include "cli/output/output.h"
#include "cli/output/printer.h"
#include "cli/output/views_gateway.h"
#include "platform/format.h"
#include "platform/record.h"
#include "platform/table.h"

namespace norvik::cli::output {

using platform::Sprintf;

namespace {

// What a site list shows where the service reported nothing.
constexpr std::string_view kNotReported = "n/r";
// What an update shows for a text it clears.
constexpr std::string_view kRemoveValue = "[remove this value]";

// A window without a cadence is never ongoing.
bool IsOngoing(const model::MaintenanceWindow& window) {
  return window.Cadence && window.Cadence->Label == model::kCadenceOngoing;
}

// Example: 90 minutes gives "Duration: 90 minutes (1.50 hours)".
std::string DurationLine(std::int64_t minutes) {
  return Sprintf("\tDuration: %d minutes (%.2f hours)\n", minutes,
                 static_cast<double>(minutes) / 60.0);
}

// The caller must pass an engaged optional; an empty text means the update clears that value, so
// it is shown as kRemoveValue.
std::string UpdatedText(const std::optional<std::string>& text) {
  return text->empty() ? std::string(kRemoveValue) : *text;
}

// The health record's update time is the service's own and never travels in
// JSON; without it the column shows the last change the record is known to
// have had: its status change, or its creation when that came later.
const platform::Time& HealthUpdated(const model::SiteHealth& health) {
  // A zero UpdatedAt means the time is unset; when the creation and status-change times are equal,
  // the status-change time is used.
  if (!health.UpdatedAt.IsZero()) return health.UpdatedAt;
  return health.CreatedAt.After(health.StatusChangedAt) ? health.CreatedAt : health.StatusChangedAt;
}

// Converts the model's tags to the wire form so that tagsString from the gateway views can print
// them.
std::vector<marshal::Tag> WireTags(const std::vector<model::Tag>& tags) {
  std::vector<marshal::Tag> out;
  out.reserve(tags.size());
  for (const auto& tag : tags) out.push_back(tag.ToMarshal());
  return out;
}

}  // namespace

// The prefix starts each line; with no variables the text is empty and the count is 0. printSite
// uses only the text.
std::pair<std::string, std::size_t> siteConfigurationVariablesString(
    const std::vector<marshal::SiteConfigurationVariable>& variables, std::string_view prefix) {
  std::string out;
  for (std::size_t i = 0; i < variables.size(); ++i) {
    const auto& v = variables[i];
    out += Sprintf("%s%s = %v. Required? %v", prefix, v.Name, v.Value, v.Required);
    if (i + 1 < variables.size()) out += '\n';
  }
  return {std::move(out), variables.size()};
}

std::string maintenanceWindowString(const std::optional<model::MaintenanceWindow>& window) {
  // No window gives an empty string, so printSite shows no window section at all.
  if (!window) return {};
  std::string out = "Maintenance Window:\n";
  out += DurationLine(window->DurationMinutes);
  // A missing cadence leaves the text after "Cadence: " empty.
  out += Sprintf("\tCadence: %s\n", window->Cadence ? window->Cadence->Description : "");
  // The section ends with a blank line, which separates it from the next section of printSite.
  out += Sprintf("\tNext Opening: %s\n\n",
                 IsOngoing(*window) ? std::string("Ongoing") : window->NextOpening);
  return out;
}

std::string maintenanceWindowUpdateString(const model::MaintenanceWindow& window) {
  // Fields appear only when they are set: duration 0 counts as not given, and no Next Opening line
  // is written. A non-empty window with neither field set prints the header alone.
  if (window.IsEmpty()) return {};
  std::string out = "Maintenance Window:\n";
  if (window.DurationMinutes != 0) out += DurationLine(window.DurationMinutes);
  if (window.Cadence && !window.Cadence->IsEmpty()) {
    out += Sprintf("\tCadence: %s\n", window.Cadence->String());
  }
  return out;
}

Status tablePrinter::printMaintenanceWindow(const model::MaintenanceWindow& window) {
  // The window is wrapped in an engaged optional, so the section is always written.
  return writer_.Write(maintenanceWindowString(window));
}

Status tablePrinter::printMaintenanceWindowUpdate(const model::MaintenanceWindow& window) {
  return writer_.Write(maintenanceWindowUpdateString(window));
}

// Sections are separated by blank lines, in this order: identity, gateways, unhealthy gateways,
// gateway behavior, maintenance window, variables, tags, audit times.
Status tablePrinter::printSite(const model::SiteMarshal& site) {
  std::string out;
  out += Sprintf("Name: %s\n", site.Name);
  out += Sprintf("Description: %s\n", site.Description);
  out += Sprintf("Location: %s\n", site.Location);
  out += Sprintf("Timezone Location: %s\n", site.TimezoneLocation);
  out += "\n";

  out += "Gateways:\n";
  if (site.Gateways.empty()) {
    out += "\tNone\n";
  } else {
    // The connected/offline count appears only when the service sent a summary.
    if (site.GatewaysSummary) {
      out += Sprintf("\t%d Connected, %d Offline\n", site.GatewaysSummary->Online,
                     site.GatewaysSummary->Offline);
    }
    for (const auto& serial : site.Gateways) out += Sprintf("\t%s\n", serial);
  }
  out += "\n";

  // Listed only for a site with gateways whose summary names unhealthy ones.
  if (!site.Gateways.empty() && site.GatewaysSummary && !site.GatewaysSummary->Unhealthy.empty()) {
    out += "Unhealthy Gateways:\n";
    for (const auto& serial : site.GatewaysSummary->Unhealthy) out += Sprintf("\t%s\n", serial);
    out += "\n";
  }

  // A site without gateway behavior shows NO.
  const bool catchUp =
      site.GatewayBehavior && site.GatewayBehavior->ConfigureAfterMaintenanceWindow;
  out += "Gateway Behavior:\n";
  out += "\tIf a Gateway misses the Site's Maintenance Window, then comes online\n";
  out += Sprintf("\tafter the MW is closed, will it receive the updates it missed? %s\n\n",
                 catchUp ? "YES" : "NO");

  out += maintenanceWindowString(site.MaintenanceWindow);

  // Missing variables print like an empty list: the heading followed by blank lines.
  static const std::vector<marshal::SiteConfigurationVariable> kNoVariables;
  out +=
      Sprintf("Configuration Variables:\n%s\n\n",
              siteConfigurationVariablesString(site.Variables.value_or(kNoVariables), "\t").first);
  out += Sprintf("Tags:\n%s\n\n", tagsString(WireTags(site.Tags)));

  out += Sprintf("Created: %s\n", site.Created);
  out += Sprintf("Updated: %s\n", site.Updated);
  out += Sprintf("Updated By: %s\n\n", site.UpdatedBy);
  return writer_.Write(out);
}

Status tablePrinter::printSiteUpdate(const model::SiteUpdate& update) {
  // An empty update writes nothing and succeeds.
  if (update.IsEmpty()) return {};
  std::string out;
  // Each line appears only for a field the update carries; a field set to an empty text shows
  // "[remove this value]".
  if (update.Description) out += Sprintf("Description: %s\n", UpdatedText(update.Description));
  if (update.GatewayBehavior) out += Sprintf("Gateway Behavior: %+v\n", *update.GatewayBehavior);
  if (update.Location) out += Sprintf("Location: %s\n", UpdatedText(update.Location));
  if (update.TimezoneLocation) {
    out += Sprintf("Timezone location: %s\n", UpdatedText(update.TimezoneLocation));
  }
  return writer_.Write(out);
}

Status tablePrinter::printSitesList(const model::SitesList& list) {
  // The table is not rendered for an empty list; a notice is written instead.
  if (list.Sites.empty()) return writer_.Write("No sites found\n");
  table_.SetHeader({"Name", "Location", "# Gateways (# Connected)", "Health", "Timezone Location",
                    "Next Maintenance Window", "Tags", "Created", "Updated", "Updated By"});
  bool someNotReported = false;
  for (const auto& site : list.Sites) {
    const auto& summary = site.GatewaysSummary;
    // Example: 3 gateways with a summary of 2 online give "3 (2)", without a summary "3 (n/r)" and
    // a legend after the table.
    if (!summary) someNotReported = true;
    std::string connected = summary ? Sprintf("%d", summary->Online) : std::string(kNotReported);
    std::string health;
    // Health stays blank for a site without gateways, "n/r" without a summary, otherwise the
    // summary's health flag.
    if (!site.Gateways.empty()) {
      health = !summary ? std::string(kNotReported) : summary->Health ? "ok" : "not ok";
    }
    std::string next;
    if (site.MaintenanceWindow) {
      next = IsOngoing(*site.MaintenanceWindow) ? std::string("Ongoing")
                                                : site.MaintenanceWindow->NextOpening;
    }
    table_.Append({site.Name, site.Location, Sprintf("%d (%s)", site.Gateways.size(), connected),
                   health, site.TimezoneLocation, next,
                   pluralize("tag", static_cast<long long>(site.Tags.size())), site.Created,
                   site.Updated, site.UpdatedBy});
  }
  // A render failure is returned before the legend is written.
  if (Status s = table_.Render(); !s) return s;
  if (someNotReported) return writer_.Write("n/r: not reported\n");
  return {};
}

Status tablePrinter::printSiteConfigurationsList(const marshal::SiteConfigurationsList& list) {
  if (list.Configs.empty()) return writer_.Write("No configurations found for the site.\n");
  table_.SetHeader({"Type", "State", "Applied", "Errored", "Pending", "Settings", "Version"});
  for (const auto& c : list.Configs) {
    // Counts stay 0 unless the configuration is the current one and carries a tally, so scheduled
    // configurations always show zeros.
    std::int64_t applied = 0;
    std::int64_t errored = 0;
    std::int64_t pending = 0;
    if (c.Current && c.StatusTally) {
      applied = c.StatusTally->Applied;
      errored = c.StatusTally->Errored;
      pending = c.StatusTally->Pending;
    }
    // Settings that cannot be converted to indented JSON show as "null".
    auto settings = platform::record::TryToJsonIndented(c.SettingsJSON, "  ");
    table_.Append({c.RequestType.Text(), c.Scheduled ? "scheduled" : "current",
                   Sprintf("%d", applied), Sprintf("%d", errored), Sprintf("%d", pending),
                   settings ? std::move(*settings) : std::string("null"),
                   Sprintf("%d", c.Version)});
  }
  return table_.Render();
}

Status tablePrinter::printSiteHealth(const model::SiteHealth& health) {
  // A one-row table; the Updated column comes from HealthUpdated when the record has no update
  // time of its own.
  table_.SetHeader({"Site", "Organization", "Status", "Since", "Updated"});
  table_.Append({health.SiteName, health.OrgID, health.Status.Text(),
                 health.StatusChangedAt.FormatRFC3339(), HealthUpdated(health).FormatRFC3339()});
  return table_.Render();
}

}  // namespace norvik::cli::output
