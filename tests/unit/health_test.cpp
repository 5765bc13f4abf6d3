#include "model/health.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/format.h"
#include "platform/record.h"

namespace norvik::model {
namespace {

using platform::Time;
using platform::record::FromJson;
using platform::record::ToJson;
using shared::health::Status;

// What a validation answered: "" for success, else message and type.
struct Outcome {
  std::string message;
  std::string type;
};
Outcome Check(const norvik::Status& s) {
  if (s) return {};
  EXPECT_EQ(s.error().StatusCode(), 0);
  return {s.error().Message(), s.error().Type()};
}

SiteHealth GoodSite() {
  SiteHealth h;
  h.OrgID = "org1";
  h.SiteName = "Lab";
  h.Status = Status("OK");
  return h;
}

struct SiteCase {
  const char* name;
  std::function<void(SiteHealth&)> edit;
  const char* message;
  const char* type;
};

TEST(SiteHealthTest, Validate) {
  const SiteCase cases[] = {
      {"valid", [](SiteHealth&) {}, "", ""},
      {"no org", [](SiteHealth& h) { h.OrgID.clear(); }, "org id is required",
       "org id is required"},
      {"org before site", [](SiteHealth& h) { h.OrgID.clear(), h.SiteName.clear(); },
       "org id is required", "org id is required"},
      {"no site", [](SiteHealth& h) { h.SiteName.clear(); }, "site name is required",
       "site name is required"},
      {"empty status", [](SiteHealth& h) { h.Status = Status(""); }, "invalid health status ",
       "invalid health status %s"},
      {"fail status", [](SiteHealth& h) { h.Status = Status("Fail"); },
       "invalid health status Fail", "invalid health status %s"},
      {"bad gateway status", [](SiteHealth& h) { h.GatewayStatus = Status("ok"); },
       "invalid gateway status ok", "invalid gateway status %s"},
      {"negative gateways", [](SiteHealth& h) { h.ActiveGatewayCount = -1; },
       "invalid active gateway count", "invalid active gateway count"},
      {"gateways without status", [](SiteHealth& h) { h.ActiveGatewayCount = 3; },
       "invalid gateway status, must be populated for a site with gateways",
       "invalid gateway status, must be populated for a site with gateways"},
      {"gateways with status",
       [](SiteHealth& h) {
         h.ActiveGatewayCount = 3;
         h.GatewayStatus = Status("Warn");
       },
       "", ""},
      {"bad device status", [](SiteHealth& h) { h.DeviceStatus = Status("Fail"); },
       "invalid device status Fail", "invalid device status %s"},
      {"negative devices with valid status",
       [](SiteHealth& h) {
         h.ActiveDeviceCount = -2;
         h.DeviceStatus = Status("OK");
       },
       "invalid active device count", "invalid active device count"},
      {"devices without status", [](SiteHealth& h) { h.ActiveDeviceCount = 1; },
       "invalid device status, must be populated for a site with devices",
       "invalid device status, must be populated for a site with devices"},
      {"gateway rule before device rule",
       [](SiteHealth& h) {
         h.ActiveGatewayCount = 1;
         h.ActiveDeviceCount = 1;
       },
       "invalid gateway status, must be populated for a site with gateways",
       "invalid gateway status, must be populated for a site with gateways"},
  };
  for (const auto& c : cases) {
    SiteHealth h = GoodSite();
    c.edit(h);
    Outcome got = Check(h.Validate());
    EXPECT_EQ(got.message, c.message) << c.name;
    EXPECT_EQ(got.type, c.type) << c.name;
  }
}

TEST(GatewayHealthTest, Validate) {
  GatewayHealth h;
  EXPECT_EQ(Check(h.Validate()).message, "org id is required");
  h.OrgID = "o";
  EXPECT_EQ(Check(h.Validate()).message, "gateway serial is required");
  h.GatewaySerial = "GW1";
  Outcome got = Check(h.Validate());
  EXPECT_EQ(got.message, "invalid health status ");
  EXPECT_EQ(got.type, "invalid health status %s");
  EXPECT_EQ(Check(h.WithStatus(Status("Inactive")).Validate()).message, "");
  EXPECT_TRUE(h.Status.empty()) << "WithStatus must not change the original";
}

TEST(DeviceHealthTest, Validate) {
  DeviceHealth h;
  EXPECT_EQ(Check(h.Validate()).message, "org id is required");
  h.OrgID = "o";
  EXPECT_EQ(Check(h.Validate()).message, "device id is required");
  h.DeviceID = "dev-1";
  EXPECT_EQ(Check(h.Validate()).message, "invalid health status ");
  h.Status = Status("Warn");
  EXPECT_EQ(Check(h.Validate()).message, "");
}

TEST(HealthRecordsTest, IsEmptyLooksAtOrgAndKey) {
  EXPECT_TRUE(SiteHealth{}.IsEmpty());
  SiteHealth site;
  site.SiteName = "Lab";
  EXPECT_FALSE(site.IsEmpty());
  GatewayHealth gw;
  gw.SiteName = "Lab";  // not the key
  EXPECT_TRUE(gw.IsEmpty());
  gw.OrgID = "o";
  EXPECT_FALSE(gw.IsEmpty());
  DeviceHealth dev;
  dev.PrimaryGateway = "GW1";  // not the key
  EXPECT_TRUE(dev.IsEmpty());
  dev.DeviceID = "d";
  EXPECT_FALSE(dev.IsEmpty());
}

HealthIssue GoodGatewayIssue() {
  HealthIssue i;
  i.OrgID = "org1";
  i.IssueType = "gateway";
  i.IssueStatus = Status("Warn");
  i.Gateway = "G1";
  i.Category = "disk";
  i.Description = "Disk full";
  return i;
}

struct IssueCase {
  const char* name;
  std::function<void(HealthIssue&)> edit;
  const char* message;
};

TEST(HealthIssueTest, Validate) {
  const char* kStatusMessage =
      "issue status is required and must be a valid value ([Unknown OK Warn Error Inactive])";
  const IssueCase cases[] = {
      {"valid gateway issue", [](HealthIssue&) {}, ""},
      {"no org", [](HealthIssue& i) { i.OrgID.clear(); }, "org id is required"},
      {"site issue without site", [](HealthIssue& i) { i.IssueType = "site"; },
       "site name is required"},
      {"site issue with site",
       [](HealthIssue& i) {
         i.IssueType = "site";
         i.SiteName = "Lab";
       },
       "invalid issue type, must be one of 'device' or 'gateway'"},
      {"unknown type", [](HealthIssue& i) { i.IssueType = "Gateway"; },
       "invalid issue type, must be one of 'device' or 'gateway'"},
      {"empty status", [](HealthIssue& i) { i.IssueStatus = Status(""); }, kStatusMessage},
      {"fail status", [](HealthIssue& i) { i.IssueStatus = Status("Fail"); }, kStatusMessage},
      {"no category", [](HealthIssue& i) { i.Category.clear(); }, "issue category is required"},
      {"no description", [](HealthIssue& i) { i.Description.clear(); },
       "issue description is required"},
      {"gateway issue without gateway", [](HealthIssue& i) { i.Gateway.reset(); },
       "invalid empty gateway serial, must be valid for gateway issue type"},
      {"gateway issue with empty gateway", [](HealthIssue& i) { i.Gateway = ""; }, ""},
      {"gateway issue with device", [](HealthIssue& i) { i.DeviceID = ""; },
       "device id cannot be populated for a gateway issue"},
      {"gateway issue with config type", [](HealthIssue& i) { i.ConfigType = "NETWORK"; }, ""},
      {"device issue without device",
       [](HealthIssue& i) {
         i.IssueType = "device";
         i.Gateway.reset();
       },
       "invalid empty device id, must be valid for device issue type"},
      {"device issue with config type",
       [](HealthIssue& i) {
         i.IssueType = "device";
         i.DeviceID = "d1";
         i.ConfigType = "TIME";
       },
       "config id cannot be populated for a device issue"},
      {"device issue with gateway",
       [](HealthIssue& i) {
         i.IssueType = "device";
         i.DeviceID = "d1";
       },
       ""},
      {"muted without muted-at",
       [](HealthIssue& i) {
         i.Muted = true;
         i.MutedBy = "ann";
       },
       "muted at must be populated for a muted issue"},
      {"muted without muted-by",
       [](HealthIssue& i) {
         i.Muted = true;
         i.MutedAt = Time::Unix(100);
       },
       "muted by must be populated for a muted issue"},
      {"muted with both",
       [](HealthIssue& i) {
         i.Muted = true;
         i.MutedAt = Time::Unix(100);
         i.MutedBy = "";
       },
       ""},
      {"unmuted with muted-at", [](HealthIssue& i) { i.MutedAt = Time(); },
       "muted must be true if muted at is populated"},
      {"unmuted with muted-by", [](HealthIssue& i) { i.MutedBy = "ann"; },
       "muted must be true if muted by is populated"},
  };
  for (const auto& c : cases) {
    HealthIssue i = GoodGatewayIssue();
    c.edit(i);
    EXPECT_EQ(Check(i.Validate()).message, c.message) << c.name;
  }
}

TEST(HealthIssueTest, StatusMessageTypeIsTheFormat) {
  HealthIssue i = GoodGatewayIssue();
  i.IssueStatus = Status("nope");
  EXPECT_EQ(Check(i.Validate()).type, "issue status is required and must be a valid value (%v)");
}

TEST(HealthIssueTest, MapKey) {
  HealthIssue i;
  i.Description = "Disk full";
  EXPECT_EQ(i.MapKey(), "Disk full");
  i.Gateway = "G1";
  EXPECT_EQ(i.MapKey(), "G1_Disk full");
  i.IssueCode = -1;
  EXPECT_EQ(i.MapKey(), "G1_Disk full");
  i.SiteName = "Lab";
  i.IssueCode = 12;
  i.CodeSubject = "disk";
  EXPECT_EQ(i.MapKey(), "Lab_G1_12_disk");
  i.DeviceID = "";
  EXPECT_EQ(i.MapKey(), "Lab_G1__12_disk");
  i.Gateway.reset();
  i.DeviceID = "d9";
  EXPECT_EQ(i.WithCodeSubject("").MapKey(), "Lab_d9_12_");
}

TEST(HealthIssueTest, AccessorsAndCopies) {
  HealthIssue i = GoodGatewayIssue();
  i.IssueCode = 7;
  EXPECT_EQ(i.Serial(), "G1");
  EXPECT_EQ(i.Code(), 7);
  HealthIssue j = i.WithCodeSubject("fan");
  EXPECT_EQ(j.Subject(), "fan");
  EXPECT_EQ(i.Subject(), "");
  i.Gateway.reset();
  EXPECT_EQ(i.Serial(), "");
  EXPECT_EQ(j.IntoModel(), j);
}

TEST(HealthIssueTest, MatchesComparesTheIdentifyingFields) {
  const char* json = R"({"id":1,"type":"gateway","status":"Warn","siteName":"Lab","gateway":"G1",)"
                     R"("createdAt":"2021-03-04T05:06:07Z","muted":false,"category":"disk",)"
                     R"("description":"Disk full","code":3,"codeSubject":"disk"})";
  auto a = FromJson<HealthIssue>(json);
  auto b = FromJson<HealthIssue>(json);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->Matches(*b));

