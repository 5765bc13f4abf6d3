// Device records and device contexts: their JSON form, validation, counters
// and sorting.
#include "model/device.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "model/gateway.h"
#include "model/organization.h"
#include "model/site.h"
#include "platform/log.h"
#include "platform/record.h"

namespace norvik::model {
namespace {

using platform::record::FromJson;
using platform::record::TryToJson;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The parse result is dereferenced without a check, so only well-formed literals may be passed.
platform::Time At(std::string_view text) { return *platform::Time::ParseRFC3339(text); }

// The fewest fields Validate requires. The snapshot interval is 300'000'000'000 ns = 300 s,
// printed as 5m0s.
Device Complete() {
  Device d;
  d.ID = "D1";
  d.Gateway = "G1";
  d.Org = "O1";
  d.LastUpdated = At("2024-04-10T08:15:00Z");
  d.SnapshotInterval = platform::Duration(std::int64_t{300'000'000'000});
  return d;
}

// The counters of added devices; the type counts stay empty.
DevicesStats Counts(std::uint64_t ok, std::uint64_t warn, std::uint64_t error,
                    std::uint64_t unassigned) {
  DevicesStats stats;
  stats.OK = ok;
  stats.Warn = warn;
  stats.Error = error;
  stats.Unassigned = unassigned;
  return stats;
}

// Health is built from raw text, so unknown and differently cased values can reach Add.
Device WithHealth(std::string id, bool assigned, std::string_view health) {
  Device d;
  d.ID = std::move(id);
  d.Assigned = assigned;
  d.Health = shared::health::Status(health);
  return d;
}

// Times come first in the output. The snapshot interval is written as integer nanoseconds, and
// only the Assigned key is capitalized.
TEST(DeviceTest, JSONPutsTheTimesFirstAndLeavesOutWhatIsUnset) {
  Device d = Complete();
  d.LastSeen = At("2024-04-10T08:15:42Z");
  d.FirstSeen = At("2024-01-22T10:03:11Z");
  d.Site = "Harbor";
  d.LastAdv = {{"temp", 4.5}};
  d.MAC = "aa:bb";
  d.LastRSSI = -58;
  d.SmoothedRSSI = -61;
  d.Type = "temperature";
  d.AdvInterval = 1000;
  d.Groups = {"g"};
  d.Health = shared::health::kOK;
  d.Presence = shared::health::kWarn;
  d.Errors = {{"battery", "low", At("2024-04-10T07:58:20Z")}};
  d.Assigned = true;
  auto json = TryToJson(d);
  ASSERT_TRUE(json) << json.error().Message();
  EXPECT_EQ(*json,
            R"({"lastSeen":"2024-04-10T08:15:42Z","firstSeen":"2024-01-22T10:03:11Z",)"
            R"("lastUpdated":"2024-04-10T08:15:00Z","id":"D1","gateway":"G1","site":"Harbor",)"
            R"("org":"O1","lastAdv":{"temp":4.5},"mac":"aa:bb","lastRSSI":-58,)"
            R"("smoothedRSSI":-61,"type":"temperature","advInterval":1000,)"
            R"("snapshotInterval":300000000000,"groups":["g"],"health":"OK","presence":"Warn",)"
            R"("errors":[{"tag":"battery","error":"low","time":"2024-04-10T07:58:20Z"}],)"
            R"("Assigned":true})");
  auto back = FromJson<Device>(*json);
  ASSERT_TRUE(back) << back.error().Message();
  EXPECT_EQ(*back, d);

  // Zero times, zero signal strengths, no advertisement, health, presence or
  // errors: left out; the groups and "Assigned" are always there.
  auto bare = TryToJson(Device{});
  ASSERT_TRUE(bare);
  EXPECT_EQ(*bare, R"({"id":"","gateway":"","site":"","org":"","mac":"","type":"","advInterval":0,)"
                   R"("snapshotInterval":0,"groups":[],"Assigned":false})");
  // Omitted times decode back as zero times.
  auto again = FromJson<Device>(*bare);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->LastSeen.IsZero());
  EXPECT_TRUE(again->FirstSeen.IsZero());
  EXPECT_TRUE(again->LastUpdated.IsZero());
}

TEST(DeviceTest, DecodingTakesKeysInAnyOrderAndCase) {
  // Keys match in any letter case, unknown keys are skipped, and null groups are accepted. 08:00
  // at +02:00 is 06:00 UTC, and 90'000'000'000 ns prints as 1m30s.
  auto d = FromJson<Device>(
      R"({"ASSIGNED":true,"Id":"D2","snapshotinterval":90000000000,"LASTRSSI":-70,)"
      R"("lastseen":"2024-04-10T08:00:00+02:00","unknown":{"a":[1]},"groups":null})");
  ASSERT_TRUE(d) << d.error().Message();
  EXPECT_TRUE(d->Assigned);
  EXPECT_EQ(d->ID, "D2");
  EXPECT_EQ(d->SnapshotInterval.String(), "1m30s");
  EXPECT_EQ(d->LastRSSI, -70);
  EXPECT_EQ(d->LastSeen.UTC().FormatRFC3339(), "2024-04-10T06:00:00Z");
  EXPECT_TRUE(d->FirstSeen.IsZero());

  struct Case {
    const char* json;
    const char* mentions;
  };
  // A time that fails to parse is reported by its text; wrongly typed fields are reported by their
  // key.
  const Case bad[] = {
      {R"({"lastSeen":"yesterday"})", "yesterday"},
      {R"({"snapshotInterval":"5m"})", "snapshotInterval"},
      {R"({"lastRSSI":1.5})", "lastRSSI"},
      {R"({"errors":[{"time":7}]})", "time"},
      {R"({"Assigned":"yes"})", "Assigned"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.json);
    auto r = FromJson<Device>(c.json);
    ASSERT_FALSE(r);
    EXPECT_THAT(r.error().Message(), HasSubstr(c.mentions));
  }
}

TEST(DeviceTest, ValidateNamesTheFirstMissingProperty) {
  struct Case {
    const char* name;
    void (*clear)(Device&);
    const char* message;
  };
  const Case cases[] = {
      {"complete", [](Device&) {}, ""},
      {"no ID", [](Device& d) { d = Device{}; }, "device missing required property 'ID'"},
      {"no gateway", [](Device& d) { d.Gateway.clear(); },
       "device missing required property 'Gateway'"},
      {"no organization", [](Device& d) { d.Org.clear(); },
       "device missing required property 'Org ID'"},
      {"no last update", [](Device& d) { d.LastUpdated = {}; },
       "device missing required property 'Last Update'"},
      {"no snapshot interval", [](Device& d) { d.SnapshotInterval = {}; },
       "device missing required property 'Snapshot Interval'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Device d = Complete();
    c.clear(d);
    auto s = d.Validate();
    EXPECT_EQ(s ? std::string() : s.error().Message(), c.message);
  }
  // An empty device prints "device was nil" instead of the field list, and %v uses the same String
  // form.
  EXPECT_EQ(Complete().String(), "Device: [D1]; Gateway: [G1]; Org: [O1]");
  EXPECT_EQ(Device{}.String(), "device was nil");
  EXPECT_EQ(platform::Sprintf("%v", Complete()), "Device: [D1]; Gateway: [G1]; Org: [O1]");
}

TEST(DevicePropTest, ValidateAndJSON) {
  // Positional fields: name, value, last-updated time, device ID, gateway, org, then an old value
  // that the JSON leaves out.
  DeviceProp p{"battery", 92, At("2024-04-10T06:00:00Z"), "D1", "G1", "O1", 95};
  EXPECT_TRUE(p.Validate());
  EXPECT_EQ(p.String(), "Prop: 'battery'; Device: 'D1'; Gateway: [G1]; Org: [O1]");
  // The old value is the service's own.
  auto json = TryToJson(p);
  ASSERT_TRUE(json);
  EXPECT_EQ(*json, R"({"name":"battery","value":92,"lastUpdated":"2024-04-10T06:00:00Z",)"
                   R"("deviceId":"D1","gateway":"G1","org":"O1"})");
  // Unlike Device, a prop writes a null value and its zero time instead of leaving them out.
  EXPECT_EQ(*TryToJson(DeviceProp{}),
            R"({"name":"","value":null,"lastUpdated":"0001-01-01T00:00:00Z","deviceId":"",)"
            R"("gateway":"","org":""})");

  struct Case {
    void (*clear)(DeviceProp&);
    const char* missing;
  };
  const Case cases[] = {
      {[](DeviceProp& q) { q = DeviceProp{}; }, "ID"},
      {[](DeviceProp& q) { q.Gateway.clear(); }, "Gateway"},
      {[](DeviceProp& q) { q.Org.clear(); }, "Org ID"},
      {[](DeviceProp& q) { q.Name.clear(); }, "Name"},
  };
  for (const auto& c : cases) {
    DeviceProp q = p;
    c.clear(q);
    auto s = q.Validate();
    ASSERT_FALSE(s) << c.missing;
    EXPECT_EQ(s.error().Message(),
              std::string("device prop missing required property '") + c.missing + "'");
  }
}

// Which counter each device raises: an assigned one by its health, anything
// but OK and Warn as an error; an unassigned one only the unassigned count.
TEST(DevicesContextTest, AddCountsByHealthAndAssignment) {
  struct Case {
    const char* name;
    bool assigned;
    const char* health;
    DevicesStats expected;
  };
  // Health is matched exactly, so lowercase "ok" and an empty health both count as errors for an
  // assigned device.
  const Case cases[] = {
      {"assigned OK", true, "OK", Counts(1, 0, 0, 0)},
      {"assigned Warn", true, "Warn", Counts(0, 1, 0, 0)},
      {"assigned Error", true, "Error", Counts(0, 0, 1, 0)},
      {"assigned Fail", true, "Fail", Counts(0, 0, 1, 0)},
      {"assigned Unknown", true, "Unknown", Counts(0, 0, 1, 0)},
      {"assigned Inactive", true, "Inactive", Counts(0, 0, 1, 0)},
      {"assigned without health", true, "", Counts(0, 0, 1, 0)},
      {"assigned, health in other case", true, "ok", Counts(0, 0, 1, 0)},
      {"unassigned OK", false, "OK", Counts(0, 0, 0, 1)},
      {"unassigned Error", false, "Error", Counts(0, 0, 0, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh context each time, so every counter starts at zero.
    DevicesContext ctx;
    ctx.Add(WithHealth("D", c.assigned, c.health));
    EXPECT_EQ(ctx.Stats, c.expected);
    EXPECT_EQ(ctx.Assigned.size(), c.assigned ? 1u : 0u);
    EXPECT_EQ(ctx.Unassigned.size(), c.assigned ? 0u : 1u);
  }
}

TEST(DevicesContextTest, ADeviceWithoutIDIsRefusedWithAnErrorLine) {
  std::ostringstream log;
  // Logging is sent to the string stream for the two Add calls and restored before any check, so a
  // failing expectation leaves later tests logging to standard error.
  platform::log::ToStream(log);
  DevicesContext ctx;
  ctx.Add(WithHealth("", true, "OK"));
  ctx.Add(WithHealth("", false, ""));
  platform::log::ToStandardError();
  // Devices without an ID are refused whether assigned or not; nothing is listed and no counter
  // moves.
  EXPECT_EQ(ctx, DevicesContext{});
  EXPECT_THAT(log.str(), HasSubstr("error"));
  EXPECT_THAT(log.str(), HasSubstr("caught attempt to add nil device to DevicesContext"));
}

TEST(DevicesContextTest, SortDevicesOrdersEachListByIDBytes) {
  DevicesContext ctx;
  // Duplicates are kept: "a1" is added twice, stays twice and counts twice, so OK ends at 6.
  for (const char* id : {"a1", "B1", "b0", "A2", "_x", "a1"}) ctx.Add(WithHealth(id, true, "OK"));
  for (const char* id : {"z", "Z", "0"}) ctx.Add(WithHealth(id, false, ""));
  ctx.SortDevices();
  std::vector<std::string> assigned, unassigned;
  for (const auto& d : ctx.Assigned) assigned.push_back(d.ID);
  for (const auto& d : ctx.Unassigned) unassigned.push_back(d.ID);
  // Byte order puts digits before uppercase letters, uppercase before "_" (0x5F), and "_" before
  // lowercase.
  EXPECT_THAT(assigned, ElementsAre("A2", "B1", "_x", "a1", "a1", "b0"));
  EXPECT_THAT(unassigned, ElementsAre("0", "Z", "z"));
  // Sorting changes no counter.
  EXPECT_EQ(ctx.Stats, Counts(6, 0, 0, 3));
}

TEST(DevicesContextTest, AddressedContextsPutTheirOwnKeysFirst) {
  DevicesContext ctx;
  ctx.Stats.DeviceTypes = {{"door", 1}};
  ctx.Add(WithHealth("D1", true, "OK"));

  GWDevicesContext gw;
  // Copies only the base part into the gateway context before its address is set.
  static_cast<DevicesContext&>(gw) = ctx;
  gw.Gateway = "G1";
  gw.OrgID = "O1";
  EXPECT_THAT(*TryToJson(gw),
              ::testing::StartsWith(R"({"gateway":"G1","orgID":"O1","stats":{"ok":1,"warn":0,)"
                                    R"("error":0,"unassigned":0,"unknown":0,)"
                                    R"("deviceTypes":{"door":1}},"assigned":[{)"));
  // Empty lists are left out; the counters never are.
  EXPECT_EQ(*TryToJson(SiteDevicesContext{{}, "Harbor", "O1"}),
            R"({"site":"Harbor","orgID":"O1","stats":{"ok":0,"warn":0,"error":0,)"
            R"("unassigned":0,"unknown":0,"deviceTypes":{}}})");
  EXPECT_THAT(*TryToJson(OrgDevicesContext{{}, "Demo Org", "O1"}),
              ::testing::StartsWith(R"({"org":"Demo Org","orgID":"O1","stats":{)"));

  DeviceContext one;
  one.Device = Complete();
  auto json = TryToJson(one);
  ASSERT_TRUE(json);
  auto parsed = nlohmann::ordered_json::parse(*json);
  std::vector<std::string> keys;
  for (auto it = parsed.begin(); it != parsed.end(); ++it) keys.push_back(it.key());
  // Keys come out in declaration order, and decoding gives back an equal context.
  EXPECT_THAT(keys, ElementsAre("device", "props", "healthStatus", "healthChangedAt", "stats"));
  auto back = FromJson<DeviceContext>(*json);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, one);
}

TEST(DevicesContextTest, ConversionsAddressTheSameDevices) {
  DevicesContext ctx;
  ctx.Add(WithHealth("D1", true, "Warn"));
  ctx.Add(WithHealth("D2", false, ""));

  // Each conversion copies the base context unchanged and adds the address taken from the gateway,
  // site or organization.
  GWDevicesContext gw = ctx.ToGatewayContextMessage(Gateway("G1").WithOrgID("O1"));
  EXPECT_EQ(gw.Gateway, "G1");
  EXPECT_EQ(gw.OrgID, "O1");
  EXPECT_EQ(static_cast<const DevicesContext&>(gw), ctx);

  Site site;
  site.Name = "Harbor";
  site.OrganizationID = "O1";
  SiteDevicesContext s = ctx.ToSiteContextMessage(site);
  EXPECT_EQ(s.Site, "Harbor");
  EXPECT_EQ(s.OrgID, "O1");
  EXPECT_EQ(static_cast<const DevicesContext&>(s), ctx);

  Organization org("Demo Org", "store");
  org.WithID("O1");
  OrgDevicesContext o = ctx.ToOrgContextMessage(org);
  EXPECT_EQ(o.Org, "Demo Org");
  EXPECT_EQ(o.OrgID, "O1");
  EXPECT_EQ(static_cast<const DevicesContext&>(o), ctx);
}

}  // namespace
}  // namespace norvik::model
