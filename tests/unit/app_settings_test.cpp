/*
 * Tests appSettings, a config document that holds one AppConfig per app under either the APP_SETS
 * or the ADMIN_APP_SETS sub-type. Apps are kept in name order however they arrive, so the encoded
 * text is stable. Validate checks top-level option names against one pattern. Redacted copies,
 * printed values and comparison messages show a REDACTED: marker, built from a SHA-256 of the
 * value's JSON text, in place of sensitive values. The helpers build expected markers, encoded
 * text and settings of a chosen sub-type.
 */
#include "shared/configs/app_settings.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <nlohmann/json.hpp>

#include "platform/format.h"
#include "platform/record.h"
#include "shared/configs/time_settings.h"

namespace norvik::shared::configs {
namespace {

using nlohmann::json;

// Every option-name error ends with this text, so expected messages are built as prefix, then
// name, then this tail.
const std::string kPatternMessage =
    " - must match regular expression ^(?:[a-z0-9]+-?)*[a-z](?:-?[a-z0-9])*$";

// "REDACTED:" and the SHA-256 of a value's JSON text, computed here on its
// own.
std::string Marker(std::string_view jsonText) {
  // The digest is computed here apart from the code under test. The test therefore pins the exact
  // marker format, not just its presence.
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(jsonText.data()), jsonText.size(), digest);
  std::string out = "REDACTED:";
  static const char* hex = "0123456789abcdef";
  for (unsigned char b : digest) {
    // Each byte gives two lower-case hex digits, high nibble first, so 32 bytes become 64
    // characters after the prefix.
    out.push_back(hex[b >> 4]);
    out.push_back(hex[b & 15]);
  }
  return out;
}

std::string Encode(const Settings& doc) {
  std::string out;
  platform::record::JsonWriter w(out);
  // Writes through the document's own EncodeJson, the same path used for the redacted copies
  // checked below.
  doc.EncodeJson(w);
  return out;
}

appSettings Set(std::vector<AppConfig> apps, Type subType = kAppSets) {
  appSettings s(std::move(subType));
  // WithApps replaces the whole list without the duplicate-name check that WithApp makes. That is
  // what lets the equality cases hold app "a" twice.
  s.WithApps(std::move(apps));
  return s;
}

TEST(AppSettingsTest, FactoryMakesEmptySetsOfBothSubTypes) {
  for (const Type& type : {kAppSets, kAdminAppSets}) {
    // Each sub-type's factory gives an appSettings that reports that sub-type, has no apps and
    // encodes as {}.
    auto doc = type.BaseMessage();
    ASSERT_TRUE(doc.has_value());
    ASSERT_NE(doc->As<appSettings>(), nullptr);
    EXPECT_EQ((*doc)->ConfigType(), type);
    EXPECT_TRUE(doc->As<appSettings>()->GetApps().empty());
    EXPECT_EQ(Encode(**doc), "{}");
  }
}

TEST(AppSettingsTest, DecodingOrdersAppsByName) {
  auto set = NewAppSettings();
  // The input lists zeta before alpha. The result below is ordered alpha, zeta, and it encodes in
  // that order too.
  ASSERT_TRUE(set->DecodeJson(R"({"zeta":{"b":[1,2]},"alpha":{"a":{"n":true}}})").has_value());
  ASSERT_EQ(set->GetApps().size(), 2u);
  EXPECT_EQ(set->GetApps()[0].AppName(), "alpha");
  EXPECT_EQ(set->GetApps()[1].AppName(), "zeta");
  EXPECT_EQ(set->GetApps()[0].Values(), (json{{"a", {{"n", true}}}}));
  EXPECT_EQ(Encode(*set), R"({"alpha":{"a":{"n":true}},"zeta":{"b":[1,2]}})");
  EXPECT_EQ(set->AppsConfigured(), (std::set<std::string>{"alpha", "zeta"}));
  ASSERT_NE(set->Get("zeta"), nullptr);
  EXPECT_EQ(set->Get("zeta")->Values(), (json{{"b", {1, 2}}}));
  EXPECT_EQ(set->Get("beta"), nullptr);

  // Apps added out of order are written in name order too.
  appSettings added(kAppSets);
  ASSERT_TRUE(added.WithApp(AppConfig("b", json{{"x", 1}})).has_value());
  ASSERT_TRUE(added.WithApp(AppConfig("a", json::object())).has_value());
  EXPECT_EQ(Encode(added), R"({"a":{},"b":{"x":1}})");
}

TEST(AppSettingsTest, DecodingRejectsAppsThatAreNotObjects) {
  // Every app value must be a JSON object. A number, a string, an array, or a top-level array
  // instead of an object makes the whole decode fail.
  for (const char* text : {R"({"a":5})", R"({"a":{},"b":"text"})", R"({"a":[]})", R"([])"}) {
    auto set = NewAppSettings();
    EXPECT_FALSE(set->DecodeJson(text).has_value()) << text;
  }
}

TEST(AppSettingsTest, GenericObjects) {
  appSettings set(kAdminAppSets);
  // FromJSONObject sorts apps as text decoding does, and it keeps the sub-type given at
  // construction.
  ASSERT_TRUE(set.FromJSONObject(json{{"b", {{"x", 1}}}, {"a", json::object()}}).has_value());
  ASSERT_EQ(set.GetApps().size(), 2u);
  EXPECT_EQ(set.GetApps()[0].AppName(), "a");
  EXPECT_EQ(set.ConfigType(), kAdminAppSets);
  EXPECT_EQ(*set.ToJSONObject(), (json{{"a", json::object()}, {"b", {{"x", 1}}}}));
  // Settings with no apps give an empty object, not null.
  EXPECT_EQ(*appSettings(kAppSets).ToJSONObject(), json::object());

  // A generic object reads as its JSON text does, errors included; the
  // value of an app is never shown, so a secret in it stays out.
  appSettings bad(kAppSets);
  // The error names only the JSON kind, such as number or string. That is why the secret value in
  // the next case never appears in the message.
  auto st = bad.FromJSONObject(json{{"a", 5}});
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().Message(),
            "json: cannot decode number into the options of an app of type "
            "map[string]interface {}");
  auto secret = bad.FromJSONObject(json{{"token", "s3cr3t-value"}});
  ASSERT_FALSE(secret.has_value());
  EXPECT_EQ(secret.error().Message(),
            "json: cannot decode string into the options of an app of "
            "type map[string]interface {}");
}

