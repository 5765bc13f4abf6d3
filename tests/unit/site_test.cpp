/*
 * Checks the site model: validation of a Site and of a SiteUpdate, applying an update,
 * maintenance-window IDs, local time, text forms, sorting, JSON encoding and decoding, and
 * field-by-field comparison. Most tests start from GoodSite, a site that passes Validate, and
 * change one thing, so a failure points at that edit. SiteMarshal is a Site plus associated data
 * such as gateways, variables, health and the maintenance window. Several tests pin down which of
 * those parts each conversion, encoding and comparison keeps or drops.
 */
#include "model/site.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/format.h"
#include "platform/log.h"
#include "platform/record.h"

namespace norvik::model {
namespace {

using platform::Time;
using platform::record::FromJson;
using platform::record::TryToJson;

// Encodes with TryToJson and records a failure, but returns "" instead of stopping the test, so
// the caller's own comparison also fails and shows what was expected.
std::string Json(const auto& v) {
  auto json = TryToJson(v);
  EXPECT_TRUE(json.has_value());
  return json.value_or("");
}

// Cloud "Unmanaged" is one of the three accepted values, and GatewayBehavior is set because an
// absent behaviour fails Validate. TimezoneLocation is left unset, which LocalTime treats as UTC.
Site GoodSite() {
  Site s;
  s.Name = "Main Hall";
  s.OrganizationID = "org42";
  s.Cloud = "Unmanaged";
  s.GatewayBehavior = SiteGatewayBehavior{};
  return s;
}

TEST(SiteTest, Validate) {
  struct Case {
    const char* name;
    std::function<void(Site&)> edit;
    const char* message;
    const char* type;
    int status;
  };
  // An empty message means the edited site must validate. Otherwise the message is a prefix of the
  // expected error text, and type is the format string the error was built from.
  const Case cases[] = {
      {"valid", [](Site&) {}, "", "", 0},
      {"cloud in any case", [](Site& s) { s.Cloud = "aZuRe"; }, "", "", 0},
      {"UTC", [](Site& s) { s.TimezoneLocation = "UTC"; }, "", "", 0},
      {"a named zone", [](Site& s) { s.TimezoneLocation = "America/Los_Angeles"; }, "", "", 0},
      {"no name", [](Site& s) { s.Name.clear(); }, "name is required", "%v is required", 400},
      // An empty name is reported before the name rule would be.
      {"no name, bad cloud", [](Site& s) { s.Name.clear(), s.Cloud = "x"; }, "name is required",
       "%v is required", 400},
      {"no organization", [](Site& s) { s.OrganizationID.clear(); }, "organizationID is required",
       "%v is required", 400},
      {"name rule", [](Site& s) { s.Name = "Main #1"; },
       "'Main #1' is not a valid name - names must not contain any special characters other "
       "than ,./-&_",
       "'%s' is not a valid name - %s", 400},
      {"empty cloud", [](Site& s) { s.Cloud.clear(); },
       "site cloud value must be AWS, Azure, or Unmanaged",
       "site cloud value must be AWS, Azure, or Unmanaged", 400},
      {"unknown cloud", [](Site& s) { s.Cloud = "GCP"; },
       "site cloud value must be AWS, Azure, or Unmanaged",
       "site cloud value must be AWS, Azure, or Unmanaged", 400},
      {"Local", [](Site& s) { s.TimezoneLocation = "Local"; }, "unsupported timezone name Local",
       "unsupported timezone name Local", 400},
      {"unknown zone", [](Site& s) { s.TimezoneLocation = "Mars/Olympus_Mons"; },
       "invalid timezone location: ", "invalid timezone location: %v", 400},
      {"no gateway behaviour", [](Site& s) { s.GatewayBehavior.reset(); },
       "gatewayBehavior is required", "%v is required", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Site s = GoodSite();
    c.edit(s);
    const Status got = s.Validate();
    // Valid cases stop here; printing the error message makes an unexpected failure readable.
    if (std::string(c.message).empty()) {
      EXPECT_TRUE(got) << got.error().Message();
      continue;
    }
    ASSERT_FALSE(got);
    // The zone database words its own error; only the start is ours.
    EXPECT_EQ(got.error().Message().rfind(c.message, 0), 0u) << got.error().Message();
    EXPECT_EQ(got.error().Type(), c.type);
    EXPECT_EQ(got.error().StatusCode(), c.status);
  }
}

// Valid returns a bool and writes the validation error to the log. It must log nothing for a good
// site, and a line naming the site and organization for a bad one.
TEST(SiteTest, ValidLogsTheFailure) {
  std::ostringstream logged;
  platform::log::ToStream(logged);
  Site s = GoodSite();
  EXPECT_TRUE(s.Valid());
  EXPECT_EQ(logged.str(), "");
  s.Cloud = "GCP";
  EXPECT_FALSE(s.Valid());
  // Logging goes back to standard error before the check, so a failing expectation here doesn't
  // leave later tests writing into this stream.
  platform::log::ToStandardError();
  EXPECT_NE(logged.str().find("error validating site 'Main Hall' for org 'org42': site cloud "
                              "value must be AWS, Azure, or Unmanaged"),
            std::string::npos)
      << logged.str();
}

// A SiteUpdate field counts as present once it is set, even to "". Only Cloud does not make an
// update non-empty, yet it is still validated. An empty timezone passes, while an empty cloud
// fails with status 400.
TEST(SiteTest, UpdateValidationAndEmptiness) {
  SiteUpdate cloudOnly;
  cloudOnly.Cloud = "azure";
  EXPECT_TRUE(cloudOnly.Validate());
  EXPECT_TRUE(cloudOnly.IsEmpty());
  EXPECT_TRUE(SiteUpdate{}.IsEmpty());

  SiteUpdate u;
  u.Location = "";
  EXPECT_FALSE(u.IsEmpty());
  u.TimezoneLocation = "Local";
  EXPECT_EQ(u.Validate().error().Message(), "unsupported timezone name Local");
  u.TimezoneLocation = "";
  EXPECT_TRUE(u.Validate());
  u.Cloud = "";
  EXPECT_EQ(u.Validate().error().Message(), "site cloud value must be AWS, Azure, or Unmanaged");
  EXPECT_EQ(u.Validate().error().StatusCode(), 400);
  SiteUpdate behaviour;
  behaviour.GatewayBehavior = SiteGatewayBehavior{true};
  EXPECT_FALSE(behaviour.IsEmpty());
  SiteUpdate description;
  description.Description = "";
  EXPECT_FALSE(description.IsEmpty());
}

// Every field present in the update is copied, including an empty Description. Absent fields such
// as Location keep the site's value, and Name, which an update cannot carry, stays as it was.
TEST(SiteTest, ApplyUpdateCopiesPresentFields) {
  Site s = GoodSite();
  s.Description = "old";
  s.Location = "Hall 3";
  SiteUpdate u;
  u.Description = "";
  u.GatewayBehavior = SiteGatewayBehavior{true};
  u.TimezoneLocation = "Europe/Oslo";
  u.Cloud = "AWS";
  s.ApplyUpdate(u);
  EXPECT_EQ(s.Description, "");
  EXPECT_EQ(s.Location, "Hall 3");
  EXPECT_TRUE(s.GatewayBehavior->ConfigureAfterMaintenanceWindow);
  EXPECT_EQ(s.TimezoneLocation, "Europe/Oslo");
  EXPECT_EQ(s.Cloud, "AWS");
  EXPECT_EQ(s.Name, "Main Hall");
}

// Two absent behaviours are equal, an absent one never equals a present one, and two present ones
// compare by their flag.
TEST(SiteTest, GatewayBehaviorEquality) {
  const std::optional<SiteGatewayBehavior> none;
  EXPECT_TRUE(Equal(none, none));
  EXPECT_FALSE(Equal(none, SiteGatewayBehavior{}));
  EXPECT_FALSE(Equal(SiteGatewayBehavior{true}, none));
  EXPECT_TRUE(Equal(SiteGatewayBehavior{true}, SiteGatewayBehavior{true}));
  EXPECT_FALSE(Equal(SiteGatewayBehavior{true}, SiteGatewayBehavior{false}));
}

// The ID is the organization and the site name joined by a hyphen. The organization is checked
// first, so with both empty the organization error wins.
TEST(SiteTest, WindowIdentifiers) {
  EXPECT_EQ(mwIDFromOrgAndSiteName("org42", "Main Hall").value_or(""), "org42-Main Hall");
  EXPECT_EQ(mwIDFromOrgAndSiteName("", "").error().Message(), "site has no organization ID");
  EXPECT_EQ(mwIDFromOrgAndSiteName("org42", "").error().Message(), "site has no name");
  EXPECT_EQ(GoodSite().GetMaintenanceWindowID().value_or(""), "org42-Main Hall");
}

// In July, Los Angeles is seven hours behind UTC, so 12:00Z prints as 05:00-07:00 but is still the
// same instant as t. An unknown zone name makes LocalTime fail rather than fall back to UTC.
TEST(SiteTest, LocalTime) {
  const Time t = Time::ParseRFC3339("2024-07-01T12:00:00Z").value();
  Site s = GoodSite();
  auto utc = s.LocalTime(t);
  ASSERT_TRUE(utc);
  EXPECT_EQ(utc->FormatRFC3339(), "2024-07-01T12:00:00Z");
  s.TimezoneLocation = "America/Los_Angeles";
  auto la = s.LocalTime(t);
  ASSERT_TRUE(la);
  EXPECT_EQ(la->FormatRFC3339(), "2024-07-01T05:00:00-07:00");
  EXPECT_EQ(*la, t);
  s.TimezoneLocation = "Nowhere/Land";
  EXPECT_FALSE(s.LocalTime(t));
}

// String and the %v format give the same "<Site name (org)>" text, and the associated data does
// not appear in it.
TEST(SiteTest, TextAndConversions) {
  EXPECT_EQ(GoodSite().String(), "<Site Main Hall (org42)>");

  SiteMarshal full;
  static_cast<Site&>(full) = GoodSite();
  full.Gateways = {"G1"};
  full.SiteContacts = {"ops"};
  full.Variables.emplace();
  full.HealthStatus.OrgID = "org42";
  EXPECT_EQ(platform::Sprintf("%v", full), "<Site Main Hall (org42)>");

  // ToMarshal keeps only the Site part and the window it is given; gateways, contacts, variables
  // and health come back empty. Passing nullopt leaves the window absent.
  MaintenanceWindow w;
  w.DurationMinutes = 600;
  const SiteMarshal converted = full.ToMarshal(w);
  EXPECT_EQ(static_cast<const Site&>(converted), GoodSite());
  EXPECT_EQ(converted.MaintenanceWindow, w);
  EXPECT_TRUE(converted.Gateways.empty());
  EXPECT_TRUE(converted.SiteContacts.empty());
  EXPECT_FALSE(converted.Variables);
  EXPECT_EQ(converted.HealthStatus, SiteHealth{});
  EXPECT_FALSE(GoodSite().ToMarshal(std::nullopt).MaintenanceWindow);

  // IntoModel drops everything SiteMarshal adds, leaving a site equal to the original.
  const Site model = full.IntoModel();
  EXPECT_EQ(model, GoodSite());
}

// With a plain byte order, "Zulu" would sort before the lower-case names. The expected order is
// alphabetical without regard to case, with "Alpha" ahead of "alpha" for this input.
TEST(SiteTest, SortsByNameAlphabetically) {
  SitesList list;
  for (const char* name : {"beta", "alpha", "Alpha", "Zulu"}) {
    SiteMarshal s;
    s.Name = name;
    list.Sites.push_back(s);
  }
  list.Sort();
  std::vector<std::string> names;
  for (const auto& s : list.Sites) names.push_back(s.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "alpha", "beta", "Zulu"}));
}

// Fills every SiteMarshal field with distinct values so the expected text fixes both the key order
// and which fields are written.
TEST(SiteTest, SiteJsonWritesTheSiteKeysInTheSameObject) {
  SiteMarshal s;
  s.Created = "2024-01-01T00:00:00Z";
  s.Description = "HQ <main>";
  s.GatewayBehavior = SiteGatewayBehavior{true};
  s.Location = "Oslo";
  s.Name = "Main Hall";
  s.OrganizationID = "not written";
  s.Tags = {Tag("org42", "floor", "3"), Tag("org42", "wing")};
  s.TimezoneLocation = "Europe/Oslo";
  s.Updated = "2024-02-01T00:00:00Z";
  s.UpdatedBy = "ops";
  s.Cloud = "not written";
  s.Gateways = {"G1", "G2"};
  // The positional values map onto online 1, offline 1, applied 2, pending 0, errored 0, health
  // false and unhealthy ["G2"], as the expected JSON shows.
  s.GatewaysSummary = SiteGatewaysSummary{1, 1, 2, 0, 0, false, {"G2"}};
  MaintenanceWindow w;
  w.DurationMinutes = 480;
  w.Cadence.emplace().Label = cadenceType("ongoing");
  s.MaintenanceWindow = w;
  marshal::SiteConfigurationVariable var;
  var.Name = "level";
  // The value is past the 64-bit unsigned range; the expected JSON keeps its exact digits rather
  // than a rounded or clamped number.
  var.Value = marshal::VariableValue::Parse("18446744073709551616").value();
  var.Type = "number";
  s.Variables = std::vector{var};
  s.SiteContacts = {"ops@example.com"};
  s.CloudSettings.emplace().Cloud = "AWS";
  s.HealthStatus.OrgID = "org42";
  s.HealthStatus.SiteName = "Main Hall";

  const std::string json = Json(s);
  EXPECT_EQ(
      json,
      R"({"created":"2024-01-01T00:00:00Z","description":"HQ \u003cmain\u003e",)"
      R"("gatewayBehavior":{"configureAfterMaintenanceWindow":true},"location":"Oslo",)"
      R"("name":"Main Hall","tags":[{"key":"floor","value":"3"},{"key":"wing"}],)"
      R"("timezone":"Europe/Oslo","updated":"2024-02-01T00:00:00Z","updatedBy":"ops",)"
      R"("gateways":["G1","G2"],"gatewaysSummary":{"online":1,"offline":1,"applied":2,)"
      R"("pending":0,"errored":0,"health":false,"unhealthy":["G2"]},)"
      R"("maintenanceWindow":{"ID":"","cadence":{"label":"ongoing","description":""},)"
      R"("durationMinutes":480,"CreatedAt":"","UpdatedAt":"","LastTriggered":"",)"
      R"("UpdatedBy":"","OrgID":"","SiteName":"","nextOpening":"","openNow":false},)"
      R"("Variables":[{"name":"level","value":18446744073709551616,"required":false,)"
      R"("type":"number","sensitive":false}],"siteContacts":["ops@example.com"],)"
      R"("cloudSettings":{"cloud":"AWS","status":{"applied":0,"pending":0},)"
      R"("appliedGateways":[],"pendingGateways":[]},)"
      R"("healthStatus":{"orgID":"org42","siteName":"Main Hall","status":"","gatewayCount":0,)"
      R"("gatewayIssueCount":{"muted":0,"unmuted":0},"deviceCount":0,)"
      R"("deviceIssueCount":{"muted":0,"unmuted":0},"createdAt":"0001-01-01T00:00:00Z",)"
      R"("statusChangedAt":"0001-01-01T00:00:00Z","inMaintenanceWindow":false}})");

  auto back = FromJson<SiteMarshal>(json);
  ASSERT_TRUE(back) << back.error().Message();
  // Organization and cloud are not part of the JSON form.
  SiteMarshal want = s;
  want.OrganizationID.clear();
  want.Cloud.clear();
  // Tags decode without an organization, so the expected tags must have theirs cleared before the
  // comparison.
  for (auto& tag : want.Tags) tag = tag.WithOrganizationID("");
  EXPECT_EQ(*back, want);
  // Re-encoding the decoded site gives back the same text byte for byte.
  EXPECT_EQ(Json(*back), json);
}

// Decoding keeps the difference between an absent list and an empty one: no "Variables" key stays
// absent and encodes as null, while [] stays a present, empty list.
TEST(SiteTest, VariablesAreNullWhenAbsentAndEmptyWhenEmpty) {
  auto absent = FromJson<SiteMarshal>(R"({"name":"a"})");
  ASSERT_TRUE(absent);
  EXPECT_FALSE(absent->Variables);
  EXPECT_NE(Json(*absent).find(R"("Variables":null)"), std::string::npos);

  auto empty = FromJson<SiteMarshal>(R"({"name":"a","Variables":[]})");
  ASSERT_TRUE(empty);
  ASSERT_TRUE(empty->Variables);
  EXPECT_NE(Json(*empty).find(R"("Variables":[])"), std::string::npos);

  // The least a site with associated data writes.
  EXPECT_EQ(Json(SiteMarshal{}),
            R"({"name":"","Variables":null,"healthStatus":{"orgID":"","siteName":"",)"
            R"("status":"","gatewayCount":0,"gatewayIssueCount":{"muted":0,"unmuted":0},)"
            R"("deviceCount":0,"deviceIssueCount":{"muted":0,"unmuted":0},)"
            R"("createdAt":"0001-01-01T00:00:00Z","statusChangedAt":"0001-01-01T00:00:00Z",)"
            R"("inMaintenanceWindow":false}})");
}

// Keys match whatever their case, so "NAME" fills the name and "TimeZone" fills TimezoneLocation,
// even inside nested objects. Unknown keys, nested ones included, are skipped.
TEST(SiteTest, DecodingIgnoresKeyCaseAndUnknownKeys) {
  auto s = FromJson<SiteMarshal>(
      R"({"NAME":"Lab","Description":"d","GatewayBehavior":{"CONFIGUREAFTERMAINTENANCEWINDOW":true},)"
      R"("TimeZone":"UTC","variables":[{"Name":"v","VALUE":{"b":1,"a":[true,null]}}],)"
      R"("MaintenanceWindow":{"DurationMinutes":500},"SITECONTACTS":["x"],"unknown":{"deep":[1]},)"
      R"("Configurations":[{"type":"TIME","settings":{"zone":"UTC"},"current":true}]})");
  ASSERT_TRUE(s) << s.error().Message();
  EXPECT_EQ(s->Name, "Lab");
  EXPECT_EQ(s->Description, "d");
  ASSERT_TRUE(s->GatewayBehavior);
  EXPECT_TRUE(s->GatewayBehavior->ConfigureAfterMaintenanceWindow);
  EXPECT_EQ(s->TimezoneLocation, "UTC");
  ASSERT_TRUE(s->Variables);
  ASSERT_EQ(s->Variables->size(), 1u);
  // A variable's object value is re-encoded with its keys sorted, "a" before "b", while array
  // order and null are kept.
  EXPECT_EQ((*s->Variables)[0].Value.Json(), R"({"a":[true,null],"b":1})");
  EXPECT_EQ(s->MaintenanceWindow->DurationMinutes, 500);
  EXPECT_EQ(s->SiteContacts, std::vector<std::string>{"x"});
  // The "Configurations" key fills SiteConfigs.
  ASSERT_EQ(s->SiteConfigs.size(), 1u);
  EXPECT_TRUE(s->SiteConfigs[0].Current);

  // A site list, and wrong types named with their record.
  auto list = FromJson<SitesList>(R"({"Sites":[{"name":"b"},{"name":"a"}]})");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->Sites.size(), 2u);
  // Each of these must fail decoding: a number where a string is expected, a string where a number
  // is expected, a number with a leading zero, which JSON does not allow, and this configuration
  // entry.
  EXPECT_FALSE(FromJson<SiteMarshal>(R"({"name":1})"));
  EXPECT_FALSE(FromJson<SiteMarshal>(R"({"gatewaysSummary":{"online":"1"}})"));
  EXPECT_FALSE(FromJson<SiteMarshal>(R"({"Variables":[{"value":01}]})"));
  EXPECT_FALSE(FromJson<SiteMarshal>(R"({"configurations":[{"type":"APP_SETS"}]})"));
}

