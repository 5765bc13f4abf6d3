// Device events: their JSON forms, and the table that makes an empty event
// of a named kind to decode into.
#include "shared/devices/events.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/record.h"

namespace norvik::shared::devices {
namespace {

using ::testing::ElementsAre;

// EventTypes is walked as name and maker pairs; ElementsAre fixes both the set of kinds and their
// order, so adding a kind changes this list.
TEST(DeviceEventsTest, EventTypesMakeEmptyEventsOfTheirKind) {
  std::vector<std::string> names;
  for (const auto& [name, make] : EventTypes()) names.push_back(name);
  EXPECT_THAT(names, ElementsAre("DeviceReportEvent", "PropUpdateEvent"));
  EXPECT_NE(dynamic_cast<DeviceReportEvent*>(NewEvent("DeviceReportEvent").get()), nullptr);
  EXPECT_NE(dynamic_cast<PropUpdateEvent*>(NewEvent("PropUpdateEvent").get()), nullptr);
  // Names match case-sensitively: a lower-case first letter gives null, and so does an empty name.
  EXPECT_EQ(NewEvent("deviceReportEvent"), nullptr);
  EXPECT_EQ(NewEvent(""), nullptr);
}

TEST(DeviceEventsTest, ADeviceReportTravelsFlat) {
  auto event = NewEvent("DeviceReportEvent");
  ASSERT_TRUE(event);
  // A device report is one flat object: event type, device identity and readings all sit at the
  // top level.
  ASSERT_TRUE(event->DecodeJSON(
      R"({"eventType":"DeviceReportEvent","cause":"advertisement","assigned":true,)"
      R"("health":"OK","presence":"OK","deviceId":"D1","mac":"aa:bb","deviceType":"door",)"
      R"("lastRssi":-70,"smoothRssi":-68,"firstSeen":"2024-04-10T08:00:00Z",)"
      R"("lastAdv":{"open":false},"advIvl":1000})"));
  EXPECT_EQ(event->GetType(), "DeviceReportEvent");
  EXPECT_EQ(event->GetDeviceID(), "D1");
  EXPECT_EQ(event->GetMAC(), "aa:bb");
  EXPECT_EQ(event->GetDeviceType(), "door");
  // EncodeJSON returns a result that must hold text before it can be compared.
  auto json = event->EncodeJSON();
  ASSERT_TRUE(json);
  // Empty optional parts left out; the absent last sighting is null.
  EXPECT_EQ(*json,
            R"({"eventType":"DeviceReportEvent","cause":"advertisement","assigned":true,)"
            R"("health":"OK","presence":"OK","deviceId":"D1","mac":"aa:bb","deviceType":"door",)"
            R"("lastRssi":-70,"smoothRssi":-68,"firstSeen":"2024-04-10T08:00:00Z",)"
            R"("lastSeen":null,"lastAdv":{"open":false},"advIvl":1000})");
}

TEST(DeviceEventsTest, PropUpdates) {
  auto event = NewEvent("PropUpdateEvent");
  ASSERT_TRUE(event);
  // The MAC key is written "MAC" here yet still fills the MAC field; encoding writes it back as
  // "mac".
  ASSERT_TRUE(event->DecodeJSON(
      R"({"eventType":"PropUpdateEvent","deviceId":"D1","MAC":"aa:bb","timestamp":"t",)"
      R"("deviceType":"door","props":{"open":{"newValue":true,"oldValue":false}}})"));
  const auto& update = dynamic_cast<const PropUpdateEvent&>(*event);
  EXPECT_EQ(update.MAC, "aa:bb");
  ASSERT_EQ(update.Props.size(), 1u);
  // Props are keyed by property name, each entry holding a new and an old value.
  EXPECT_EQ(update.Props.at("open").NewValue, true);
  EXPECT_EQ(*event->EncodeJSON(),
            R"({"eventType":"PropUpdateEvent","deviceId":"D1","mac":"aa:bb","timestamp":"t",)"
            R"("deviceType":"door","props":{"open":{"newValue":true,"oldValue":false}}})");
  // A props value that is an array instead of an object makes decoding fail.
  EXPECT_FALSE(event->DecodeJSON(R"({"props":[]})"));
}

}  // namespace
}  // namespace norvik::shared::devices