TEST(AppSettingsTest, ValidateChecksTopLevelOptionNames) {
  for (const char* name : {"parameter.name", "extra.logging.enabled", "worker.count", "a", "a-b-c",
                           "x1", "1x", "a1-b2"}) {
    // Names made of parts separated by dots pass. Each part is built from lower-case letters,
    // digits and single inner hyphens, and holds at least one letter. So "1x" passes while "123"
    // and "a.1" fail.
    EXPECT_TRUE(Set({AppConfig("my-app", json{{name, 1}})}).Validate().has_value()) << name;
  }
  for (const char* name : {"Upper", "-leading", "trailing-", "123", "a..b", "", "double--hyphen",
                           ".a", "a.", "with space", "a.1"}) {
    // A valid app comes first, so the check must go past a good app and name the bad one, my-app,
    // in the message.
    auto st =
        Set({AppConfig("ok", json::object()), AppConfig("my-app", json{{name, 1}})}).Validate();
    ASSERT_FALSE(st.has_value()) << name;
    EXPECT_EQ(st.error().Message(),
              std::string("invalid option ") + name + " for app my-app" + kPatternMessage);
  }
  // Nested option names and app names are not checked.
  EXPECT_TRUE(
      Set({AppConfig("My App", json{{"ok", {{"Not Checked", 1}}}})}).Validate().has_value());
}

TEST(AppSettingsTest, WithAppRefusesASecondConfigurationOfAnApp) {
  appSettings set(kAppSets);
  ASSERT_TRUE(set.WithApp(AppConfig("a", json{{"x", 1}})).has_value());
  // A second configuration for the same app name is refused, and the first one's values stay in
  // place.
  auto st = set.WithApp(AppConfig("a", json{{"x", 2}}));
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().Message(), "a configuration already exists for app a");
  ASSERT_EQ(set.GetApps().size(), 1u);
  EXPECT_EQ(set.GetApps()[0].Values(), (json{{"x", 1}}));

  // AdminAppSettings is a base of appSettings. WithAdminApp applies the same duplicate check, and
  // WithAdminApps({}) clears every app.
  AdminAppSettings& admin = set;
  EXPECT_FALSE(admin.WithAdminApp(AppConfig("a", json::object())).has_value());
  ASSERT_TRUE(admin.WithAdminApp(AppConfig("b", json::object())).has_value());
  EXPECT_EQ(admin.GetApps().size(), 2u);
  admin.WithAdminApps({});
  EXPECT_TRUE(set.GetApps().empty());
}