// An update with nothing set encodes as {}. Fields set to "" or false are written, and unlike a
// site's JSON, cloud is written too.
TEST(SiteTest, UpdateJsonOmitsAbsentFields) {
  EXPECT_EQ(Json(SiteUpdate{}), "{}");
  SiteUpdate u;
  u.Description = "";
  u.GatewayBehavior = SiteGatewayBehavior{false};
  u.Location = "Hall";
  u.TimezoneLocation = "UTC";
  u.Cloud = "Azure";
  const std::string json = Json(u);
  EXPECT_EQ(json,
            R"({"description":"","gatewayBehavior":{"configureAfterMaintenanceWindow":false},)"
            R"("location":"Hall","timezone":"UTC","cloud":"Azure"})");
  // Decoding the text gives back an equal update, so presence survives the round trip.
  EXPECT_EQ(FromJson<SiteUpdate>(json).value(), u);
  // The indented form uses two spaces per level and ": " after each key.
  auto indented = platform::record::TryToJsonIndented(u);
  ASSERT_TRUE(indented);
  EXPECT_EQ(*indented,
            "{\n  \"description\": \"\",\n  \"gatewayBehavior\": {\n"
            "    \"configureAfterMaintenanceWindow\": false\n  },\n  \"location\": \"Hall\",\n"
            "  \"timezone\": \"UTC\",\n  \"cloud\": \"Azure\"\n}");
}