  // Identifier, status, times and code do not take part.
  HealthIssue other = *b;
  other.ID = 2;
  other.IssueStatus = Status("Error");
  other.CreatedAt = Time::Unix(5);
  other.IssueCode = 9;
  EXPECT_TRUE(a->Matches(other));

  struct Edit {
    const char* name;
    std::function<void(HealthIssue&)> edit;
  };
  const Edit edits[] = {
      {"description", [](HealthIssue& i) { i.Description = "x"; }},
      {"org", [](HealthIssue& i) { i.OrgID = "o2"; }},
      {"category", [](HealthIssue& i) { i.Category = "x"; }},
      {"type", [](HealthIssue& i) { i.IssueType = "device"; }},
      {"site absent", [](HealthIssue& i) { i.SiteName.reset(); }},
      {"device present", [](HealthIssue& i) { i.DeviceID = ""; }},
      {"gateway", [](HealthIssue& i) { i.Gateway = "G2"; }},
      {"muted", [](HealthIssue& i) { i.Muted = true; }},
      {"muted-by present", [](HealthIssue& i) { i.MutedBy = ""; }},
  };
  for (const auto& e : edits) {
    HealthIssue changed = *b;
    e.edit(changed);
    EXPECT_FALSE(a->Matches(changed)) << e.name;
  }
}

TEST(HealthIssueTest, String) {
  HealthIssue i;
  i.ID = 4;
  i.IssueType = "gateway";
  i.Description = "Disk full";
  i.Gateway = "G1";
  std::string s = i.String();
  EXPECT_EQ(s.rfind("Issue (4) of type gateway: Disk full, model.HealthIssue{ID:4, ", 0), 0u) << s;
  EXPECT_NE(s.find(", Gateway:\"G1\", DeviceID:(*string)(nil), "), std::string::npos) << s;
  EXPECT_EQ(s.back(), ' ') << "absent muted-by prints as empty text: " << s;
  i.MutedBy = "ann";
  EXPECT_EQ(i.String().substr(i.String().size() - 4), " ann");
  EXPECT_EQ(platform::Sprintf("%v", i), i.String());
}

TEST(SiteHealthTest, GetIssueByIdReturnsTheFirst) {
  SiteHealth h;
  HealthIssue a;
  a.ID = 7;
  a.Description = "first";
  HealthIssue b = a;
  b.Description = "second";
  HealthIssue c;
  c.ID = 8;
  h.Issues = {c, a, b};
  auto found = h.GetIssueById(7);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->Description, "first");
  EXPECT_FALSE(h.GetIssueById(0).has_value());
  EXPECT_FALSE(SiteHealth{}.GetIssueById(7).has_value());
}