TEST(AppSettingsTest, RedactionHidesSensitiveValuesWithStableMarkers) {
  auto set = NewAdminAppSettings();
  ASSERT_TRUE(set->DecodeJson(R"({"my-app":{"password":"hunter2","service":{"token":"hunter2",)"
                              R"("endpoint":"http://localhost"},"list":[{"PSK":[1,2]}],"n":1}})")
                  .has_value());
  // Redacting the nested values needs the key names only, so a token inside an object and an
  // upper-case PSK inside a list are both caught.
  auto redacted = set->Redacted();
  ASSERT_TRUE(redacted.has_value()) << redacted.error().Message();
  EXPECT_EQ((*redacted)->ConfigType(), kAdminAppSets);
  const std::string text = Encode(**redacted);
  EXPECT_EQ(text.find("hunter2"), std::string::npos);
  const std::string hunter = Marker("\"hunter2\"");
  // Each sensitive value is replaced by the marker of its whole JSON text, whether a string or an
  // array. Equal values give equal markers, so both hunter2 values share one.
  EXPECT_EQ(text, R"({"my-app":{"list":[{"PSK":")" + Marker("[1,2]") + R"("}],"n":1,"password":")" +
                      hunter + R"(","service":{"endpoint":"http://localhost","token":")" + hunter +
                      R"("}}})");
  // Redacting again changes nothing.
  auto twice = (*redacted)->Redacted();
  ASSERT_TRUE(twice.has_value());
  EXPECT_EQ(Encode(**twice), text);
  // The original keeps its values.
  EXPECT_NE(Encode(*set).find("hunter2"), std::string::npos);

  // An app named like a secret is replaced whole, and no longer fits the form.
  auto named = NewAppSettings();
  ASSERT_TRUE(named->DecodeJson(R"({"token":{"a":1}})").has_value());
  // An app named token has its whole object replaced by a marker string. App values must be
  // objects, so the redacted copy fails.
  EXPECT_FALSE(named->Redacted().has_value());
}

TEST(AppSettingsTest, AppConfigOwnForm) {
  // On its own, an AppConfig uses the form with keys "name" and "config".
  auto app = platform::record::FromJson<AppConfig>(R"({"name":"a","config":{"x":[1]}})");
  ASSERT_TRUE(app.has_value());
  EXPECT_EQ(app->AppName(), "a");
  EXPECT_EQ(app->Values(), (json{{"x", {1}}}));
  EXPECT_EQ(*platform::record::TryToJson(*app), R"({"name":"a","config":{"x":[1]}})");

  struct Case {
    const char* text;
    std::string message;
  };
  // The messages call the second property "values" although the JSON key is "config". A missing
  // field reports <nil>. Each message is matched as a substring of the full error.
  const Case cases[] = {
      {R"({"name":5,"config":{}})",
       "expected a string value for name property, received 5 instead"},
      {R"({"config":{}})", "expected a string value for name property, received <nil> instead"},
      {R"({"name":"a","config":[1]})",
       "expected a map[string]interface{} value for values property, received [1] instead"},
      {R"({"name":"a"})",
       "expected a map[string]interface{} value for values property, received <nil> instead"},
  };
  for (const auto& c : cases) {
    AppConfig out;
    auto st = platform::record::DecodeInto(c.text, out);
    ASSERT_FALSE(st.has_value()) << c.text;
    EXPECT_NE(st.error().Message().find(c.message), std::string::npos) << st.error().Message();
  }
}

TEST(AppSettingsTest, AppConfigPrintsRedacted) {
  AppConfig app("my-app", json{{"password", "hunter2"}, {"n", 1}});
  const std::string hunter = Marker("\"hunter2\"");
  // Map keys print in sorted order, and the password appears only as its marker under each verb.
  EXPECT_EQ(platform::Sprintf("%v", app), "{my-app map[n:1 password:" + hunter + "]}");
  EXPECT_EQ(platform::Sprintf("%+v", app),
            "{appName:my-app values:map[n:1 password:" + hunter + "]}");
  EXPECT_EQ(platform::Sprintf("%#v", app),
            "configs.AppConfig{appName:\"my-app\", values:map[string]interface {}{\"n\":1, "
            "\"password\":\"" +
                hunter + "\"}}");

  auto st = AppConfig("", json{{"password", "hunter2"}}).Validate();
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().Message(),
            "missing required property app name ({appName: values:map[password:" + hunter + "]})");
  EXPECT_TRUE(app.Validate().has_value());
}

