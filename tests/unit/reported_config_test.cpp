/*
 * Unit tests that pin how configuration reports read JSON, write JSON, validate and print,
 * covering ApplyError, DesiredConfigStatus, ReportedData and ReportedConfig. Each test builds a
 * value, feeds it JSON or edits a known-good report, then compares the returned message text
 * either exactly or by prefix. Changing any error wording in the code under test therefore means
 * changing the matching string here. ReportedConfig's Settings and Status decode the stored data
 * with the same readers tested above. Several cases check that secret-looking values never appear
 * in error or printed text.
 */
#include "shared/configs/reported_config.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/format.h"
#include "platform/record.h"
#include "unit/fake_settings.h"

namespace norvik::shared::configs {
namespace {

using nlohmann::json;
using testfakes::FakeFactory;
using testfakes::FakeTime;

// Turns a Status into its message and returns an empty string on success. A success and an
// expected message can then be compared in one EXPECT_EQ, and a passing Validate is checked
// against "".
std::string MessageOf(const norvik::Status& s) { return s ? std::string() : s.error().Message(); }

TEST(ApplyErrorTest, FromJSONObject) {
  ApplyError e;
  // An empty object succeeds and changes nothing, so a default ApplyError still equals
  // ApplyError{}.
  ASSERT_TRUE(e.FromJSONObject(json::object()).has_value());
  EXPECT_EQ(e, ApplyError{});

  // A time written as a double is truncated; null leaves a field as it is.
  ASSERT_TRUE(e.FromJSONObject(json::parse(R"({"occurred":12.7,"message":"boom","source":"s"})")));
  // 12.7 is cut toward zero to 12, not rounded to 13.
  EXPECT_EQ(e, (ApplyError{12, "boom", "s"}));
  // Reuses e from the step above, so the check also shows that absent keys keep 12 and boom.
  ASSERT_TRUE(e.FromJSONObject(json::parse(R"({"source":null})")));
  EXPECT_EQ(e, (ApplyError{12, "boom", "s"}));

  struct Bad {
    const char* input;
    const char* message;
  };
  // Each message names the struct, the JSON key, the target type and the kind of the wrong value.
  // Of the two cases, only the number's value (5) is printed.
  const Bad cases[] = {
      {R"({"occurred":"12"})", "json: cannot decode string into ApplyError.occurred of type int64"},
      {R"({"message":5})", "json: cannot decode number 5 into ApplyError.message of type string"},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh object, so a partial read in one case cannot carry fields into the
    // next.
    ApplyError x;
    EXPECT_EQ(MessageOf(x.FromJSONObject(json::parse(c.input))), c.message) << c.input;
  }
}

TEST(ApplyErrorTest, WrongKindMessagesShowNoValues) {
  ApplyError e;
  // The wrong kind for occurred fails the read; the check is that the other key's value is absent
  // from the message.
  auto st = e.FromJSONObject(json::parse(R"({"occurred":"x","token":"s3cret"})"));
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().Message().find("s3cret"), std::string::npos) << st.error().Message();
}

TEST(ApplyErrorTest, ToJSONObjectAndValidate) {
  // An empty source is left out of the output, and keys come out sorted by name.
  EXPECT_EQ((ApplyError{5, "m", ""}).ToJSONObject()->dump(), R"({"message":"m","occurred":5})");
  EXPECT_EQ((ApplyError{5, "m", "s"}).ToJSONObject()->dump(),
            R"({"message":"m","occurred":5,"source":"s"})");
  // The message prints the struct with field names Timestamp, Error and Source, not the JSON keys
  // occurred, message and source.
  EXPECT_EQ(MessageOf(ApplyError{0, "m", ""}.Validate()),
            "missing required property timestamp ({Timestamp:0 Error:m Source:})");
  EXPECT_EQ(MessageOf(ApplyError{3, "", ""}.Validate()),
            "missing required property error message ({Timestamp:3 Error: Source:})");
  EXPECT_EQ(MessageOf(ApplyError{3, "m", ""}.Validate()), "");
}

// The status reads through its record table, which declares how a gateway's
// report may write it: integers as doubles, entries of the error list that
// are not objects.
TEST(DesiredConfigStatusTest, FromJSONObject) {
  DesiredConfigStatus s;
  ASSERT_TRUE(s.FromJSONObject(json::parse(
      R"({"state":"ERROR","desiredVersion":3.9,"errors":["text",{"occurred":1,"message":"m"},7]})")));
  // Of the three entries only the object becomes an ApplyError; the string and the number are
  // skipped, and desiredVersion 3.9 truncates to 3.
  EXPECT_EQ(s.State, kStateError);
  EXPECT_EQ(s.DesiredConfigVersion, 3);
  ASSERT_EQ(s.Errs.size(), 1u);
  EXPECT_EQ(s.Errs[0], (ApplyError{1, "m", ""}));

  // A list without any error object keeps the errors already there.
  ASSERT_TRUE(s.FromJSONObject(json::parse(R"({"errors":["x"]})")));
  // ["x"] holds no object, so Errs keeps its one entry instead of being cleared.
  EXPECT_EQ(s.Errs.size(), 1u);
  ASSERT_TRUE(s.FromJSONObject(json::parse(R"({"errors":[]})")));
  EXPECT_EQ(s.Errs.size(), 1u);
  // A list holding an object replaces Errs entirely rather than appending to it.
  ASSERT_TRUE(s.FromJSONObject(json::parse(R"({"errors":[{"occurred":2,"message":"n"}]})")));
  EXPECT_EQ(s.Errs, std::vector<ApplyError>{(ApplyError{2, "n", ""})});
}

TEST(DesiredConfigStatusTest, FromJSONObjectFailures) {
  struct Bad {
    const char* input;
    const char* message;
  };
  // The state must be one of the known names, so an unknown or empty value fails with the value
  // first. A nested error's path joins keys with dots, as in DesiredConfigStatus.errors.occurred.
  const Bad cases[] = {
      {R"({"state":"DONE"})", "DONE is not a valid State"},
      {R"({"state":""})", " is not a valid State"},
      {R"({"state":1})",
       "json: cannot decode number 1 into DesiredConfigStatus.state of type string"},
      {R"({"desiredVersion":"3"})",
       "json: cannot decode string into DesiredConfigStatus.desiredVersion of type int64"},
      {R"({"errors":{}})",
       "json: cannot decode object into DesiredConfigStatus.errors of type []configs.ApplyError"},
      {R"({"errors":[{"occurred":"x"}]})",
       "json: cannot decode string into DesiredConfigStatus.errors.occurred of type int64"},
  };
  for (const auto& c : cases) {
    DesiredConfigStatus s;
    EXPECT_EQ(MessageOf(s.FromJSONObject(json::parse(c.input))), c.message) << c.input;
  }
}

TEST(DesiredConfigStatusTest, ToJSONObject) {
  // A default status writes no keys: an empty state, a zero version and no errors are each left
  // out.
  EXPECT_EQ(DesiredConfigStatus{}.ToJSONObject()->dump(), "{}");
  DesiredConfigStatus s{kStateApplied, 4, {ApplyError{1, "m", "src"}}};
  EXPECT_EQ(s.ToJSONObject()->dump(),
            R"({"desiredVersion":4,"errors":[{"message":"m","occurred":1,"source":"src"}],)"
            R"("state":"APPLIED"})");
  // What is written reads back to the same status.
  DesiredConfigStatus back;
  // Reading the written object back must give an equal status, which ties the writer's key names
  // to the reader's.
  ASSERT_TRUE(back.FromJSONObject(*s.ToJSONObject()));
  EXPECT_EQ(back, s);
}

TEST(DesiredConfigStatusTest, QueriesAndErrorsString) {
  DesiredConfigStatus s;
  EXPECT_EQ(s.ErrorsString(), "");
  EXPECT_FALSE(s.ReadConfigErr());
  // Only the missing state fails; a zero version and an empty error list pass, as setting PENDING
  // next shows.
  EXPECT_EQ(MessageOf(s.Validate()),
            "missing required property state ({State: DesiredConfigVersion:0 Errs:[]})");
  s.State = kStatePending;
  EXPECT_EQ(MessageOf(s.Validate()), "");

  // ErrorsString joins each error as [Time; Source; Error] with ", " between them. ReadConfigErr
  // is true here because the first source is the read-configuration text.
  s.Errs = {ApplyError{1, "first", "error reading gateway's current configuration"},
            ApplyError{2, "second", ""}};
  EXPECT_EQ(s.ErrorsString(),
            "[Time: 1; Source:error reading gateway's current configuration; Error: first], "
            "[Time: 2; Source:; Error: second]");
  EXPECT_TRUE(s.ReadConfigErr());
  EXPECT_FALSE(s.SitesManagerErr());
  // SitesManagerErr compares the source exactly, including case, so the lower-case spelling below
  // does not match.
  s.Errs[0].Source = "Halvora Site Configurations Manager";
  EXPECT_FALSE(s.ReadConfigErr());
  EXPECT_TRUE(s.SitesManagerErr());
  s.Errs[0].Source = "halvora site configurations manager";
  EXPECT_FALSE(s.SitesManagerErr());
}

// Builds a report that passes Validate: TIME type, nonzero version and time, settings holding a
// zone, and an empty status object. Each case below edits one field of a fresh copy.
ReportedConfig GoodReport() {
  ReportedConfig r;
  r.ConfigType = kTime;
  r.Version = 5;
  r.ReportedAt = 1700000000;
  r.Data = ReportedData{RawJsonObject(R"({"zone":"UTC"})"), json::object()};
  return r;
}

TEST(ReportedConfigTest, Validate) {
  struct Case {
    const char* name;
    void (*edit)(ReportedConfig&);
    const char* prefix;
  };
  const Case cases[] = {
      {"valid", [](ReportedConfig&) {}, ""},
      {"no type", [](ReportedConfig& r) { r.ConfigType = Type(); },
       "missing required property config type ("},
      {"no version", [](ReportedConfig& r) { r.Version = 0; },
       "missing required property (report) version ("},
      {"no time", [](ReportedConfig& r) { r.ReportedAt = 0; },
       "missing required property reported timestamp ("},
      {"no data", [](ReportedConfig& r) { r.Data.reset(); }, "missing required property data ("},
      {"empty data", [](ReportedConfig& r) { r.Data = ReportedData{}; },
       "missing required property data ("},
      {"status only",
       [](ReportedConfig& r) {
         // Data with only a status is accepted, and the good report has only settings. Data counts
         // as present when either part is non-empty, while ReportedData{} with neither fails.
         r.Data = ReportedData{RawJsonObject(), json{{"state", "ERROR"}}};
       },
       ""},
      {"meta of another type", [](ReportedConfig& r) { r.Meta = Meta("MANUALLY_RESET"); },
       "meta value MANUALLY_RESET is not valid for reported TIME configuration"},
  };
  for (const auto& c : cases) {
    ReportedConfig r = GoodReport();
    c.edit(r);
    std::string got = MessageOf(r.Validate());
    // Only the prefix is compared because failure messages go on to print the report. For the
    // valid case the next check requires the whole message to be empty.
    EXPECT_EQ(got.substr(0, std::string(c.prefix).size()), c.prefix) << c.name << ": " << got;
    if (std::string(c.prefix).empty()) {
      EXPECT_EQ(got, "") << c.name;
    }
  }
}

TEST(ReportedConfigTest, SettingsFromTheFactory) {
  ReportedConfig r = GoodReport();
  // FakeFactory decodes TIME settings into a FakeTime, and As<FakeTime>() gives null for another
  // document type, so the first check confirms the document's type.
  auto doc = r.Settings(FakeFactory());
  ASSERT_TRUE(doc.has_value()) << doc.error().Message();
  ASSERT_NE(doc->As<FakeTime>(), nullptr);
  EXPECT_EQ(doc->As<FakeTime>()->Zone, "UTC");

  // No settings: an empty document.
  for (const char* none : {"{}", " { } ", "null", ""}) {
    // An empty object, a padded empty object, JSON null and the empty string each count as no
    // settings and yield a default FakeTime with an empty Zone.
    r.Data->SettingsJSON = RawJsonObject(none);
    doc = r.Settings(FakeFactory());
    ASSERT_TRUE(doc.has_value()) << none;
    EXPECT_EQ(doc->As<FakeTime>()->Zone, "") << none;
  }
  // With no Data at all Settings still succeeds, giving an empty document.
  r.Data.reset();
  ASSERT_TRUE(r.Settings(FakeFactory()).has_value());

  // A type without a document.
  r.ConfigType = kNetwork;
  // The fake factory has no decoder for NETWORK, so Settings fails and names the type.
  auto missing = r.Settings(FakeFactory());
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().Message(), "no decoder available for config setting for NETWORK");
}