TEST(SiteHealthTest, JsonRoundTripKeepsOrderAndOmissions) {
  // Optional and empty fields absent: the zero times are still written.
  SiteHealth empty;
  EXPECT_EQ(ToJson(empty),
            R"({"orgID":"","siteName":"","status":"","gatewayCount":0,)"
            R"("gatewayIssueCount":{"muted":0,"unmuted":0},"deviceCount":0,)"
            R"("deviceIssueCount":{"muted":0,"unmuted":0},"createdAt":"0001-01-01T00:00:00Z",)"
            R"("statusChangedAt":"0001-01-01T00:00:00Z","inMaintenanceWindow":false})");

  const std::string full =
      R"({"orgID":"o","siteName":"Lab","status":"Warn","gatewayStatus":"OK","gatewayCount":2,)"
      R"("gatewayIssueCount":{"muted":1,"unmuted":2},"deviceStatus":"Warn","deviceCount":1,)"
      R"("deviceIssueCount":{"muted":0,"unmuted":3},"createdAt":"2021-03-04T05:06:07Z",)"
      R"("previousStatus":"OK","statusChangedAt":"2022-01-02T03:04:05.5Z","issues":[{"id":3,)"
      R"("type":"gateway","status":"Warn","gateway":"G1","createdAt":"2021-03-04T05:06:07Z",)"
      R"("muted":true,"mutedAt":"2021-03-05T00:00:00Z","mutedBy":"ann","category":"c",)"
      R"("description":"d","code":0,"codeSubject":""}],"inMaintenanceWindow":true})";
  // Keys in another order and in another case decode to the same record.
  const std::string shuffled =
      R"({"inMaintenanceWindow":true,"ISSUES":[{"mutedBy":"ann","id":3,"type":"gateway",)"
      R"("status":"Warn","gateway":"G1","createdAt":"2021-03-04T05:06:07Z","muted":true,)"
      R"("mutedAt":"2021-03-05T00:00:00Z","category":"c","description":"d"}],)"
      R"("orgID":"o","siteName":"Lab","status":"Warn","gatewayStatus":"OK","gatewayCount":2,)"
      R"("gatewayIssueCount":{"muted":1,"unmuted":2},"deviceStatus":"Warn","deviceCount":1,)"
      R"("deviceIssueCount":{"unmuted":3},"createdAt":"2021-03-04T05:06:07Z",)"
      R"("previousStatus":"OK","statusChangedAt":"2022-01-02T03:04:05.5Z","unknown":[1]})";
  for (const auto& input : {full, shuffled}) {
    auto h = FromJson<SiteHealth>(input);
    ASSERT_TRUE(h.has_value()) << h.error().Message();
    EXPECT_EQ(ToJson(*h), full);
    ASSERT_TRUE(h->PreviousStatus.has_value());
    EXPECT_EQ(h->PreviousStatus->Text(), "OK");
    EXPECT_EQ(h->Issues.at(0).MutedBy, "ann");
    EXPECT_FALSE(h->Issues.at(0).SiteName.has_value());
  }
}

