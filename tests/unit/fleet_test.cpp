/*
 * Tests Fleet, the simulator's gateway store keyed by organization and serial. Listing gives one
 * organization's gateways, ordered by serial, as shared JSON text with or without metrics. That
 * text is kept until Put or Change alters the fleet. Find and Change see only gateways of the
 * named organization. The last test runs a simulator and checks that the HTTP listing is the
 * cached text and that a truncating fault cuts it short.
 */
#include "sim/fleet.h"

#include <gtest/gtest.h>

#include "platform/record.h"
#include "sim/simulator.h"
#include "support/sim_test_client.h"

namespace norvik::sim {
namespace {

// Every gateway gets one tag; withMetrics adds metrics with a timestamp so that leaving them out
// shows in the JSON.
marshal::Gateway Gw(std::string serial, std::string org, bool withMetrics) {
  marshal::Gateway gw;
  gw.Serial = std::move(serial);
  gw.OrganizationID = std::move(org);
  gw.Tags = {{"k", "v", false}};
  if (withMetrics) {
    gw.LastMetrics = marshal::GatewayMetrics{};
    gw.LastMetrics->Timestamp = "T";
  }
  return gw;
}

marshal::GatewaysList Decode(const std::string& json) {
  auto list = platform::record::FromJson<marshal::GatewaysList>(json);
  EXPECT_TRUE(list.has_value()) << json;
  // If decoding fails the test has already failed; the empty list keeps the comparisons running.
  return list.value_or(marshal::GatewaysList{});
}

TEST(FleetTest, ListingHoldsTheOrganizationsGatewaysBySerial) {
  Fleet fleet;
  fleet.Put(Gw("B", "org", true));
  fleet.Put(Gw("A", "org", false));
  fleet.Put(Gw("C", "other", true));

  // Listing returns a result holding a pointer to the text, hence the double dereference.
  auto with = fleet.Listing("org", true);
  ASSERT_TRUE(with.has_value());
  // B was put before A, yet A comes first; C belongs to another organization and is absent.
  EXPECT_EQ(Decode(**with), (marshal::GatewaysList{{Gw("A", "org", false), Gw("B", "org", true)}}));

  // Without metrics the same gateways, their metrics left out.
  auto without = fleet.Listing("org", false);
  ASSERT_TRUE(without.has_value());
  EXPECT_EQ(Decode(**without),
            (marshal::GatewaysList{{Gw("A", "org", false), Gw("B", "org", false)}}));
  // An organization without gateways still gets an empty array.
  EXPECT_EQ(**fleet.Listing("nobody", true), R"({"gateways":[]})");
}

TEST(FleetTest, ListingIsKeptUntilTheFleetChanges) {
  Fleet fleet;
  fleet.Put(Gw("A", "org", false));
  auto first = *fleet.Listing("org", true);
  EXPECT_EQ(*fleet.Listing("org", true), first);  // the same text, not encoded again
  // Find is read-only and does not drop the cached listing.
  ASSERT_NE(fleet.Find("org", "A"), nullptr);
  EXPECT_EQ(*fleet.Listing("org", true), first);

  // Change hands out a modifiable gateway and drops the cached listing, so the next call encodes
  // afresh.
  fleet.Change("org", "A")->SiteName = "Lab";
  auto changed = *fleet.Listing("org", true);
  EXPECT_NE(changed, first);
  EXPECT_EQ(Decode(*changed).Gateways.at(0).SiteName, "Lab");
  // The earlier answer stays intact for whoever still sends it.
  EXPECT_EQ(Decode(*first).Gateways.at(0).SiteName, "");

  // Put also drops the cache, and the new gateway shows up.
  fleet.Put(Gw("B", "org", false));
  EXPECT_EQ(Decode(**fleet.Listing("org", true)).Gateways.size(), 2u);
}

TEST(FleetTest, GatewaysOfAnotherOrganizationAreUnknown) {
  Fleet fleet;
  fleet.Put(Gw("A", "org", false));
  EXPECT_NE(fleet.Find("org", "A"), nullptr);
  EXPECT_EQ(fleet.Find("other", "A"), nullptr);
  EXPECT_EQ(fleet.Change("other", "A"), nullptr);
  EXPECT_EQ(fleet.Find("org", "Z"), nullptr);
}

// The cached listing travels from its shared text; a truncating fault still
// cuts it.
TEST(FleetTest, SharedListingIsServedWholeOrCut) {
  Options options;
  options.gateways = 50;
  Simulator sim(options);
  ASSERT_TRUE(sim.Start().has_value());
  testing::FetchOptions o;
  o.headers = {"X-Norvik-Api-Token: " + std::string(demo::kAPIToken),
               "X-Norvik-Api-Secret: " + std::string(demo::kAPISecret)};
  auto whole = testing::Fetch(sim.Endpoint() + "/gateways?includeLastMetrics=true", o);
  ASSERT_TRUE(whole.ok()) << whole.error;
  EXPECT_EQ(whole.status, 200);
  EXPECT_EQ(Decode(whole.body).Gateways.size(), 50u);
  std::string cached;
  // WithState gives access to the running simulator's state; the cached text read there must equal
  // the HTTP body byte for byte.
  sim.WithState(
      [&](State& s) { cached = **s.fleet.Listing(std::string(demo::kOrganizationID), true); });
  EXPECT_EQ(whole.body, cached);

  // The fault is keyed by method and path, and ends the response after at most 100 bytes, which
  // the 50-gateway listing exceeds.
  sim.SetFault("GET /v1/gateways", Fault::TruncatedBody({}, 100));
  auto cut = testing::Fetch(sim.Endpoint() + "/gateways?includeLastMetrics=true", o);
  EXPECT_FALSE(cut.ok());
  EXPECT_LE(cut.body.size(), 100u);
}

}  // namespace
}  // namespace norvik::sim