TEST(ReportedConfigTest, SettingsThatDoNotFit) {
  // The document's own codec reads the settings as the gateway wrote them,
  // and its error is the report's.
  ReportedConfig r = GoodReport();
  // zone has the wrong kind, and a password key sits beside it to check that its value is never
  // echoed.
  r.Data->SettingsJSON = RawJsonObject(R"({"zone":1,"password":"hunter2"})");
  auto whole = r.Settings(FakeFactory());
  ASSERT_FALSE(whole.has_value());
  EXPECT_EQ(whole.error().Message(),
            "json: cannot decode number 1 into FakeTime.zone of type string");

  // A set DiffFrom marks the report as a diff. The same decode error is then wrapped with a notice
  // and the printed report, whose settings show REDACTED: markers instead of values.
  r.DiffFrom = 4;
  auto diff = r.Settings(FakeFactory());
  ASSERT_FALSE(diff.has_value());
  const std::string& m = diff.error().Message();
  EXPECT_EQ(m.rfind("the reported setting is a diff, which cannot be safely converted to a "
                    "ConfigSettings object - err json: cannot decode number 1 into FakeTime.zone "
                    "of type string (",
                    0),
            0u)
      << m;
  EXPECT_NE(m.find("configs.ReportedConfig{ConfigType:\"TIME\", Version:5, "), std::string::npos)
      << m;
  EXPECT_NE(m.find("REDACTED:"), std::string::npos) << m;
  EXPECT_EQ(m.find("hunter2"), std::string::npos) << m;
}