TEST(HealthIssueTest, JsonRoundTripWithEveryOptionalField) {
  const std::string full =
      R"({"id":9,"type":"device","status":"Error","siteName":"Lab","gateway":"G1",)"
      R"("deviceId":"d1","configType":"NETWORK","createdAt":"2021-03-04T05:06:07Z",)"
      R"("muted":true,"mutedAt":"2021-03-05T00:00:00Z","mutedBy":"","category":"net",)"
      R"("description":"down","code":4,"codeSubject":"link"})";
  auto issue = FromJson<HealthIssue>(full);
  ASSERT_TRUE(issue.has_value()) << issue.error().Message();
  EXPECT_EQ(issue->MutedBy, std::optional<std::string>(""));
  EXPECT_EQ(ToJson(*issue), full);
  EXPECT_EQ(ToJson(HealthIssue{}),
            R"({"id":0,"type":"","status":"","createdAt":"0001-01-01T00:00:00Z","muted":false,)"
            R"("category":"","description":"","code":0,"codeSubject":""})");
}

TEST(GatewayHealthTest, JsonRoundTrip) {
  GatewayHealth h;
  h.OrgID = "o";
  h.GatewaySerial = "GW1";
  h.Status = Status("OK");
  h.UpdatedAt = Time::Unix(99);
  EXPECT_EQ(ToJson(h),
            R"({"orgID":"o","gatewaySerial":"GW1","status":"OK",)"
            R"("createdAt":"0001-01-01T00:00:00Z","statusChangedAt":"0001-01-01T00:00:00Z"})");
  const std::string full =
      R"({"orgID":"o","siteName":"Lab","gatewaySerial":"GW1","status":"Error",)"
      R"("createdAt":"2021-03-04T05:06:07Z","previousStatus":"Warn",)"
      R"("statusChangedAt":"2021-03-04T05:06:08+02:00"})";
  auto decoded = FromJson<GatewayHealth>(full);
  ASSERT_TRUE(decoded.has_value()) << decoded.error().Message();
  EXPECT_EQ(ToJson(*decoded), full);
  EXPECT_TRUE(decoded->UpdatedAt.IsZero());
  EXPECT_FALSE(FromJson<GatewayHealth>(R"({"createdAt":"yesterday"})").has_value());
  EXPECT_FALSE(FromJson<GatewayHealth>(R"({"status":3})").has_value());
}

TEST(DeviceHealthTest, JsonRoundTrip) {
  const std::string full =
      R"({"orgID":"o","deviceId":"d1","primaryGateway":"GW1","status":"Inactive",)"
      R"("createdAt":"2021-03-04T05:06:07Z","statusChangedAt":"0001-01-01T00:00:00Z"})";
  auto decoded = FromJson<DeviceHealth>(full);
  ASSERT_TRUE(decoded.has_value()) << decoded.error().Message();
  EXPECT_EQ(decoded->PrimaryGateway, "GW1");
  EXPECT_EQ(ToJson(*decoded), full);
}

}  // namespace
}  // namespace norvik::model