TEST(AppSettingsTest, IsEqualToMatchesAppsAsAMultiset) {
  const AppConfig a1("a", json{{"x", 1}});
  const AppConfig a2("a", json{{"x", 2}});
  const AppConfig b("b", json{{"y", 1}});
  struct Case {
    std::string name;
    appSettings left, right;
    std::string reason;
  };
  // Apps are compared as a multiset: order and sub-type do not matter. Lengths are checked first.
  // Then each app on the left needs its own match on the right, so {a,a} against {a,b} fails on a,
  // and {a,b} against {a,a} fails on b.
  const Case cases[] = {
      {"same", Set({a1, b}), Set({b, a1}), ""},
      {"sub-type ignored", Set({a1}, kAppSets), Set({a1}, kAdminAppSets), ""},
      {"duplicates in any order", Set({a1, a2}), Set({a2, a1}), ""},
      {"lengths", Set({a1}), Set({a1, b}), "app settings' app configs are different lengths: 1, 2"},
      {"missing", Set({a1, b}), Set({a1, AppConfig("c", json::object())}),
       "comparison app setting is missing a setting for app b"},
      {"one app twice against two apps", Set({a1, a1}), Set({a1, b}),
       "comparison app setting is missing a setting for app a"},
      {"two apps against one app twice", Set({a1, b}), Set({a1, a1}),
       "comparison app setting is missing a setting for app b"},
      {"values", Set({a1}), Set({a2}),
       "app settings' app configs don't match: reflect.DeepEquals fails comparing types "
       "map[string]interface {} & map[string]interface {} : \nmap[string]interface {}{\"x\":1} "
       "and \nmap[string]interface {}{\"x\":2}"},
  };
  for (const auto& c : cases) {
    auto e = c.left.IsEqualTo(c.right);
    EXPECT_EQ(e.equal, c.reason.empty()) << c.name;
    EXPECT_EQ(e.ReasonText(), c.reason) << c.name;
  }
  // Comparing against another config type gives a message naming that type instead of comparing
  // apps.
  EXPECT_EQ(Set({a1}).IsEqualTo(TimeSettings()).ReasonText(),
            "comparing pointer of configs.AppSettings to non-configs.AppSettings: "
            "configs.TimeSettings");
}

TEST(AppSettingsTest, ComparisonMessagesHideSecrets) {
  auto e = Set({AppConfig("a", json{{"password", "one-secret"}})})
               .IsEqualTo(Set({AppConfig("a", json{{"password", "another-secret"}})}));
  EXPECT_FALSE(e.equal);
  // The mismatch message holds markers, never the raw values, so "secret" cannot appear in it.
  EXPECT_EQ(e.ReasonText().find("secret"), std::string::npos) << e.ReasonText();
  EXPECT_NE(e.ReasonText().find(Marker("\"one-secret\"")), std::string::npos);
}

TEST(AppSettingsTest, AppConfigIsEqualTo) {
  const AppConfig a("a", json{{"x", 1}});
  EXPECT_TRUE(a.IsEqualTo(AppConfig("a", json{{"x", 1}})).equal);
  // The name is checked before the values, so a change in both reports only the name.
  EXPECT_EQ(a.IsEqualTo(AppConfig("b", json{{"x", 2}})).ReasonText(),
            "app configs' app names don't match a, b");
  EXPECT_EQ(a.IsEqualTo(AppConfig("a", json{{"x", 2}})).ReasonText(),
            "app configs' values don't match - reflect.DeepEquals fails comparing types "
            "map[string]interface {} & map[string]interface {} : \nmap[string]interface "
            "{}{\"x\":1} and \nmap[string]interface {}{\"x\":2}");
  EXPECT_EQ(a.IsEqualTo(TimeSettings()).ReasonText(),
            "comparing pointer of configs.AppConfig to non-configs.AppConfig : "
            "configs.TimeSettings");
}

}  // namespace
}  // namespace norvik::shared::configs
