// The site views against texts written out by hand.
#include "cli/output/views_site.h"

#include <gtest/gtest.h>

#include "cli/output/output.h"
#include "cli/output/print.h"
#include "cli/output/printer.h"
#include "platform/table.h"
#include "platform/writer.h"

namespace norvik::cli::output {
namespace {

// Renders one view through a fresh table printer and expects a success status. So every expected
// text below comes from a successful render.
std::string Render(const std::function<Status(tablePrinter&)>& view) {
  platform::StringWriter out;
  tablePrinter p = newTablePrinter(out);
  EXPECT_TRUE(view(p));
  return out.str();
}

// Builds the expected table text from cells with the same table writer the views use.
std::string Table(std::vector<std::string> header, std::vector<std::vector<std::string>> rows) {
  platform::StringWriter out;
  platform::Table t(out);
  t.SetHeader(std::move(header));
  for (auto& r : rows) t.Append(std::move(r));
  return t.RenderToString();
}

// Builds a weekly cadence. In the expected texts below, day 2 with hour 23 reads "Every Monday at
// 23:00 UTC".
model::Cadence Weekly(std::int64_t day, std::optional<std::int64_t> hour) {
  model::Cadence c;
  c.Label = model::cadenceType(model::kCadenceWeekly);
  c.DayOfWeek = day;
  c.HourOfDay = hour;
  return c;
}

// Each variable is typed "number" and its value parsed from JSON text. The parse must succeed
// because value() is taken.
marshal::SiteConfigurationVariable Variable(std::string name, std::string_view json,
                                            bool required) {
  marshal::SiteConfigurationVariable v;
  v.Name = std::move(name);
  v.Value = marshal::VariableValue::Parse(json).value();
  v.Required = required;
  v.Type = "number";
  return v;
}

// The lines every site prints after its window.
constexpr std::string_view kBareTail =
    "Configuration Variables:\n\n\n"
    "Tags:\n\n\n"
    "Created: \nUpdated: \nUpdated By: \n\n";

TEST(SiteViewTest, BareSite) {
  model::SiteMarshal site;
  site.Name = "Yard";
  // Unhealthy serials of a summary count only when the site has gateways.
  site.GatewaysSummary = model::SiteGatewaysSummary{0, 0, 0, 0, 0, false, {"S9"}};
  // A site without gateways prints "None" and no unhealthy section. It has no maintenance window
  // section, and an unset gateway behavior answers NO.
  EXPECT_EQ(Render([&](tablePrinter& p) { return p.printSite(site); }),
            "Name: Yard\nDescription: \nLocation: \nTimezone Location: \n\n"
            "Gateways:\n\tNone\n\n"
            "Gateway Behavior:\n"
            "\tIf a Gateway misses the Site's Maintenance Window, then comes online\n"
            "\tafter the MW is closed, will it receive the updates it missed? NO\n\n" +
                std::string(kBareTail));
}

TEST(SiteViewTest, FullSite) {
  model::SiteMarshal site;
  site.Name = "Harbor";
  site.Description = "Cold store";
  site.Location = "Pier 2";
  site.TimezoneLocation = "Europe/Stockholm";
  site.GatewayBehavior = model::SiteGatewayBehavior{true};
  site.Gateways = {"S1", "S2"};
  // The first two summary figures, 1 and 1, read "1 Connected, 1 Offline". Every serial follows
  // them, and the unhealthy serials get their own section.
  site.GatewaysSummary = model::SiteGatewaysSummary{1, 1, 0, 0, 0, false, {"S2"}};
  model::MaintenanceWindow& w = site.MaintenanceWindow.emplace();
  // 500 minutes show as 500 / 60 = 8.33 hours.
  w.DurationMinutes = 500;
  w.Cadence = Weekly(2, 23);
  // A description set by the service is printed as given instead of the text made from label, day
  // and hour.
  w.Cadence->Description = "as the service wrote it";
  w.NextOpening = "2024-04-15T23:00:00Z";
  // Values print like pipeline values: 1000000 as 1e+06, arrays as [1 a true], objects with sorted
  // keys as map[a:2 b:1], and null as <nil>.
  site.Variables = {Variable("big", "1000000", true), Variable("list", R"([1, "a", true])", false),
                    Variable("obj", R"({"b":1,"a":2})", false), Variable("none", "null", false)};
  site.Tags = {model::Tag("o", "region", "eu", true), model::Tag("o", "tier", "", true)};
  site.Created = "2024-01-15T09:30:00Z";
  site.Updated = "2024-03-28T14:05:00Z";
  site.UpdatedBy = "admin@example.com";
  EXPECT_EQ(Render([&](tablePrinter& p) { return p.printSite(site); }),
            "Name: Harbor\nDescription: Cold store\nLocation: Pier 2\n"
            "Timezone Location: Europe/Stockholm\n\n"
            "Gateways:\n\t1 Connected, 1 Offline\n\tS1\n\tS2\n\n"
            "Unhealthy Gateways:\n\tS2\n\n"
            "Gateway Behavior:\n"
            "\tIf a Gateway misses the Site's Maintenance Window, then comes online\n"
            "\tafter the MW is closed, will it receive the updates it missed? YES\n\n"
            "Maintenance Window:\n\tDuration: 500 minutes (8.33 hours)\n"
            "\tCadence: as the service wrote it\n\tNext Opening: 2024-04-15T23:00:00Z\n\n"
            "Configuration Variables:\n"
            "\tbig = 1e+06. Required? true\n"
            "\tlist = [1 a true]. Required? false\n"
            "\tobj = map[a:2 b:1]. Required? false\n"
            "\tnone = <nil>. Required? false\n\n"
            "Tags:\n\tregion = eu\n\ttier = \n\n"
            "Created: 2024-01-15T09:30:00Z\nUpdated: 2024-03-28T14:05:00Z\n"
            "Updated By: admin@example.com\n\n");
}

TEST(SiteViewTest, GatewaysWithoutSummaryListOnlyTheSerials) {
  model::SiteMarshal site;
  site.Gateways = {"S1"};
  std::string text = Render([&](tablePrinter& p) { return p.printSite(site); });
  // Without a summary there is no counts line, only the serials.
  EXPECT_NE(text.find("Gateways:\n\tS1\n\nGateway Behavior:"), std::string::npos) << text;
}

TEST(SiteViewTest, Windows) {
  model::MaintenanceWindow w;
  w.DurationMinutes = 480;
  // A window without a cadence still prints empty Cadence and Next Opening lines. 480 minutes is
  // 8.00 hours.
  EXPECT_EQ(maintenanceWindowString(w),
            "Maintenance Window:\n\tDuration: 480 minutes (8.00 hours)\n\tCadence: \n"
            "\tNext Opening: \n\n");
  // An ongoing cadence replaces the next opening with "Ongoing", whatever NextOpening holds.
  w.Cadence.emplace().Label = model::cadenceType(model::kCadenceOngoing);
  w.Cadence->Description = "Ongoing";
  w.NextOpening = "2024-04-10T08:20:00Z";
  EXPECT_EQ(maintenanceWindowString(w),
            "Maintenance Window:\n\tDuration: 480 minutes (8.00 hours)\n\tCadence: Ongoing\n"
            "\tNext Opening: Ongoing\n\n");
  // No window prints nothing.
  EXPECT_EQ(maintenanceWindowString(std::nullopt), "");
  // The table printer prints exactly the text maintenanceWindowString gives.
  EXPECT_EQ(Render([&](tablePrinter& p) { return p.printMaintenanceWindow(w); }),
            maintenanceWindowString(w));
}

TEST(SiteViewTest, WindowUpdates) {
  struct Case {
    const char* name;
    model::MaintenanceWindow window;
    std::string text;
  };
  model::MaintenanceWindow cadenceOnly;
  cadenceOnly.Cadence = Weekly(2, 23);
  model::MaintenanceWindow durationOnly;
  durationOnly.DurationMinutes = 600;
  model::MaintenanceWindow both = cadenceOnly;
  both.DurationMinutes = 1440;
  model::MaintenanceWindow describedOnly;
  describedOnly.Cadence.emplace().Description = "only a description";
  // The update view prints only the duration and cadence that are set, and the cadence text comes
  // from label, day and hour. 600 minutes is 10.00 hours and 1440 is 24.00. A cadence with only a
  // description counts as unset.
  const Case cases[] = {
      {"empty", {}, ""},
      {"cadence without duration", cadenceOnly,
       "Maintenance Window:\n\tCadence: Every Monday at 23:00 UTC\n"},
      {"duration without cadence", durationOnly,
       "Maintenance Window:\n\tDuration: 600 minutes (10.00 hours)\n"},
      {"both", both,
       "Maintenance Window:\n\tDuration: 1440 minutes (24.00 hours)\n"
       "\tCadence: Every Monday at 23:00 UTC\n"},
      {"a cadence with only a description is empty", describedOnly, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Render([&](tablePrinter& p) { return p.printMaintenanceWindowUpdate(c.window); }),
              c.text);
  }
}

TEST(SiteViewTest, SiteUpdate) {
  model::SiteUpdate update;
  // An update with no fields set prints nothing.
  EXPECT_EQ(Render([&](tablePrinter& p) { return p.printSiteUpdate(update); }), "");
  // The cloud alone is not shown.
  update.Cloud = "Azure";
  EXPECT_EQ(Render([&](tablePrinter& p) { return p.printSiteUpdate(update); }), "");

  update.Description = "New";
  update.GatewayBehavior = model::SiteGatewayBehavior{true};
  // An empty string on an optional field means removal and prints "[remove this value]". The
  // behavior prints as {ConfigureAfterMaintenanceWindow:true}.
  update.Location = "";
  update.TimezoneLocation = "";
  EXPECT_EQ(Render([&](tablePrinter& p) { return p.printSiteUpdate(update); }),
            "Description: New\n"
            "Gateway Behavior: {ConfigureAfterMaintenanceWindow:true}\n"
            "Location: [remove this value]\n"
            "Timezone location: [remove this value]\n");
  update = {};
  // A false behavior is still printed, because the field is present.
  update.GatewayBehavior = model::SiteGatewayBehavior{false};
  EXPECT_EQ(Render([&](tablePrinter& p) { return p.printSiteUpdate(update); }),
            "Gateway Behavior: {ConfigureAfterMaintenanceWindow:false}\n");
}

TEST(SiteViewTest, SitesList) {
  // An empty list prints its message instead of a table.
  EXPECT_EQ(Render([&](tablePrinter& p) { return p.printSitesList(model::SitesList{}); }),
            "No sites found\n");

  model::SiteMarshal reported;
  reported.Name = "Harbor";
  reported.Location = "Pier 2";
  reported.TimezoneLocation = "UTC";
  reported.Gateways = {"S1", "S2", "S3"};
  // The first summary figure is the connected count, so 3 serials with 2 connected read "3 (2)".
  // Unhealthy serials make the health "not ok".
  reported.GatewaysSummary = model::SiteGatewaysSummary{2, 1, 0, 0, 0, false, {"S3"}};
  reported.MaintenanceWindow.emplace().Cadence = Weekly(2, 23);
  reported.MaintenanceWindow->NextOpening = "2024-04-15T23:00:00Z";
  reported.Tags = {model::Tag("o", "a", "1", true)};
  reported.Created = "c";
  reported.Updated = "u";
  reported.UpdatedBy = "b";
  model::SiteMarshal healthy;
  healthy.Name = "Office";
  healthy.Gateways = {"S4"};
  // A true healthy flag with no unhealthy serials reads "ok". The ongoing cadence shows "Ongoing"
  // instead of its next opening.
  healthy.GatewaysSummary = model::SiteGatewaysSummary{1, 0, 0, 0, 0, true, {}};
  healthy.MaintenanceWindow.emplace().Cadence.emplace().Label =
      model::cadenceType(model::kCadenceOngoing);
  healthy.MaintenanceWindow->NextOpening = "never shown";
  model::SiteMarshal empty;
  empty.Name = "Yard";
  // Without a summary the counts were not reported; a window without a
  // cadence shows the service's text.
  empty.MaintenanceWindow.emplace().NextOpening = "soon";
  model::SiteMarshal unreported;
  unreported.Name = "Depot";
  unreported.Gateways = {"S5"};
  // Gateways without a summary read "1 (n/r)" with health "n/r". Any n/r adds the footnote below
  // the table.
  unreported.Tags = {model::Tag("o", "a"), model::Tag("o", "b"), model::Tag("o", "c")};

  model::SitesList list{{reported, healthy, empty, unreported}};
  // The site with neither gateways nor summary reads "0 (n/r)" with empty health.
  EXPECT_EQ(Render([&](tablePrinter& p) { return p.printSitesList(list); }),
            Table({"Name", "Location", "# Gateways (# Connected)", "Health", "Timezone Location",
                   "Next Maintenance Window", "Tags", "Created", "Updated", "Updated By"},
                  {
                      {"Harbor", "Pier 2", "3 (2)", "not ok", "UTC", "2024-04-15T23:00:00Z",
                       "1 tag", "c", "u", "b"},
                      {"Office", "", "1 (1)", "ok", "", "Ongoing", "0 tags", "", "", ""},
                      {"Yard", "", "0 (n/r)", "", "", "soon", "0 tags", "", "", ""},
                      {"Depot", "", "1 (n/r)", "n/r", "", "", "3 tags", "", "", ""},
                  }) +
                "n/r: not reported\n");

  // Every site reported: no footnote.
  model::SitesList all{{reported, healthy}};
  std::string text = Render([&](tablePrinter& p) { return p.printSitesList(all); });
  EXPECT_EQ(text.find("n/r"), std::string::npos) << text;
}

TEST(SiteViewTest, SiteConfigurations) {
  EXPECT_EQ(Render([&](tablePrinter& p) {
              // This empty-list message ends with a period, unlike the others.
              return p.printSiteConfigurationsList(marshal::SiteConfigurationsList{});
            }),
            "No configurations found for the site.\n");

  marshal::SiteConfiguration current;
  current.RequestType = marshal::ConfigRequest("TIME");
  current.SettingsJSON = nlohmann::json{{"zone", "UTC"}, {"ntp", {{"server", "a<b"}}}};
  current.Current = true;
  current.StatusTally = marshal::ConfigurationStatusTally{3, 1, 2};
  current.Version = 12;
  marshal::SiteConfiguration scheduled;
  scheduled.RequestType = marshal::ConfigRequest("APP_SET");
  scheduled.Scheduled = true;
  // A tally of a scheduled configuration is not shown.
  scheduled.StatusTally = marshal::ConfigurationStatusTally{9, 9, 9};
  scheduled.Version = 1;
  marshal::SiteConfiguration untallied = current;
  // Without a tally all three counts show 0, as they do for a scheduled configuration.
  untallied.StatusTally.reset();

  marshal::SiteConfigurationsList list{{current, scheduled, untallied}};
  const std::string settings =
      "{\n  \"ntp\": {\n    \"server\": \"a\\u003cb\"\n  },\n  \"zone\": \"UTC\"\n}";
  EXPECT_EQ(Render([&](tablePrinter& p) { return p.printSiteConfigurationsList(list); }),
            Table({"Type", "State", "Applied", "Errored", "Pending", "Settings", "Version"},
                  {
                      {"TIME", "current", "3", "1", "2", settings, "12"},
                      {"APP_SET", "scheduled", "0", "0", "0", "null", "1"},
                      {"TIME", "current", "0", "0", "0", settings, "12"},
                  }));
}

TEST(SiteViewTest, SiteHealth) {
  model::SiteHealth health;
  health.SiteName = "Harbor";
  health.OrgID = "org-1";
  health.Status = shared::health::Status("Warn");
  health.CreatedAt = platform::Time::ParseRFC3339("2024-01-01T00:00:00Z").value();
  // Since and Updated keep each time's own offset.
  health.StatusChangedAt = platform::Time::ParseRFC3339("2024-04-09T22:41:00+02:00").value();
  // Without the service's update time the last known change stands in.
  EXPECT_EQ(Render([&](tablePrinter& p) { return p.printSiteHealth(health); }),
            Table({"Site", "Organization", "Status", "Since", "Updated"},
                  {{"Harbor", "org-1", "Warn", "2024-04-09T22:41:00+02:00",
                    "2024-04-09T22:41:00+02:00"}}));
  // Once the service's update time is set it replaces the status change in Updated.
  health.UpdatedAt = platform::Time::ParseRFC3339("2024-04-10T08:00:00Z").value();
  EXPECT_EQ(
      Render([&](tablePrinter& p) { return p.printSiteHealth(health); }),
      Table({"Site", "Organization", "Status", "Since", "Updated"},
            {{"Harbor", "org-1", "Warn", "2024-04-09T22:41:00+02:00", "2024-04-10T08:00:00Z"}}));
}

// The site update is the one result that JSON mode prints over several lines.
TEST(SiteViewTest, JSONOfASiteUpdateIsIndented) {
  model::SiteUpdate update;
  update.Location = "";
  update.GatewayBehavior = model::SiteGatewayBehavior{true};
  platform::StringWriter out;
  SetOutputStream(out);
  SetJSON(true);
  // In JSON mode the site update is indented and holds only the fields that are set, including the
  // empty location.
  EXPECT_TRUE(PrintSiteUpdate(update));
  model::MaintenanceWindow window;
  window.DurationMinutes = 600;
  // The window update is written on one line with every field, empty ones included.
  EXPECT_TRUE(PrintMaintenanceWindowUpdate(window));
  SetJSON(false);
  SetOutputStream(platform::StandardOutput());
  EXPECT_EQ(out.str(),
            "{\n  \"gatewayBehavior\": {\n    \"configureAfterMaintenanceWindow\": true\n  },\n"
            "  \"location\": \"\"\n}\n"
            "{\"ID\":\"\",\"cadence\":null,\"durationMinutes\":600,\"CreatedAt\":\"\","
            "\"UpdatedAt\":\"\",\"LastTriggered\":\"\",\"UpdatedBy\":\"\",\"OrgID\":\"\","
            "\"SiteName\":\"\",\"nextOpening\":\"\",\"openNow\":false}\n");
}

}  // namespace
}  // namespace norvik::cli::output
