/*
 * Checks CurrentConfig, which holds the last reported document for one configuration type along
 * with its report version, report time, meta and desired version. UpdateFrom merges a
 * ReportedConfig into a copy. Report builds TIME reports, and Current builds a baseline at a given
 * report version whose document's zone is Old/Zone. Further tests cover conversion to a redacted
 * ConfigurationState, JSON and printed forms that hide the password, forwarding to the document,
 * and comparison.
 */
#include "model/current_config.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/format.h"
#include "platform/record.h"
#include "platform/time.h"
#include "unit/fake_settings.h"

namespace norvik::model {
namespace {

namespace configs = shared::configs;
using nlohmann::json;
using testfakes::FakeDoc;
using testfakes::FakeFactory;
using testfakes::FakeTime;

// The report time and meta come from the version: version 5 gives ReportedAt 1005 and meta M5.
configs::ReportedConfig Report(std::int64_t version, const char* settings, const char* status) {
  configs::ReportedConfig r;
  r.ConfigType = configs::kTime;
  r.Version = version;
  r.ReportedAt = 1000 + version;
  r.Meta = configs::Meta("M" + std::to_string(version));
  r.Data = configs::ReportedData{configs::RawJsonObject(settings), json::parse(status)};
  return r;
}

// DesiredVersion 6 and ReportedAt 50 are fixed, so tests can show them left untouched or compared.
CurrentConfig Current(std::int64_t reportVersion) {
  CurrentConfig c;
  c.ReportVersion = reportVersion;
  c.ReportedAt = 50;
  c.DesiredVersion = 6;
  c.Settings = FakeDoc("Old/Zone");
  return c;
}

const std::string& ZoneOf(const CurrentConfig& c) { return c.Settings.As<FakeTime>()->Zone; }

TEST(CurrentConfigTest, UpdateFromTakesANewerReport) {
  auto updated = Current(4).UpdateFrom(Report(5, R"({"zone":"UTC"})", "{}"), FakeFactory());
  ASSERT_TRUE(updated.has_value()) << updated.error().Message();
  EXPECT_EQ(updated->ReportVersion, 5);
  EXPECT_EQ(updated->ReportedAt, 1005);
  EXPECT_EQ(updated->Meta.Text(), "M5");
  EXPECT_EQ(updated->DesiredVersion, 6) << "the desired version is not touched";
  EXPECT_EQ(ZoneOf(*updated), "UTC");
}

struct StaleCase {
  std::int64_t current;
  std::int64_t reported;
  bool accepted;
};

// Acceptance is not a plain newer-than test. 8 against 9 is accepted, while 8 against 8 or 5 is
// refused. With 15, reports 5 and 1 are accepted but 6 is refused, and -3 against -12 is refused.
// These cases fit "accepted when newer, or at least 10 below the current version", and the
// max-against-min case is accepted without overflow.
TEST(CurrentConfigTest, UpdateFromIgnoresStaleReports) {
  const StaleCase cases[] = {
      {8, 5, false},
      {8, 8, false},
      {15, 6, false},
      {15, 5, true},
      {15, 1, true},
      {8, 9, true},
      {0, 1, true},
      {-3, -12, false},
      {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min(), true},
  };
  for (const auto& c : cases) {
    CurrentConfig current = Current(c.current);
    auto updated = current.UpdateFrom(Report(c.reported, R"({"zone":"New"})", "{}"), FakeFactory());
    ASSERT_TRUE(updated.has_value());
    if (c.accepted) {
      EXPECT_EQ(updated->ReportVersion, c.reported) << c.current << " vs " << c.reported;
      EXPECT_EQ(ZoneOf(*updated), "New");
    } else {
      // A refused report leaves the whole config equal to its old value, not just the version.
      EXPECT_EQ(*updated, current) << c.current << " vs " << c.reported;
    }
  }
}

// The mismatch message starts with both type names followed by the report. An empty CurrentConfig,
// with no document, accepts any type.
TEST(CurrentConfigTest, UpdateFromRefusesAnotherType) {
  configs::ReportedConfig r = Report(9, "{}", "{}");
  r.ConfigType = configs::kNetwork;
  auto updated = Current(1).UpdateFrom(r, FakeFactory());
  ASSERT_FALSE(updated.has_value());
  EXPECT_EQ(updated.error().Message().rfind("expected a TIME config, but received NETWORK ({", 0),
            0u)
      << updated.error().Message();
  // Without a document any type is taken.
  CurrentConfig empty;
  r.ConfigType = configs::kTime;
  EXPECT_TRUE(empty.UpdateFrom(r, FakeFactory()).has_value());
}

// When the report's error source says the gateway could not read its configuration, the version
// and meta still advance but the old document is kept.
TEST(CurrentConfigTest, UpdateFromKeepsTheDocumentWhenTheGatewayCouldNotReadIt) {
  const char* status =
      R"({"errors":[{"occurred":1,"message":"m","source":"error reading gateway's current configuration"}]})";
  auto updated = Current(1).UpdateFrom(Report(2, "{}", status), FakeFactory());
  ASSERT_TRUE(updated.has_value());
  EXPECT_EQ(updated->ReportVersion, 2);
  EXPECT_EQ(updated->Meta.Text(), "M2");
  EXPECT_EQ(ZoneOf(*updated), "Old/Zone");

  // Another error source: the (empty) reported document replaces it.
  auto replaced = Current(1).UpdateFrom(
      Report(2, "{}", R"({"errors":[{"occurred":1,"message":"m","source":"x"}]})"), FakeFactory());
  ASSERT_TRUE(replaced.has_value());
  EXPECT_EQ(ZoneOf(*replaced), "");
}

TEST(CurrentConfigTest, UpdateFromReportsStatusAndDocumentFailures) {
  // A bad state inside the status is returned behind a prefix that names the update.
  auto badStatus = Current(1).UpdateFrom(Report(2, "{}", R"({"state":"NOPE"})"), FakeFactory());
  ASSERT_FALSE(badStatus.has_value());
  EXPECT_EQ(badStatus.error().Message(),
            "could not determine configuration report's status while attempting to update "
            "gateway's current configurations - NOPE is not a valid State");

  configs::ReportedConfig diff = Report(2, "{}", "{}");
  // A set DiffFrom marks the status as a diff, which UpdateFrom refuses with the same prefix.
  diff.DiffFrom = 1;
  auto badDiff = Current(1).UpdateFrom(diff, FakeFactory());
  ASSERT_FALSE(badDiff.has_value());
  EXPECT_EQ(badDiff.error().Message().rfind(
                "could not determine configuration report's status while attempting to update "
                "gateway's current configurations - the reported status is a diff",
                0),
            0u);

  // Errors from decoding the document come back without that prefix.
  auto badDoc = Current(1).UpdateFrom(Report(2, R"({"zone":3})", "{}"), FakeFactory());
  ASSERT_FALSE(badDoc.has_value());
  EXPECT_EQ(badDoc.error().Message(),
            "json: cannot decode number 3 into FakeTime.zone of type string");
}

// Without a document, GetMarshalledState succeeds but holds no state. With a document, the state
// is redacted. LastModified stays empty while ReportedAt is zero; otherwise it is RFC 3339 text
// that parses back to the same Unix seconds.
TEST(CurrentConfigTest, GetMarshalledState) {
  CurrentConfig none;
  auto nothing = none.GetMarshalledState();
  ASSERT_TRUE(nothing.has_value());
  EXPECT_FALSE(nothing->has_value());

  CurrentConfig c;
  c.Settings = FakeDoc("UTC", "hunter2");
  c.Meta = configs::Meta("m");
  auto state = c.GetMarshalledState();
  ASSERT_TRUE(state.has_value() && state->has_value());
  const marshal::ConfigurationState& s = **state;
  EXPECT_EQ(s.RequestType, marshal::kTimeRequest);
  EXPECT_EQ(s.Settings.As<FakeTime>()->Password.rfind("REDACTED:", 0), 0u);
  EXPECT_EQ(s.LastModified, "") << "no report time";
  EXPECT_EQ(s.Meta, "m");

  c.ReportedAt = 1614834367;
  state = c.GetMarshalledState();
  EXPECT_EQ(platform::Time::ParseRFC3339((*state)->LastModified)->Unix(), 1614834367);
}

// A config without a document writes null. MarshalCurrentConfigurations skips such entries, so the
// two-entry table writes a one-element array.
TEST(CurrentConfigTest, JsonFormIsTheRedactedState) {
  CurrentConfig c;
  c.Settings = FakeDoc("UTC", "hunter2");
  auto json = platform::record::TryToJson(c);
  ASSERT_TRUE(json.has_value());
  EXPECT_EQ(json->rfind(R"({"type":"TIME","settings":{"zone":"UTC","password":"REDACTED:)", 0), 0u)
      << *json;
  EXPECT_EQ(*platform::record::TryToJson(CurrentConfig{}), "null");

  CurrentConfigurations table;
  EXPECT_EQ(*MarshalCurrentConfigurations(table), "[]");
  table[configs::kTime] = c;
  table[configs::kNetwork] = CurrentConfig{};  // no document: skipped
  auto list = MarshalCurrentConfigurations(table);
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(*list, "[" + *json + "]");
  EXPECT_EQ(list->find("hunter2"), std::string::npos);
}

// With no document, ConfigType is empty and Validate fails. Once a document is set, all of these
// calls go to it.
TEST(CurrentConfigTest, ForwardsTheDocumentOperations) {
  CurrentConfig c;
  EXPECT_FALSE(c.ConfigType().has_value());
  EXPECT_FALSE(c.Validate().has_value());
  c.Settings = FakeDoc("");
  EXPECT_EQ(*c.ConfigType(), configs::kTime);
  EXPECT_EQ(c.Validate().error().Message(), "zone is required");
  ASSERT_TRUE(c.FromJSONObject(json{{"zone", "UTC"}}).has_value());
  EXPECT_TRUE(c.Validate().has_value());
  EXPECT_EQ(c.ToJSONObject()->at("zone"), "UTC");
  EXPECT_NE(c.Redacted().value(), nullptr);
}

// IsEqualTo ignores DesiredVersion. A difference in the document gives the document's own reason,
// with no CurrentConfig prefix.
TEST(CurrentConfigTest, IsEqualTo) {
  CurrentConfig a = Current(3);
  CurrentConfig b = Current(3);
  b.DesiredVersion = 99;  // not compared
  EXPECT_TRUE(a.IsEqualTo(b).equal);

  struct Case {
    const char* name;
    void (*edit)(CurrentConfig&);
    const char* reason;
  };
  const Case cases[] = {
      {"time", [](CurrentConfig& c) { c.ReportedAt = 51; },
       "current configs' updated timestamps don't match 50, 51"},
      {"version", [](CurrentConfig& c) { c.ReportVersion = 4; },
       "current configs' report versions don't match 3, 4"},
      {"meta", [](CurrentConfig& c) { c.Meta = configs::Meta("x"); },
       "current configs' meta doesn't match: , x"},
      {"document", [](CurrentConfig& c) { c.Settings = FakeDoc("UTC"); },
       "time configs' zones don't match: Old/Zone, UTC"},
  };
  for (const auto& c : cases) {
    CurrentConfig other = Current(3);
    c.edit(other);
    auto eq = a.IsEqualTo(other);
    EXPECT_FALSE(eq.equal) << c.name;
    EXPECT_EQ(eq.ReasonText(), c.reason) << c.name;
  }
  EXPECT_EQ(a.IsEqualTo(std::string("x")).ReasonText(),
            "comparing *model.CurrentConfig to non-*model.CurrentConfig: x");
}

// Every print verb goes through the redacted form, so the zone shows and the password does not.
TEST(CurrentConfigTest, PrintsRedacted) {
  CurrentConfig c;
  c.Settings = FakeDoc("UTC", "hunter2");
  for (const char* verb : {"%v", "%+v", "%#v"}) {
    std::string s = platform::Sprintf(verb, c);
    EXPECT_EQ(s.find("hunter2"), std::string::npos) << s;
    EXPECT_NE(s.find("UTC"), std::string::npos) << s;
  }
}

}  // namespace
}  // namespace norvik::model