// IsEqualTo returns an equal flag and the reason for the first mismatch found. Each case changes
// one thing in a copy of make(), so the reason names that field with both values.
TEST(SiteTest, Comparison) {
  auto make = [] {
    SiteMarshal s;
    static_cast<Site&>(s) = GoodSite();
    s.Created = "c";
    s.Description = "d";
    s.Location = "l";
    s.TimezoneLocation = "UTC";
    s.Updated = "u";
    s.UpdatedBy = "ub";
    s.Tags = {Tag("org42", "k", "v")};
    MaintenanceWindow w;
    w.DurationMinutes = 480;
    s.MaintenanceWindow = w;
    s.CloudSettings.emplace().Cloud = "AWS";
    s.SiteContacts = {"a"};
    return s;
  };
  const SiteMarshal a = make();
  struct Case {
    const char* name;
    std::function<void(SiteMarshal&)> edit;
    // "" also means the copies must compare equal.
    const char* reason;  // "" when equal
  };
  const Case cases[] = {
      {"same", [](SiteMarshal&) {}, ""},
      {"not compared",
       [](SiteMarshal& s) {
         // Gateways, variables, health, gateway summary and organization take no part in the
         // comparison.
         s.Gateways = {"G"};
         s.Variables.emplace();
         s.HealthStatus.OrgID = "x";
         s.GatewaysSummary.emplace();
         s.OrganizationID = "other";
       },
       ""},
      {"created", [](SiteMarshal& s) { s.Created = "c2"; },
       "site 'created' doesn't match. A: c B: c2"},
      {"description", [](SiteMarshal& s) { s.Description = "d2"; },
       "site 'description' doesn't match. A: d B: d2"},
      {"location", [](SiteMarshal& s) { s.Location = "l2"; },
       "site 'location' doesn't match. A: l B: l2"},
      {"window", [](SiteMarshal& s) { s.MaintenanceWindow->DurationMinutes = 500; },
       "maintenance window 'DurationMinutes' doesn't match. A: 480 B: 500"},
      {"name", [](SiteMarshal& s) { s.Name = "n2"; },
       "site 'name' doesn't match. A: Main Hall B: n2"},
      {"timezone", [](SiteMarshal& s) { s.TimezoneLocation = "Europe/Oslo"; },
       "site 'timezone' doesn't match. A: UTC B: Europe/Oslo"},
      {"updated", [](SiteMarshal& s) { s.Updated = "u2"; },
       "site 'updated' doesn't match. A: u B: u2"},
      {"updated by", [](SiteMarshal& s) { s.UpdatedBy = "x"; },
       "site 'updatedBy' doesn't match. A: ub B: x"},
      // The window's presence is compared after the texts.
      {"window absent", [](SiteMarshal& s) { s.MaintenanceWindow.reset(), s.UpdatedBy = "x"; },
       "site 'updatedBy' doesn't match. A: ub B: x"},
      {"window absent alone", [](SiteMarshal& s) { s.MaintenanceWindow.reset(); },
       "site 'Maintenance Window' doesn't match."},
      {"cloud", [](SiteMarshal& s) { s.CloudSettings->Cloud = "Azure"; },
       "site 'cloud' doesn't match. A: AWS B: Azure"},
      {"cloud absent", [](SiteMarshal& s) { s.CloudSettings.reset(); },
       "site 'cloud' doesn't match."},
      {"contacts", [](SiteMarshal& s) { s.SiteContacts = {"b"}; },
       "site 'SiteContacts' doesn't match"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SiteMarshal b = make();
    c.edit(b);
    auto answer = a.IsEqualTo(b);
    EXPECT_EQ(answer.equal, std::string(c.reason).empty());
    EXPECT_EQ(answer.ReasonText(), c.reason);
  }

  // Gateway behaviour and tags answer with the general comparison's reason.
  SiteMarshal b = make();
  b.GatewayBehavior.reset();
  auto behaviour = a.IsEqualTo(b);
  EXPECT_FALSE(behaviour.equal);
  EXPECT_NE(behaviour.ReasonText().find("reflect.DeepEquals fails comparing"), std::string::npos);
  b = make();
  b.Tags.push_back(Tag("org42", "x"));
  EXPECT_EQ(a.IsEqualTo(b).ReasonText(), "slice  A is length 1 but slice B is length 2");

  // Comparing with a plain Site fails on the type, and the reason ends with the other object's
  // String form.
  auto wrong = a.IsEqualTo(GoodSite());
  EXPECT_FALSE(wrong.equal);
  EXPECT_EQ(wrong.ReasonText(),
            "comparing model.SiteMarshal to non-model.SiteMarshal: <Site Main Hall (org42)>");
}

}  // namespace
}  // namespace norvik::model
