/*
 * Checks the hand-built demo fleet and the generated fleet against what the views and the JSON
 * codec need. SeedFleet fills a State's fleet with gateways, health records and metrics histories,
 * all keyed by serial. The tests read these back through Gateways(), health and metrics.
 * GenerateFleet builds a fleet from a count. Its test compares two runs and counts features across
 * every gateway, so it relies on the output being fixed for a given count.
 */
#include "sim/demo_fleet.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/record.h"
#include "shared/validation/gateway_serial.h"
#include "sim/demo.h"

namespace norvik::sim::demo {
namespace {

// The fleet's lookups and Listing take the organization ID as std::string, so the view constant is
// copied once here.
const std::string kOrg(kOrganizationID);

// Uses map::at, so a serial missing from the fleet throws std::out_of_range and fails the test
// instead of reading a null gateway.
const marshal::Gateway& At(const State& s, std::string_view serial) {
  return s.fleet.Gateways().at(std::string(serial));
}

TEST(DemoFleetTest, EveryGatewayTravelsAsJSONUnchanged) {
  State s;
  SeedFleet(s);
  ASSERT_EQ(s.fleet.Size(), 5u);
  // Each gateway needs a well-formed serial, the demo organization, an exact operator== round trip
  // through JSON, and a health record stored under the same serial.
  for (const auto& [serial, gw] : s.fleet.Gateways()) {
    EXPECT_TRUE(shared::validation::GatewaySerial(serial)) << serial;
    EXPECT_EQ(gw.OrganizationID, kOrg);
    auto json = platform::record::TryToJson(gw);
    ASSERT_TRUE(json.has_value()) << serial;
    auto back = platform::record::FromJson<marshal::Gateway>(*json);
    ASSERT_TRUE(back.has_value()) << back.error().Message();
    EXPECT_EQ(*back, gw) << serial;
    EXPECT_TRUE(s.fleet.health.contains(serial)) << serial;
    EXPECT_EQ(s.fleet.health.at(serial).GatewaySerial, serial);
  }
}

// The kinds of gateway the views tell apart, each present.
TEST(DemoFleetTest, HoldsEveryKindTheViewsShow) {
  State s;
  SeedFleet(s);
  // The full gateway carries every optional section a view can show: site tags, pipelines, cloud
  // connectors, a refreshable app, a cellular interface with a SIM, a Wi-Fi connection, users,
  // metadata and metrics.
  const auto& full = At(s, kFullGateway);
  EXPECT_FALSE(full.SiteName.empty());
  ASSERT_TRUE(full.SiteTags.has_value());
  EXPECT_FALSE(full.SiteTags->empty());
  ASSERT_TRUE(full.PipelineHealth.has_value());
  EXPECT_FALSE(full.PipelineHealth->Pipelines->empty());
  EXPECT_FALSE(full.PipelineHealth->CloudConnectors->empty());
  EXPECT_TRUE(std::any_of(full.AppStatuses.begin(), full.AppStatuses.end(),
                          [](const auto& a) { return a.Refreshable(); }));
  EXPECT_TRUE(std::any_of(full.Interfaces.begin(), full.Interfaces.end(),
                          [](const auto& i) { return i.Cell && !i.Cell->SIM.empty(); }));
  EXPECT_TRUE(std::any_of(full.Connections.begin(), full.Connections.end(),
                          [](const auto& c) { return !c.SSID.empty(); }));
  EXPECT_FALSE(full.Users.empty());
  EXPECT_FALSE(full.Metadata.empty());
  EXPECT_TRUE(full.LastMetrics.has_value());

  // The bare gateway has the minimum: no metrics, health status or type, and one interface whose
  // cell metadata sets only its first field.
  const auto& bare = At(s, kBareGateway);
  EXPECT_FALSE(bare.LastMetrics.has_value());
  EXPECT_TRUE(bare.HealthStatus.empty());
  EXPECT_TRUE(bare.Type.empty());
  ASSERT_EQ(bare.Interfaces.size(), 1u);
  EXPECT_TRUE(bare.Interfaces[0].IPs.empty());
  EXPECT_EQ(bare.Interfaces[0].Cell, (marshal::GatewayCellMetadata{"356938035643811", "", "", ""}));
  // Joining the two strings checks in one comparison that both the IP and the interface name are
  // empty; at(0) throws if there is no connection.
  EXPECT_EQ(bare.Connections.at(0).IP + bare.Connections.at(0).Interface, "");

  const auto& eap = At(s, kEAPGateway);
  EXPECT_FALSE(eap.EAPModeChannel.empty());
  // LastMetrics is dereferenced without a check, so this also requires the EAP gateway to report
  // metrics, just with a zero memory total.
  EXPECT_EQ(eap.LastMetrics->Memory.Total, 0);
  EXPECT_FALSE(eap.SiteTags.has_value());

  const auto& faulty = At(s, kFaultyGateway);
  // PipelineHealth itself must be present here; only its pipeline list is unset.
  EXPECT_FALSE(faulty.PipelineHealth->Pipelines.has_value());
  EXPECT_FALSE(faulty.LikelyUp);
}

TEST(DemoFleetTest, MetricsHistoryIsADayInOrder) {
  State s;
  SeedFleet(s);
  // Timestamps are compared as strings. This orders them in time only because all of them use the
  // same fixed-width UTC RFC 3339 form.
  const auto& history = s.fleet.metrics.at(std::string(kFullGateway));
  ASSERT_EQ(history.size(), 8u);
  EXPECT_EQ(history.front().Timestamp, "2024-04-09T11:15:00Z");
  EXPECT_EQ(history.back().Timestamp, "2024-04-10T08:15:00Z");
  for (std::size_t i = 1; i < history.size(); ++i) {
    EXPECT_LT(history[i - 1].Timestamp, history[i].Timestamp);
  }
  const auto& faulty = s.fleet.metrics.at(std::string(kFaultyGateway));
  // Exactly one sample of the faulty gateway has a disk reading whose PercentUsed comes out
  // negative.
  EXPECT_EQ(std::count_if(faulty.begin(), faulty.end(),
                          [](const auto& m) { return m.Disk.PercentUsed() < 0; }),
            1);
  // The newly added gateway has no history entry at all, not an empty one.
  EXPECT_FALSE(s.fleet.metrics.contains(std::string(kNewGateway)));
}

TEST(GeneratedFleetTest, SameOnEveryRunAndVaried) {
  State a;
  State b;
  // Two separate states given the same count must produce equal gateway maps. The first key in map
  // order is the lowest generated serial.
  GenerateFleet(a, 2000);
  GenerateFleet(b, 2000);
  ASSERT_EQ(a.fleet.Size(), 2000u);
  EXPECT_EQ(a.fleet.Gateways(), b.fleet.Gateways());
  EXPECT_EQ(a.fleet.Gateways().begin()->first, "HV000000000001");

  std::size_t withMetrics = 0, onSite = 0, withWifi = 0, withCell = 0;
  std::set<std::size_t> appCounts;
  for (const auto& [serial, gw] : a.fleet.Gateways()) {
    ASSERT_TRUE(shared::validation::GatewaySerial(serial)) << serial;
    withMetrics += gw.LastMetrics.has_value();
    onSite += !gw.SiteName.empty();
    // Wi-Fi is counted only when the second interface is wlan0; cellular is counted when any
    // interface carries cell metadata.
    withWifi += gw.Interfaces.size() > 1 && gw.Interfaces[1].Name == "wlan0";
    withCell += std::any_of(gw.Interfaces.begin(), gw.Interfaces.end(),
                            [](const auto& i) { return i.Cell.has_value(); });
    appCounts.insert(gw.AppStatuses.size());
  }
  // Most gateways report metrics and sit on a site, not all of them.
  EXPECT_GT(withMetrics, 1600u);
  // With 2000 gateways, more than 1600 means over 80% report metrics, and the upper bound requires
  // at least one without.
  EXPECT_LT(withMetrics, 2000u);
  EXPECT_GT(onSite, 1400u);
  EXPECT_LT(onSite, 2000u);
  EXPECT_GT(withWifi, 400u);
  EXPECT_GT(withCell, 300u);
  // Across the fleet, app counts take exactly the values 2 to 5, with none missing and no others.
  EXPECT_EQ(appCounts, (std::set<std::size_t>{2, 3, 4, 5}));

  // Listing returns a wrapper around a pointer to JSON text, hence the double dereference.
  // Decoding that text must give back all 2000 gateways.
  auto listing = a.fleet.Listing(kOrg, true);
  ASSERT_TRUE(listing.has_value());
  auto decoded = platform::record::FromJson<marshal::GatewaysList>(**listing);
  ASSERT_TRUE(decoded.has_value()) << decoded.error().Message();
  EXPECT_EQ(decoded->Gateways.size(), 2000u);
}

}  // namespace
}  // namespace norvik::sim::demo
