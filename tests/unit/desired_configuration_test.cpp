/*
 * Tests how DesiredConfiguration decodes, encodes, validates, prints and compares. UnmarshalJSON
 * takes the text and a settings factory. FakeFactory supplies the TIME settings document, so
 * settings decode into a FakeTime reached through Settings.As<FakeTime>(). Error messages are
 * checked word for word, including the echo of the input object. Several tests check that the
 * password inside the settings never appears in messages or printed text. Good() builds the valid
 * baseline that each table case then edits.
 */
#include "shared/configs/desired_configuration.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/format.h"
#include "platform/record.h"
#include "shared/secrets/redactor.h"
#include "unit/fake_settings.h"

namespace norvik::shared::configs {
namespace {

using testfakes::FakeDoc;
using testfakes::FakeFactory;
using testfakes::FakeTime;

// Every key is set, in the order the encoder writes them, so decoding and re-encoding must
// reproduce this text exactly.
const char* const kFull =
    R"({"type":"TIME","version":3,"serial":"GW1","org":"o1","created":1700,)"
    R"("settings":{"zone":"UTC","password":"hunter2"},"diffFromVersion":2,"meta":"x"})";

TEST(DesiredConfigurationTest, UnmarshalJSON) {
  DesiredConfiguration d;
  auto st = d.UnmarshalJSON(kFull, FakeFactory());
  ASSERT_TRUE(st.has_value()) << st.error().Message();
  EXPECT_EQ(d.ConfigType, kTime);
  EXPECT_EQ(d.Version, 3);
  EXPECT_EQ(d.Serial, "GW1");
  EXPECT_EQ(d.OrgID, "o1");
  EXPECT_EQ(d.CreatedAt, 1700);
  EXPECT_EQ(d.DiffFrom, 2);
  EXPECT_EQ(d.Meta.Text(), "x");
  ASSERT_NE(d.Settings.As<FakeTime>(), nullptr);
  EXPECT_EQ(d.Settings.As<FakeTime>()->Zone, "UTC");
  EXPECT_EQ(d.Settings.As<FakeTime>()->Password, "hunter2");

  // Encoding writes the declared keys in order.
  auto json = platform::record::TryToJson(d);
  ASSERT_TRUE(json.has_value());
  // The exact match also shows that JSON encoding keeps the settings password; only messages and
  // printed forms hide it.
  EXPECT_EQ(*json, kFull);
}

TEST(DesiredConfigurationTest, OptionalKeysAndNulls) {
  // A null settings value decodes to no settings, a null meta to an empty meta, and an absent
  // diffFromVersion to 0. On encoding, settings is still written as null, but meta and
  // diffFromVersion are left out.
  DesiredConfiguration d;
  auto st = d.UnmarshalJSON(
      R"({"type":"TIME","version":1,"serial":"S","org":"o","created":5,"settings":null,"meta":null})",
      FakeFactory());
  ASSERT_TRUE(st.has_value()) << st.error().Message();
  EXPECT_FALSE(d.Settings.has_value());
  EXPECT_TRUE(d.Meta.empty());
  EXPECT_EQ(d.DiffFrom, 0);
  EXPECT_EQ(*platform::record::TryToJson(d),
            R"({"type":"TIME","version":1,"serial":"S","org":"o","created":5,"settings":null})");
}

// One input that must fail, with its exact expected message.
struct DecodeCase {
  const char* name;
  const char* input;
  const char* message;
};

TEST(DesiredConfigurationTest, UnmarshalJSONFailures) {
  // Missing-field messages echo the input as map[...] with sorted keys, showing null as <nil>; the
  // input null reads as an empty map. The type is checked first. A present type that is invalid
  // (APP_SET) or has no decoder in the factory (NETWORK) fails before any other field. Serial is
  // reported before org, and org before version or created.
  const DecodeCase cases[] = {
      {"no type", R"({"serial":"S"})",
       "unmarshaling error: expected field type was not present.  map[serial:S]."},
      {"null type", R"({"type":null})",
       "unmarshaling error: expected field type was not present.  map[type:<nil>]."},
      {"empty input", "null", "unmarshaling error: expected field type was not present.  map[]."},
      {"stored type only", R"({"type":"APP_SET"})", "APP_SET is not a valid config type"},
      {"no decoder", R"({"type":"NETWORK","settings":{}})",
       "no decoder available for config setting for NETWORK"},
      {"no serial", R"({"type":"TIME","org":"o"})",
       "unmarshaling error: expected field serial was not present.  map[org:o type:TIME]."},
      {"null org", R"({"type":"TIME","serial":"S","org":null})",
       "unmarshaling error: expected field org was not present.  map[org:<nil> serial:S "
       "type:TIME]."},
      {"no version", R"({"type":"TIME","serial":"S","org":"o","created":1})",
       "unmarshaling error: expected field version was not present.  map[created:1 org:o "
       "serial:S type:TIME]."},
      {"no created", R"({"type":"TIME","serial":"S","org":"o","version":1})",
       "unmarshaling error: expected field created was not present.  map[org:o serial:S "
       "type:TIME version:1]."},
  };
  for (const auto& c : cases) {
    // A fresh record for each case, so no field set by an earlier input can hide a missing one.
    DesiredConfiguration d;
    auto st = d.UnmarshalJSON(c.input, FakeFactory());
    ASSERT_FALSE(st.has_value()) << c.name;
    EXPECT_EQ(st.error().Message(), c.message) << c.name;
  }
}

TEST(DesiredConfigurationTest, WrongKindsFail) {
  // Every value here has the wrong JSON kind: a numeric type, an array, a numeric zone inside the
  // settings, a quoted version and a fractional diffFromVersion. Only the failure is checked.
  for (
      const char* input : {
          R"({"type":5})",
          R"([1,2])",
          R"({"type":"TIME","settings":{"zone":5},"serial":"S","org":"o","version":1,"created":1})",
          R"({"type":"TIME","serial":"S","org":"o","version":"1","created":1})",
          R"({"type":"TIME","serial":"S","org":"o","version":1,"created":1,"diffFromVersion":1.5})",
      }) {
    DesiredConfiguration d;
    EXPECT_FALSE(d.UnmarshalJSON(input, FakeFactory()).has_value()) << input;
  }
}

TEST(DesiredConfigurationTest, MissingFieldMessageRedactsTheObject) {
  DesiredConfiguration d;
  auto st = d.UnmarshalJSON(
      R"({"type":"TIME","settings":{"zone":"UTC","password":"hunter2"},"token":"abc"})",
      FakeFactory());
  ASSERT_FALSE(st.has_value());
  const std::string& m = st.error().Message();
  EXPECT_EQ(m.find("hunter2"), std::string::npos) << m;
  EXPECT_EQ(m.find("abc"), std::string::npos) << m;
  // The expected markers are built with the same HashRedact call. The password and the unknown
  // token are replaced while the zone stays readable.
  const std::string tokenMarker = secrets::HashRedact(nlohmann::json("abc"));
  const std::string passwordMarker = secrets::HashRedact(nlohmann::json("hunter2"));
  EXPECT_EQ(m, "unmarshaling error: expected field serial was not present.  map[settings:map[" +
                   std::string("password:") + passwordMarker + " zone:UTC] token:" + tokenMarker +
                   " type:TIME].");
  // Type() returns the unformatted template, so errors can be grouped without the redacted object.
  EXPECT_EQ(st.error().Type(), "unmarshaling error: expected field %s was not present.  %+v.");
}

TEST(DesiredConfigurationTest, DecodesThroughTheRecordTables) {
  // Inside other records the process-wide factory is used; it has no document
  // for TIME here, so a record with settings fails and one without decodes.
  auto ok = platform::record::FromJson<std::vector<DesiredConfiguration>>(
      R"([{"type":"TIME","version":1,"serial":"S","org":"o","created":2}])");
  ASSERT_TRUE(ok.has_value()) << ok.error().Message();
  ASSERT_EQ(ok->size(), 1u);
  EXPECT_EQ((*ok)[0].Serial, "S");
  // null reads as an object without keys, alone or in a list, as
  // UnmarshalJSON reads it.
  for (const char* empty : {R"([{}])", "[null]"}) {
    auto missing = platform::record::FromJson<std::vector<DesiredConfiguration>>(empty);
    ASSERT_FALSE(missing.has_value()) << empty;
    EXPECT_EQ(missing.error().Message(),
              "unmarshaling error: expected field type was not present.  map[].");
  }
  DesiredConfiguration d;
  auto alone = d.UnmarshalJSON("null", FakeFactory());
  ASSERT_FALSE(alone.has_value());
  EXPECT_EQ(alone.error().Message(),
            "unmarshaling error: expected field type was not present.  map[].");
  // A lone null read through the record codec gives exactly the same message as UnmarshalJSON.
  auto viaCodec = platform::record::FromJson<DesiredConfiguration>("null");
  ASSERT_FALSE(viaCodec.has_value());
  EXPECT_EQ(viaCodec.error().Message(), alone.error().Message());
}

// A record that passes Validate. DiffFrom, Meta and SiteConfigVersion stay at their defaults, and
// the settings carry a zone and a password.
DesiredConfiguration Good() {
  DesiredConfiguration d;
  d.ConfigType = kTime;
  d.Version = 2;
  d.Serial = "GW1";
  d.OrgID = "o1";
  d.CreatedAt = 10;
  d.Settings = FakeDoc("UTC", "hunter2");
  return d;
}

// Only the message prefix is compared. Missing-property messages go on after "({" with a rendering
// of the whole record, which must still leave out the password.
TEST(DesiredConfigurationTest, Validate) {
  struct Case {
    const char* name;
    void (*edit)(DesiredConfiguration&);
    const char* prefix;
  };
  const Case cases[] = {
      {"valid", [](DesiredConfiguration&) {}, ""},
      {"type", [](DesiredConfiguration& d) { d.ConfigType = Type(); },
       "missing required property type ({"},
      {"org", [](DesiredConfiguration& d) { d.OrgID.clear(); }, "missing required property org ({"},
      {"serial", [](DesiredConfiguration& d) { d.Serial.clear(); },
       "missing required property serial ({"},
      {"version", [](DesiredConfiguration& d) { d.Version = 0; },
       "missing required property version ({"},
      {"created", [](DesiredConfiguration& d) { d.CreatedAt = 0; },
       "missing required property created ({"},
      {"meta", [](DesiredConfiguration& d) { d.Meta = Meta("SSH_IS_ENABLED"); },
       "meta value SSH_IS_ENABLED is not valid for reported TIME configuration"},
      {"settings", [](DesiredConfiguration& d) { d.Settings = AnySettings(); },
       "'Settings' cannot be nil"},
  };
  for (const auto& c : cases) {
    DesiredConfiguration d = Good();
    c.edit(d);
    auto st = d.Validate();
    // A valid record yields "", so the empty prefix of the "valid" case matches.
    std::string got = st ? "" : st.error().Message();
    EXPECT_EQ(got.substr(0, std::string(c.prefix).size()), c.prefix) << c.name << ": " << got;
    // An empty prefix matches any message, so this check is what makes the "valid" case require no
    // error at all.
    EXPECT_EQ(got.empty(), std::string(c.prefix).empty()) << c.name;
    EXPECT_EQ(got.find("hunter2"), std::string::npos) << c.name << ": " << got;
  }
}

TEST(DesiredConfigurationTest, PrintsRedactedUnderEveryVerb) {
  DesiredConfiguration d = Good();
  // Every verb must keep the serial visible and the password hidden.
  for (const char* verb : {"%v", "%+v", "%#v", "%s"}) {
    std::string s = platform::Sprintf(verb, d);
    EXPECT_EQ(s.find("hunter2"), std::string::npos) << verb << ": " << s;
    EXPECT_NE(s.find("GW1"), std::string::npos) << verb << ": " << s;
  }
  // rfind(prefix, 0) returning 0 means %#v output begins with the type-qualified field list.
  EXPECT_EQ(platform::Sprintf("%#v", d).rfind("configs.DesiredConfiguration{ConfigType:", 0), 0u);
  EXPECT_EQ(platform::Sprintf("%T", d), "configs.DesiredConfiguration");
}

TEST(DesiredConfigurationTest, IsEqualTo) {
  DesiredConfiguration a = Good();
  DesiredConfiguration b = Good();
  // SiteConfigVersion is not compared, so records that differ only there are equal.
  b.SiteConfigVersion = 99;
  EXPECT_TRUE(a.IsEqualTo(b).equal) << a.IsEqualTo(b).ReasonText();

  struct Case {
    const char* name;
    void (*edit)(DesiredConfiguration&);
    const char* reason;
  };
  // Each reason gives the receiver's value, then the other's. The empty meta shows as nothing
  // before the comma, and a settings difference carries the settings comparison's own reason.
  const Case cases[] = {
      {"type", [](DesiredConfiguration& d) { d.ConfigType = kNetwork; },
       "desired configuration config type doesn't match: TIME, NETWORK"},
      {"serial", [](DesiredConfiguration& d) { d.Serial = "GW2"; },
       "desired configuration serial number doesn't match: GW1, GW2"},
      {"version", [](DesiredConfiguration& d) { d.Version = 3; },
       "desired configuration version doesn't match: 2, 3"},
      {"org", [](DesiredConfiguration& d) { d.OrgID = "o2"; },
       "desired configuration org ID doesn't match: o1, o2"},
      {"diff", [](DesiredConfiguration& d) { d.DiffFrom = 1; },
       "desired configuration diff from version doesn't match: 0, 1"},
      {"created", [](DesiredConfiguration& d) { d.CreatedAt = 11; },
       "desired configuration created timestamp doesn't match: 10, 11"},
      {"meta", [](DesiredConfiguration& d) { d.Meta = Meta("M"); },
       "desired configuration meta value doesn't match: , M"},
      {"settings", [](DesiredConfiguration& d) { d.Settings = FakeDoc("Asia/Tokyo"); },
       "desired configuration config settings doesn't match: time configs' zones don't match: "
       "UTC, Asia/Tokyo"},
      {"no settings", [](DesiredConfiguration& d) { d.Settings = AnySettings(); },
       "desired configuration config settings doesn't match: A is not nil but b is nil"},
      {"first difference wins",
       [](DesiredConfiguration& d) {
         // With both serial and version changed, only the serial difference is reported.
         d.Serial = "GW2";
         d.Version = 9;
       },
       "desired configuration serial number doesn't match: GW1, GW2"},
  };
  for (const auto& c : cases) {
    DesiredConfiguration other = Good();
    c.edit(other);
    auto eq = a.IsEqualTo(other);
    EXPECT_FALSE(eq.equal) << c.name;
    EXPECT_EQ(eq.ReasonText(), c.reason) << c.name;
  }

  // Comparing against a value of another type is never equal, and the reason echoes that value.
  auto wrong = a.IsEqualTo(std::string("x"));
  EXPECT_FALSE(wrong.equal);
  EXPECT_EQ(wrong.ReasonText(),
            "comparing pointer of model.DesiredConfiguration to non-model.DesiredConfiguration: x");
}

}  // namespace
}  // namespace norvik::shared::configs