TEST(ReportedConfigTest, Status) {
  ReportedConfig r = GoodReport();
  r.Data->StatusJSON = json::parse(R"({"state":"APPLIED","desiredVersion":2})");
  auto status = r.Status();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->State, kStateApplied);
  EXPECT_EQ(status->DesiredConfigVersion, 2);

  // Without Data, Status returns a default status rather than failing.
  r.Data.reset();
  status = r.Status();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, DesiredConfigStatus{});

  // With DiffFrom set, Status fails even though Data is absent, so the diff check comes before any
  // decoding.
  r.DiffFrom = 1;
  status = r.Status();
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error().Message().rfind(
                "the reported status is a diff, which cannot be safely converted to a "
                "DesiredConfigStatus object (configs.ReportedConfig{",
                0),
            0u)
      << status.error().Message();
}

TEST(ReportedConfigTest, DesiredConfigVersion) {
  ReportedConfig r = GoodReport();
  // With no desiredVersion the result is 0; 3.9 truncates to 3, and a string value is refused with
  // a message naming the key.
  EXPECT_EQ(r.DesiredConfigVersion(), 0);
  r.Data->StatusJSON = json::parse(R"({"desiredVersion":3.9})");
  EXPECT_EQ(r.DesiredConfigVersion(), 3);
  r.Data->StatusJSON = json::parse(R"({"desiredVersion":12})");
  EXPECT_EQ(r.DesiredConfigVersion(), 12);
  r.Data->StatusJSON = json::parse(R"({"state":"PENDING"})");
  EXPECT_EQ(r.DesiredConfigVersion(), 0);
  r.Data->StatusJSON = json::parse(R"({"desiredVersion":"12"})");
  auto v = r.DesiredConfigVersion();
  ASSERT_FALSE(v.has_value());
  EXPECT_EQ(v.error().Message().rfind("expected a int64 value for `desiredVersion` ({", 0), 0u)
      << v.error().Message();
}

