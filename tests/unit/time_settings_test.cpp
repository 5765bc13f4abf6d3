/*
 * Checks the time configuration document: the kTime factory's empty document, an exact JSON round
 * trip, zone validation, Redacted, and the reason text IsEqualTo gives for the first difference it
 * meets. Time builds a settings value from a zone and optional NTP servers. Encode writes any
 * Settings through a JsonWriter into a string.
 */
#include "shared/configs/time_settings.h"

#include <gtest/gtest.h>

#include "platform/record.h"
#include "shared/configs/eap_mode.h"

namespace norvik::shared::configs {
namespace {

TimeSettings Time(std::string zone, std::optional<NTPConfig> ntp = std::nullopt) {
  TimeSettings t;
  t.Zone = std::move(zone);
  t.NTP = std::move(ntp);
  return t;
}

std::string Encode(const Settings& doc) {
  std::string out;
  platform::record::JsonWriter w(out);
  doc.EncodeJson(w);
  return out;
}

TEST(TimeSettingsTest, FactoryMakesAnEmptyDocument) {
  // BaseMessage yields a holder whose As<TimeSettings> is non-null and equals an empty zone with
  // no NTP servers.
  auto doc = kTime.BaseMessage();
  ASSERT_TRUE(doc.has_value());
  ASSERT_NE(doc->As<TimeSettings>(), nullptr);
  EXPECT_EQ(*doc->As<TimeSettings>(), Time(""));
}

TEST(TimeSettingsTest, JSONFormRoundTrips) {
  // Absent NTP servers are written as null.
  for (const char* text : {R"({"ntp":{"server":"ntp1.example.com","backup":"ntp2.example.com"},)"
                           R"("zone":"America/Los_Angeles"})",
                           R"({"ntp":null,"zone":""})"}) {
    TimeSettings t;
    ASSERT_TRUE(t.DecodeJson(text).has_value()) << text;
    // Decoding and then encoding must give the very same text, so the writer emits ntp before zone
    // and writes missing NTP servers as null.
    EXPECT_EQ(Encode(t), text);
  }
}

TEST(TimeSettingsTest, Validate) {
  // An empty zone passes alongside real zone names.
  for (const char* zone : {"America/Los_Angeles", "UTC", "", "Europe/Oslo"}) {
    EXPECT_TRUE(Time(zone).Validate().has_value()) << zone;
  }
  // Zone names must match in exact letter case, and a path-like name is refused. The message
  // quotes the zone in parentheses.
  for (const char* zone : {"Mars/Olympus_Mons", "america/los_angeles", "../../etc/passwd"}) {
    auto st = Time(zone).Validate();
    ASSERT_FALSE(st.has_value()) << zone;
    EXPECT_EQ(st.error().Message(), std::string("time configuration requires a valid timezone; (") +
                                        zone + ") is invalid");
  }
}

// How every path reads a time document (the generic object among them) is
// the agreement table of settings_test.cpp.

TEST(TimeSettingsTest, RedactedIsAnEqualCopy) {
  // Redacted returns the copy behind a pointer-like holder. For these settings the copy equals the
  // original, NTP servers included.
  auto copy = Time("UTC", NTPConfig{"a", "b"}).Redacted();
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(*dynamic_cast<TimeSettings*>(copy->get()), Time("UTC", NTPConfig{"a", "b"}));
}

TEST(TimeSettingsTest, IsEqualToNamesTheFirstDifference) {
  const NTPConfig ab{"a", "b"};
  struct Case {
    TimeSettings a, b;
    std::string reason;
  };
  // The zone is compared before NTP, so the third case names only the zone even though the servers
  // differ too. Within NTPConfig the backup is compared before the server, so the {x, c} case
  // names only the backup.
  const Case cases[] = {
      {Time("UTC", ab), Time("UTC", ab), ""},
      {Time("UTC"), Time("UTC"), ""},
      {Time("UTC", ab), Time("Europe/Oslo", NTPConfig{"x", "y"}),
       "time configs' zones don't match: reflect.DeepEquals fails comparing types string & "
       "string : \n\"UTC\" and \n\"Europe/Oslo\""},
      {Time("UTC"), Time("UTC", ab), "comparing nil with a non-nil: &{Server:a Backup:b}"},
      {Time("UTC", ab), Time("UTC"), "comparing a non-nil with a nil: &{Server:a Backup:b}"},
      {Time("UTC", ab), Time("UTC", NTPConfig{"x", "c"}),
       "time configs' ntp configs don't match: backup property for NTPConfigs don't match "
       "{Server:a Backup:b}, {Server:x Backup:c}"},
      {Time("UTC", ab), Time("UTC", NTPConfig{"x", "b"}),
       "time configs' ntp configs don't match: server property for NTPConfigs don't match "
       "{Server:a Backup:b}, {Server:x Backup:b}"},
  };
  for (const auto& c : cases) {
    auto e = c.a.IsEqualTo(c.b);
    // The equal flag must be true exactly when the expected reason is empty.
    EXPECT_EQ(e.equal, c.reason.empty()) << c.reason;
    EXPECT_EQ(e.ReasonText(), c.reason);
  }
  // Comparing against another configuration type, in either direction, reports a type mismatch
  // instead of a field difference.
  EXPECT_EQ(Time("UTC").IsEqualTo(EAPMode()).ReasonText(),
            "comparing pointer of configs.TimeSettings to non-configs.TimeSettings : "
            "configs.EAPMode");
  EXPECT_EQ(ab.IsEqualTo(Time("UTC")).ReasonText(),
            "comparing pointer of configs.NTPConfig to non-configs.NTPConfig : {NTP:<nil> "
            "Zone:UTC}");
}

}  // namespace
}  // namespace norvik::shared::configs
