#include "sim/demo_devices.h"

#include <gtest/gtest.h>

#include "platform/record.h"
#include "sim/demo.h"
#include "sim/demo_fleet.h"

namespace norvik::sim::demo {
namespace {

// Every demo device is a valid record that travels as JSON unchanged, seen
// by a gateway of the demo fleet at that gateway's site; properties and
// health records name the device and its gateway.
TEST(DemoDevicesTest, EveryDeviceFitsTheDemoFleet) {
  State s;
  SeedFleet(s);
  SeedDevices(s);
  const auto& devices = s.devices.byOrganization.at(std::string(kOrganizationID));
  ASSERT_EQ(devices.size(), 6u);
  auto checkSeenBy = [&](const model::Device& d) {
    const marshal::Gateway* gw = s.fleet.Find(std::string(kOrganizationID), d.Gateway);
    ASSERT_NE(gw, nullptr) << d.ID << " " << d.Gateway;
    EXPECT_EQ(d.Site, gw->SiteName) << d.ID;
  };
  for (const auto& [id, tracked] : devices) {
    SCOPED_TRACE(id);
    const model::Device& d = tracked.device;
    EXPECT_EQ(d.ID, id);
    EXPECT_TRUE(d.Validate()) << d.Validate().error().Message();
    auto json = platform::record::TryToJson(d);
    ASSERT_TRUE(json);
    auto back = platform::record::FromJson<model::Device>(*json);
    ASSERT_TRUE(back) << back.error().Message();
    EXPECT_EQ(*back, d);
    checkSeenBy(d);
    for (const auto& seen : tracked.sightings) {
      EXPECT_FALSE(seen.Assigned);
      EXPECT_NE(seen.Gateway, d.Gateway);
      checkSeenBy(seen);
    }
    for (const auto& p : tracked.props) {
      EXPECT_TRUE(p.Validate());
      EXPECT_EQ(p.DeviceID, id);
      EXPECT_EQ(p.Gateway, d.Gateway);
    }
    if (tracked.health) {
      EXPECT_TRUE(tracked.health->Validate());
      EXPECT_EQ(tracked.health->DeviceID, id);
      EXPECT_EQ(tracked.health->PrimaryGateway, d.Gateway);
      EXPECT_EQ(tracked.health->Status, d.Health);
    }
  }
}

}  // namespace
}  // namespace norvik::sim::demo
