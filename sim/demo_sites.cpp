/*
 * Seeds the demo organization's sites into State while holding its mutex. Each entry of a constant
 * seed table becomes a StoredSite through Site, which fills the site record and then derives its
 * maintenance window from that record, so the window shares the site's name, organization and
 * timestamps. The weekly site then gets tags and two configurations. Finally, each site name
 * carried by one of the organization's fleet gateways but not yet stored gets a default ongoing
 * site, so the fleet must be seeded first.
 */
#include "sim/demo_sites.h"

#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "model/constants/cloud.h"
#include "sim/demo.h"

namespace norvik::sim::demo {
namespace {

namespace cloud = model::constants;

constexpr std::string_view kCreated = "2024-01-15T09:30:00Z";
constexpr std::string_view kUpdated = "2024-03-28T14:05:00Z";

struct cadenceFields {
  std::string_view label;
  std::optional<std::int64_t> monthOfQuarter;
  std::optional<std::int64_t> dayOfMonth;
  std::optional<std::int64_t> weekOfMonth;
  std::optional<std::int64_t> dayOfWeek;
  std::optional<std::int64_t> hourOfDay;
};

struct siteSeed {
  std::string_view name;
  std::string_view description;
  std::string_view location;
  std::string_view zone;
  std::string_view cloud;
  bool catchUp = false;
  std::int64_t duration = 0;
  cadenceFields cadence;
};

// Copies timestamps, author, organization and name from `site`, so those must be set before this
// is called. The ID is empty when the site has none. The description is computed from the cadence
// only after all of its fields are set.
model::MaintenanceWindow Window(const model::Site& site, std::int64_t duration,
                                const cadenceFields& f) {
  model::MaintenanceWindow w;
  w.ID = site.GetMaintenanceWindowID().value_or("");
  w.DurationMinutes = duration;
  model::Cadence& c = w.Cadence.emplace();
  c.Label = model::cadenceType(f.label);
  c.MonthOfQuarter = f.monthOfQuarter;
  c.DayOfMonth = f.dayOfMonth;
  c.WeekOfMonth = f.weekOfMonth;
  c.DayOfWeek = f.dayOfWeek;
  c.HourOfDay = f.hourOfDay;
  c.Description = c.String();
  w.CreatedAt = site.Created;
  w.UpdatedAt = site.Updated;
  w.UpdatedBy = site.UpdatedBy;
  w.OrgID = site.OrganizationID;
  w.SiteName = site.Name;
  return w;
}

StoredSite Site(const std::string& org, const siteSeed& seed) {
  StoredSite stored;
  model::SiteMarshal& site = stored.site;
  site.Name = std::string(seed.name);
  site.Description = std::string(seed.description);
  site.Location = std::string(seed.location);
  site.TimezoneLocation = std::string(seed.zone);
  site.OrganizationID = org;
  site.Cloud = std::string(seed.cloud);
  site.GatewayBehavior = model::SiteGatewayBehavior{seed.catchUp};
  site.Created = std::string(kCreated);
  site.Updated = std::string(kUpdated);
  site.UpdatedBy = std::string(kAdminEmail);
  // Runs after the site's fields are filled, since Window reads them; moved earlier, it would copy
  // empty values.
  site.MaintenanceWindow = Window(site, seed.duration, seed.cadence);
  site.Variables.emplace();
  return stored;
}

// Scheduled is always the opposite of Current.
marshal::SiteConfiguration Configuration(std::string_view site, std::string_view type,
                                         nlohmann::json settings, bool current,
                                         std::int64_t version) {
  marshal::SiteConfiguration c;
  c.SiteName = std::string(site);
  c.RequestType = marshal::ConfigRequest(type);
  c.SettingsJSON = std::move(settings);
  c.Current = current;
  c.Scheduled = !current;
  c.Version = version;
  return c;
}

// Cadence fields are, in order: label, month of quarter, day of month, week of month, day of week
// and hour of day. For example, the monthly site has week 2, day of week 5 and hour 1. The
// durations are in minutes, so 480 is eight hours.
const siteSeed kSites[] = {
    {kWeeklySite,
     "Packaging lines and the cold store",
     "Harbor, building 2",
     "Europe/Stockholm",
     cloud::kCloudAWS,
     true,
     480,
     {"weekly", {}, {}, {}, 2, 23}},
    {kMonthlySite,
     "Early-access trials",
     "Lab North, bench row 7",
     "America/Los_Angeles",
     cloud::kCloudAWS,
     false,
     600,
     {"monthly", {}, {}, 2, 5, 1}},
    {kMonthlyDaySite,
     "",
     "Warehouse East, dock 4",
     "America/Chicago",
     cloud::kCloudAWS,
     false,
     1440,
     {"monthly", {}, 21, {}, {}, 0}},
    {kQuarterlySite,
     "Spare parts depot",
     "",
     "Europe/Madrid",
     cloud::kCloudUnmanaged,
     false,
     720,
     {"quarterly", 1, 3, {}, {}, 5}},
    {kQuarterlyWeekdaySite,
     "Assembly, western hall",
     "Plant West",
     "Asia/Tokyo",
     cloud::kCloudAzure,
     true,
     900,
     {"quarterly", 3, {}, 3, 2, 22}},
    {kOngoingSite,
     "Head office",
     "",
     "",
     cloud::kCloudUnmanaged,
     false,
     480,
     {"ongoing", {}, {}, {}, {}, {}}},
};

}  // namespace

void SeedSites(State& state) {
  std::lock_guard lock(state.mu);
  const std::string org(kOrganizationID);
  auto& sites = state.sites.byOrganization[org];

  // Assigning by name replaces any site already stored under the same name.
  for (const siteSeed& seed : kSites) sites[std::string(seed.name)] = Site(org, seed);

  // at() cannot throw here, because the loop above has just stored this name.
  StoredSite& harbor = sites.at(std::string(kWeeklySite));
  harbor.site.Tags = {model::Tag(org, "region", "eu-north", true),
                      model::Tag(org, "tier", "production", true)};
  marshal::SiteConfiguration time = Configuration(
      kWeeklySite, "TIME",
      {{"ntp", {{"server", "ntp1.harbor.example"}, {"backup", "ntp2.harbor.example"}}},
       {"zone", "Europe/Stockholm"}},
      true, 2);
  time.StatusTally = marshal::ConfigurationStatusTally{1, 0, 1};
  harbor.configurations = {
      time,
      Configuration(kWeeklySite, "APP_SET",
                    {{"data-pipeline",
                      {{"service", {{"batch-size", 50}, {"endpoint", "https://ingest.example"}}}}}},
                    false, 1),
  };

  // Every site a gateway names exists; a site the demo does not describe is
  // made from its gateways' records.
  for (auto& [serial, gw] : state.fleet.Gateways()) {
    // Skips other organizations, gateways without a site, and names already stored. A site made
    // here therefore takes its tags from the first gateway seen with that name.
    if (gw.OrganizationID != org || gw.SiteName.empty() || sites.contains(gw.SiteName)) continue;
    siteSeed seed{gw.SiteName,      "",    "",  "",
                  cloud::kCloudAWS, false, 480, {"ongoing", {}, {}, {}, {}, {}}};
    StoredSite stored = Site(org, seed);
    // A gateway without site tags contributes none.
    for (const auto& tag : gw.SiteTags.value_or(std::vector<marshal::Tag>{})) {
      stored.site.Tags.push_back(model::Tag::FromMarshal(tag, org));
    }
    sites[gw.SiteName] = std::move(stored);
  }
}

}  // namespace norvik::sim::demo