TEST(ReportedConfigTest, SettingsAndStatusObjects) {
  ReportedConfig r;
  // A default report still yields an empty settings object and an empty status object, so these
  // calls need no presence check on Data.
  EXPECT_TRUE(r.SettingsJSON().IsEmpty());
  EXPECT_EQ(*r.SettingsJSON().ToGeneric(), json::object());
  EXPECT_EQ(r.StatusJSON(), json::object());
  r = GoodReport();
  EXPECT_EQ(r.SettingsJSON().Text(), R"({"zone":"UTC"})");
  EXPECT_EQ(*r.SettingsJSON().ToGeneric(), json::parse(R"({"zone":"UTC"})"));
}

TEST(ReportedConfigTest, JsonRoundTrip) {
  const std::string full =
      R"({"type":"NETWORK","version":9,"reported":1700000000,"diffFromVersion":8,)"
      R"("data":{"settings":{"a":1},"status":{"state":"PENDING"}},"meta":"MANUALLY_RESET"})";
  // A full report round-trips byte for byte, with keys in declared order (type, version, reported,
  // ...) rather than sorted.
  auto r = platform::record::FromJson<ReportedConfig>(full);
  ASSERT_TRUE(r.has_value()) << r.error().Message();
  EXPECT_EQ(*platform::record::TryToJson(*r), full);

  // The settings are kept as they were written, and written back as the
  // object they hold.
  auto spaced = platform::record::FromJson<ReportedConfig>(
      R"({"type":"TIME","data":{"settings":{ "zone" : "UTC", "n": 1.50 }}})");
  ASSERT_TRUE(spaced.has_value()) << spaced.error().Message();
  // Text keeps the spacing and 1.50 exactly as written. On output the settings are re-serialised
  // with sorted keys and 1.5.
  EXPECT_EQ(spaced->SettingsJSON().Text(), R"({ "zone" : "UTC", "n": 1.50 })");
  EXPECT_EQ(
      *platform::record::TryToJson(*spaced),
      R"({"type":"TIME","version":0,"reported":0,"data":{"settings":{"n":1.5,"zone":"UTC"}}})");
  // Settings must be a JSON object; an array, a string holding braces, a number and a boolean are
  // each refused.
  for (const char* notAnObject : {R"([1])", R"("{}")", "7", "true"}) {
    auto bad = platform::record::FromJson<ReportedConfig>(
        std::string(R"({"type":"TIME","data":{"settings":)") + notAnObject + "}}");
    ASSERT_FALSE(bad.has_value()) << notAnObject;
    EXPECT_EQ(bad.error().Message().rfind("json: cannot decode ", 0), 0u) << bad.error().Message();
  }

  // An empty data object writes back as {}, while a default report writes data as null. version
  // and reported are written even when zero, unlike diffFromVersion and meta.
  auto bare = platform::record::FromJson<ReportedConfig>(R"({"type":"TIME","data":{}})");
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(*platform::record::TryToJson(*bare),
            R"({"type":"TIME","version":0,"reported":0,"data":{}})");
  EXPECT_EQ(*platform::record::TryToJson(ReportedConfig{}),
            R"({"type":"","version":0,"reported":0,"data":null})");
}

TEST(ReportedDataTest, PrintsRedacted) {
  ReportedData d{RawJsonObject(R"({"psk":"hunter2","ssid":"home"})"),
                 json::parse(R"({"state":"ERROR","token":"s3cret"})")};
  // Every print verb must hide the psk and token values yet still show the ssid, so redaction
  // hides only some values rather than the whole data.
  for (const char* verb : {"%v", "%+v", "%#v", "%s"}) {
    std::string s = platform::Sprintf(verb, d);
    EXPECT_EQ(s.find("hunter2"), std::string::npos) << verb << ": " << s;
    EXPECT_EQ(s.find("s3cret"), std::string::npos) << verb << ": " << s;
    EXPECT_NE(s.find("home"), std::string::npos) << verb << ": " << s;
  }
  // %T prints the package-qualified type name.
  EXPECT_EQ(platform::Sprintf("%T", d), "configs.ReportedData");
}

}  // namespace
}  // namespace norvik::shared::configs
