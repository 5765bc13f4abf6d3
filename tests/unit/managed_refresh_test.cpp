/*
 * Tests ManagedRefreshes, the app-refresh settings document. The tests cover its empty form from
 * the kAppRefreshes factory, round trips through JSON text and through generic JSON objects,
 * Validate's rules for required and optional entries, and the reason IsEqualTo gives for the first
 * difference it finds. Rev builds a single AppRefresh entry, and Complete fills every required
 * entry so that each case can remove or break exactly one thing.
 */
#include "shared/configs/managed_refresh.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/format.h"
#include "platform/record.h"
#include "shared/configs/time_settings.h"

namespace norvik::shared::configs {
namespace {

using nlohmann::json;

// The arguments follow AppRefresh's initializer order of latest, minimum revision, channel. An
// entry whose minimum revision is below 1 passes Validate only with latest set.
AppRefresh Rev(std::int64_t min, bool latest = false, std::string channel = "") {
  return AppRefresh{latest, min, std::move(channel)};
}

// Every required entry present and valid.
ManagedRefreshes Complete() {
  ManagedRefreshes m;
  m.PellionAction = Rev(1);
  m.PellionConfigAction = Rev(2);
  m.KernelAction = Rev(3);
  m.CoreAction = Rev(4);
  m.ModemManagerAction = Rev(5);
  m.NetworkManagerAction = Rev(6);
  m.TarnAgentAction = Rev(7);
  m.ZaveroZazAction = Rev(8);
  // Quillon is the only required entry with minRev 0, and it is valid only because latest is true.
  m.QuillonAction = Rev(0, true);
  return m;
}

TEST(ManagedRefreshTest, FactoryMakesAnEmptyDocument) {
  // As<ManagedRefreshes> yields null for any other document type, so the first pointer check
  // guards the dereference on the next line.
  auto doc = kAppRefreshes.BaseMessage();
  ASSERT_TRUE(doc.has_value());
  ASSERT_NE(doc->As<ManagedRefreshes>(), nullptr);
  EXPECT_EQ(*doc->As<ManagedRefreshes>(), ManagedRefreshes());
}

TEST(ManagedRefreshTest, JSONFormRoundTrips) {
  // Required entries are written as null when absent, optional ones left
  // out; minRev is always written.
  const std::string empty =
      R"({"pellion":null,"pellion-configuration":null,"pellion-kernel":null,"core":null,)"
      R"("modem-manager":null,"network-manager":null,"tarn-agent":null,)"
      R"("norvik-zaverozaz":null,"norvik-quillon":null})";
  // Keys come out in the fields' declared order, and allLatest is left out while false.
  EXPECT_EQ(ManagedRefreshes().String(), empty);

  // Within an entry, latest appears only when true (quillon) and channel only when non-empty
  // (norvik-fw-loader).
  const std::string full =
      R"({"allLatest":true,"pellion":{"minRev":1},"pellion-configuration":{"minRev":2},)"
      R"("pellion-kernel":{"minRev":3},"core":{"minRev":4},"modem-manager":{"minRev":5},)"
      R"("network-manager":{"minRev":6},"tarn-agent":{"minRev":7},)"
      R"("norvik-zaverozaz":{"minRev":8},"norvik-quillon":{"latest":true,"minRev":0},)"
      R"("norvik-fw-loader":{"minRev":9,"channel":"beta"},"norvik-network-config":{"minRev":10},)"
      R"("wifi-ap":{"minRev":11},"core18":{"minRev":12},"core20":{"minRev":13},)"
      R"("bluez":{"minRev":14}})";
  ManagedRefreshes m;
  ASSERT_TRUE(m.DecodeJson(full).has_value());
  EXPECT_TRUE(m.AllLatest);
  EXPECT_EQ(m.FirmwareLoaderProperty(), Rev(9, false, "beta"));
  EXPECT_EQ(m.QuillonProperty(), Rev(0, true));
  EXPECT_EQ(m.BluezProperty(), Rev(14));
  // Re-encoding reproduces the input byte for byte, so decoding kept every field and encoding
  // writes them in the same order.
  EXPECT_EQ(m.String(), full);
  // String is also how the document prints under %v.
  EXPECT_EQ(platform::Sprintf("%v", m), full);
}

TEST(ManagedRefreshTest, GenericObjectsRoundTrip) {
  ManagedRefreshes m = Complete();
  m.BluezAction = Rev(3, false, "edge");
  auto object = m.ToJSONObject();
  ASSERT_TRUE(object.has_value());
  // The object form of an entry matches its JSON form: channel "edge" is present and the false
  // latest is absent.
  EXPECT_EQ((*object)["bluez"], (json{{"minRev", 3}, {"channel", "edge"}}));
  EXPECT_TRUE((*object)["pellion"].is_object());

  ManagedRefreshes back;
  ASSERT_TRUE(back.FromJSONObject(*object).has_value());
  EXPECT_EQ(back, m);

  // Numbers may arrive as doubles.
  ManagedRefreshes fromDouble;
  // A numeric 62.0 is accepted as revision 62, while the string "62" is rejected rather than
  // parsed.
  ASSERT_TRUE(fromDouble.FromJSONObject(json{{"core", {{"minRev", 62.0}}}}).has_value());
  EXPECT_EQ(fromDouble.CoreProperty(), Rev(62));
  ManagedRefreshes bad;
  EXPECT_FALSE(bad.FromJSONObject(json{{"core", {{"minRev", "62"}}}}).has_value());
}

TEST(ManagedRefreshTest, Validate) {
  ManagedRefreshes allLatest;
  allLatest.AllLatest = true;
  // AllLatest alone satisfies Validate, even with no entries at all.
  EXPECT_TRUE(allLatest.Validate().has_value());
  EXPECT_TRUE(Complete().Validate().has_value());

  struct Case {
    std::string name;
    ManagedRefreshes doc;
    std::string message;
  };
  // Each case breaks one entry of Complete, and an empty message means Validate must succeed.
  std::vector<Case> cases;
  {
    ManagedRefreshes m = Complete();
    m.PellionAction.reset();
    cases.push_back({"no pellion", m,
                     "managed refresh configuration is missing a required property for pellion"});
  }
  {
    ManagedRefreshes m = Complete();
    m.QuillonAction.reset();
    cases.push_back({"no quillon", m,
                     "managed refresh configuration is missing a required property for "
                     "norvik-quillon"});
  }
  // The same message for revisions 0 and -5 shows that the rule is a revision below 1 without
  // latest, whatever the sign.
  const std::string invalidCore =
      "managed refresh configuration invalid for core, if minimum revision is not at least 1, "
      "then `latest` must be set to true";
  {
    ManagedRefreshes m = Complete();
    m.CoreAction = Rev(0);
    cases.push_back({"minRev 0", m, invalidCore});
  }
  {
    ManagedRefreshes m = Complete();
    m.CoreAction = Rev(-5);
    cases.push_back({"minRev -5", m, invalidCore});
  }
  {
    ManagedRefreshes m = Complete();
    m.CoreAction = Rev(62);
    cases.push_back({"minRev 62", m, ""});
  }
  {
    ManagedRefreshes m = Complete();
    // The optional bluez entry, once present, follows the same revision rule as the required ones.
    m.BluezAction = Rev(0);
    cases.push_back({"bluez invalid", m,
                     "managed refresh configuration invalid for bluez, if minimum revision is not "
                     "at least 1, then `latest` must be set to true"});
  }
  {
    // The required entries are checked before the optional ones.
    ManagedRefreshes m = Complete();
    // A required entry is missing and an optional entry is also invalid, yet only the missing
    // required entry is reported.
    m.FirmwareLoaderAction = Rev(0);
    m.TarnAgentAction.reset();
    cases.push_back({"order", m,
                     "managed refresh configuration is missing a required property for "
                     "tarn-agent"});
  }
  for (const auto& c : cases) {
    auto st = c.doc.Validate();
    if (c.message.empty()) {
      EXPECT_TRUE(st.has_value()) << c.name;
    } else {
      // ASSERT ends the test before error() would be read on a successful result.
      ASSERT_FALSE(st.has_value()) << c.name;
      EXPECT_EQ(st.error().Message(), c.message) << c.name;
    }
  }
}

TEST(ManagedRefreshTest, IsEqualToNamesTheFirstDifference) {
  EXPECT_TRUE(Complete().IsEqualTo(Complete()).equal);

  ManagedRefreshes latest = Complete();
  latest.AllLatest = true;
  EXPECT_EQ(Complete().IsEqualTo(latest).ReasonText(),
            "managed refresh property for AllLatest does not match");

  ManagedRefreshes kernel = Complete();
  kernel.KernelAction = Rev(30);
  kernel.BluezAction = Rev(1);
  // Kernel and bluez both differ, but only kernel is reported, so the comparison stops at the
  // first difference. The two revisions are given receiver first: 3, then 30.
  EXPECT_EQ(Complete().IsEqualTo(kernel).ReasonText(),
            "managed refresh for Kernel does not match: app refreshes' minimum revision don't "
            "match 3, 30");

  ManagedRefreshes bluez = Complete();
  bluez.BluezAction = Rev(1);
  // An entry absent on one side and present on the other is reported as nil against non-nil, with
  // the present entry printed field by field.
  EXPECT_EQ(Complete().IsEqualTo(bluez).ReasonText(),
            "managed refresh for bluez does not match: comparing nil with a non-nil: "
            "&{Latest:false MinRevision:1 Channel:}");

  ManagedRefreshes channel = Complete();
  channel.WifiAPAction = Rev(1, false, "edge");
  ManagedRefreshes otherChannel = Complete();
  otherChannel.WifiAPAction = Rev(1, false, "beta");
  // The revisions and latest flags match, so the channel difference is the one reported,
  // receiver's value first.
  EXPECT_EQ(channel.IsEqualTo(otherChannel).ReasonText(),
            "managed refresh for Wifi AP does not match: app refreshes' channel don't match "
            "edge, beta");

  ManagedRefreshes quillon = Complete();
  quillon.QuillonAction = Rev(0, false);
  EXPECT_EQ(Complete().IsEqualTo(quillon).ReasonText(),
            "managed refresh for Quillon does not match: app refreshes' latest property don't "
            "match true, false");

  // Comparing against another settings type gives a type-mismatch reason that names that type.
  EXPECT_EQ(Complete().IsEqualTo(TimeSettings()).ReasonText(),
            "comparing pointer of configs.ManagedRefreshes to non-configs.ManagedRefreshes: "
            "configs.TimeSettings");
  // A single AppRefresh entry can be compared with any value as well, and the other value is
  // printed field by field.
  EXPECT_EQ(Rev(1).IsEqualTo(TimeSettings()).ReasonText(),
            "comparing pointer of configs.AppRefresh to non-configs.AppRefresh : {NTP:<nil> "
            "Zone:}");
}

}  // namespace
}  // namespace norvik::shared::configs
