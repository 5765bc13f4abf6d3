/*
 * Tests the settings registry and the AnySettings holder, then checks that every way a settings
 * document is read gives the same result. SettingsFactory maps a Type to a function making an
 * empty document, and Make and Type::BaseMessage both hand out such fresh documents wrapped in
 * AnySettings, which adds copying, comparison, JSON and printing. The second half pairs a table of
 * documents (DocCases) with a table of readers (kDocPaths). Each reader wraps the raw settings
 * text in a different envelope, decodes it and reduces the result to an Outcome, so one loop holds
 * every reader to every expected document or error.
 */
#include "shared/configs/settings.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "marshal/config_request.h"
#include "marshal/configuration_state.h"
#include "model/current_config.h"
#include "platform/format.h"
#include "platform/record.h"
#include "shared/configs/desired_configuration.h"
#include "shared/configs/reported_config.h"
#include "unit/fake_settings.h"

namespace norvik::shared::configs {
namespace {

using testfakes::FakeTime;
using testfakes::MakeFakeTime;

TEST(SettingsFactoryTest, MakesFreshDocumentsOfRegisteredTypes) {
  SettingsFactory factory;
  // Register ties a Type to a function that makes an empty document of it; Has reports only
  // registered types.
  factory.Register(kTime, &MakeFakeTime);
  EXPECT_TRUE(factory.Has(kTime));
  EXPECT_FALSE(factory.Has(kNetwork));

  auto doc = factory.Make(kTime);
  ASSERT_TRUE(doc.has_value());
  // Make yields a Result holding an AnySettings, and the holder may itself be empty, hence two
  // checks.
  ASSERT_TRUE(doc->has_value());
  EXPECT_EQ((*doc)->ConfigType(), kTime);
  ASSERT_NE(doc->As<FakeTime>(), nullptr);
  EXPECT_EQ(doc->As<FakeTime>()->Zone, "");

  // BaseMessage given a factory asks that factory rather than the process-wide one.
  auto viaType = kTime.BaseMessage(factory);
  ASSERT_TRUE(viaType.has_value());
  EXPECT_NE(viaType->As<FakeTime>(), nullptr);
}

TEST(SettingsFactoryTest, UnknownTypeHasNoDecoder) {
  SettingsFactory factory;
  factory.Register(kTime, &MakeFakeTime);
  auto doc = factory.Make(Type("CUSTOM"));
  ASSERT_FALSE(doc.has_value());
  EXPECT_EQ(doc.error().Message(), "no decoder available for config setting for CUSTOM");
  // Type() is the format pattern rather than the filled-in text, so the kind of error can be
  // matched whatever type name was formatted into it.
  EXPECT_EQ(doc.error().Type(), "no decoder available for config setting for %+v");

  auto base = kNetwork.BaseMessage(factory);
  ASSERT_FALSE(base.has_value());
  EXPECT_EQ(base.error().Message(), "no decoder available for config setting for NETWORK");
}

TEST(SettingsFactoryTest, ProcessWideFactoryIsBuiltOnce) {
  // settingsFactory returns the same object on each call.
  EXPECT_EQ(&settingsFactory(), &settingsFactory());
  // Whatever it holds, an unknown type has no entry.
  EXPECT_FALSE(Type("CUSTOM").BaseMessage().has_value());
}

TEST(AnySettingsTest, CopiesAreIndependent) {
  FakeTime t;
  t.Zone = "UTC";
  AnySettings a = AnySettings::Of(t);
  AnySettings b = a;
  ASSERT_NE(b.As<FakeTime>(), nullptr);
  // A copy clones the held document into a new object, so a change through b leaves a unchanged.
  EXPECT_NE(a.get(), b.get());
  static_cast<FakeTime*>(b.get())->Zone = "Europe/Oslo";
  EXPECT_EQ(a.As<FakeTime>()->Zone, "UTC");
  // Equality compares held documents, not addresses: two empty holders are equal, an empty and a
  // full one are not.
  EXPECT_FALSE(a == b);
  b = a;
  EXPECT_TRUE(a == b);
  AnySettings none;
  EXPECT_FALSE(none.has_value());
  EXPECT_TRUE(none == AnySettings());
  EXPECT_FALSE(none == a);
  AnySettings moved = std::move(b);
  EXPECT_TRUE(moved == a);
}

TEST(AnySettingsTest, EncodesTheTypedFormAndPrintsTheDocument) {
  FakeTime t;
  t.Zone = "UTC";
  t.Servers = {"ntp1"};
  AnySettings a = AnySettings::Of(t);
  // TryToJson writes the document's typed form with lower-case keys, and an empty holder as null.
  auto json = platform::record::TryToJson(a);
  ASSERT_TRUE(json.has_value());
  EXPECT_EQ(*json, R"({"zone":"UTC","servers":["ntp1"]})");
  EXPECT_EQ(*platform::record::TryToJson(AnySettings()), "null");
  // %+v prints each field as Name:value, leaving nothing after the colon for an empty Password; %v
  // of an empty holder prints <nil>.
  EXPECT_EQ(platform::Sprintf("%+v", a), "{Zone:UTC Servers:[ntp1] Password:}");
  EXPECT_EQ(platform::Sprintf("%v", AnySettings()), "<nil>");

  FakeTime decoded;
  // DecodeJson matched "ZONE" to the zone field, and a number for zone is refused.
  ASSERT_TRUE(decoded.DecodeJson(R"({"ZONE":"Asia/Tokyo"})").has_value());
  EXPECT_EQ(decoded.Zone, "Asia/Tokyo");
  EXPECT_FALSE(decoded.DecodeJson(R"({"zone":1})").has_value());
}

TEST(AnySettingsTest, CannotBeDecodedWithoutItsType) {
  AnySettings s;
  // With no document inside, DecodeInto has no type to decode into, so it fails and leaves the
  // holder empty.
  auto st = platform::record::DecodeInto(R"({"zone":"UTC"})", s);
  ASSERT_FALSE(st.has_value());
  EXPECT_FALSE(s.has_value());
}

// ---- one codec per document ---------------------------------------------------
//
// A document reaches the program in a file, a desired configuration, a
// configuration state (alone or in a list), a gateway's report or a generic
// object. Each of these reads it with the document's one codec, so the same
// document gives the same document, or the same error, on every path.

// What a path made of a document: its typed form, or the error text.
struct Outcome {
  // Helpers fill encoded on success and error otherwise, leaving the other empty.
  std::string encoded;
  std::string error;
  bool operator==(const Outcome&) const = default;
};

// GoogleTest finds this PrintTo by argument-dependent lookup and uses it to show an Outcome in a
// failure message.
void PrintTo(const Outcome& o, std::ostream* os) {
  *os << (o.error.empty() ? "document " + o.encoded : "error \"" + o.error + "\"");
}

// Reduces any reader's result to a comparable form: the error message, "no document" for an empty
// holder, "unencodable: " plus the reason if TryToJson fails, or else the re-encoded JSON, so
// documents read by different paths are compared in one encoding.
Outcome Of(const Result<AnySettings>& doc) {
  if (!doc) return {"", doc.error().Message()};
  if (!doc->has_value()) return {"", "no document"};
  auto encoded = platform::record::TryToJson(*doc);
  if (!encoded) return {"", "unencodable: " + encoded.error().Message()};
  return {*encoded, ""};
}

// Decodes the raw text straight into a fresh document of the type, the most direct of the paths.
Outcome Typed(const Type& type, const std::string& settings) {
  auto doc = type.BaseMessage();
  if (!doc) return Of(doc);
  if (auto st = (*doc)->DecodeJson(settings); !st) return {"", st.error().Message()};
  return Of(doc);
}

// Parses the text into an nlohmann::json object first and hands it to FromJSONObject; a parse
// failure would carry a "not JSON: " prefix that no expected error has, so every case's text must
// be valid JSON.
Outcome Generic(const Type& type, const std::string& settings) {
  auto object = platform::record::FromJson<nlohmann::json>(settings);
  if (!object) return {"", "not JSON: " + object.error().Message()};
  auto doc = type.BaseMessage();
  if (!doc) return Of(doc);
  if (auto st = (*doc)->FromJSONObject(*object); !st) return {"", st.error().Message()};
  return Of(doc);
}

// Splices the settings text unescaped into a desired configuration with fixed type, version,
// serial, org and created fields.
std::string DesiredText(const Type& type, const std::string& settings) {
  return R"({"type":")" + type.Text() + R"(","version":1,"serial":"GW1","org":"o","created":2,)" +
         R"("settings":)" + settings + "}";
}

Outcome Desired(const Type& type, const std::string& settings) {
  DesiredConfiguration d;
  if (auto st = d.UnmarshalJSON(DesiredText(type, settings)); !st) {
    return {"", st.error().Message()};
  }
  return Of(d.Settings);
}

Outcome DesiredInAList(const Type& type, const std::string& settings) {
  // The same envelope inside a one-element array, so the document is read by the vector decoder.
  auto list = platform::record::FromJson<std::vector<DesiredConfiguration>>(
      "[" + DesiredText(type, settings) + "]");
  if (!list) return {"", list.error().Message()};
  return Of(list->at(0).Settings);
}

std::string StateText(const Type& type, const std::string& settings) {
  // The state names its type by the config request that marshal::ToConfigRequest maps the Type to;
  // with no mapping, "?" is written in its place.
  auto request = marshal::ToConfigRequest(type);
  return R"({"type":")" + (request ? request->Text() : "?") + R"(","settings":)" + settings + "}";
}

Outcome State(const Type& type, const std::string& settings) {
  marshal::ConfigurationState state;
  if (auto st = state.UnmarshalJSON(StateText(type, settings)); !st) {
    return {"", st.error().Message()};
  }
  return Of(state.Settings);
}

// Reads the state as the only entry of a list under "configurations".
Outcome StatesList(const Type& type, const std::string& settings) {
  auto list = platform::record::FromJson<marshal::ConfigurationStatesList>(
      R"({"configurations":[)" + StateText(type, settings) + "]}");
  if (!list) return {"", list.error().Message()};
  return Of(list->Configs.at(0).Settings);
}

// Puts the settings under data.settings of a reported configuration with a fixed version and
// report time.
Result<ReportedConfig> Report(const Type& type, const std::string& settings) {
  return platform::record::FromJson<ReportedConfig>(
      R"({"type":")" + type.Text() + R"(","version":3,"reported":1700000000,"data":{"settings":)" +
      settings + "}}");
}

Outcome Reported(const Type& type, const std::string& settings) {
  auto report = Report(type, settings);
  // A failed report gets a "report: " prefix that no expected error has, so every case needs the
  // report itself to decode and any document error to come from Settings().
  if (!report) return {"", "report: " + report.error().Message()};
  return Of(report->Settings());
}

Outcome CurrentFromReport(const Type& type, const std::string& settings) {
  auto report = Report(type, settings);
  if (!report) return {"", "report: " + report.error().Message()};
  // Updates an empty current configuration from the report and compares the settings it took over.
  auto current = model::CurrentConfig{}.UpdateFrom(*report);
  if (!current) return {"", current.error().Message()};
  return Of(current->Settings);
}

// One reader of a document: a name for the failure trace and the function that reads it.
struct DocPath {
  const char* name;
  Outcome (*read)(const Type&, const std::string&);
};

constexpr DocPath kDocPaths[] = {
    {"typed form", &Typed},
    {"generic object", &Generic},
    {"desired configuration", &Desired},
    {"desired configuration in a list", &DesiredInAList},
    {"configuration state", &State},
    {"list of configuration states", &StatesList},
    {"reported configuration", &Reported},
    {"current configuration updated from a report", &CurrentFromReport},
};

// type points at one of the package's Type constants, settings is the raw text each path wraps,
// and want is the Outcome every path must give.
struct DocCase {
  const Type* type;
  std::string settings;
  Outcome want;
};

// Shorthands for an expected document and an expected error.
Outcome Doc(std::string encoded) { return {std::move(encoded), ""}; }
Outcome Err(std::string error) { return {"", std::move(error)}; }

// An empty object is left out: a report without settings has no document to
// read, and the empty document it gives is not what reading {} gives for
// every type (an EAP mode must say whether it is enabled).
const std::vector<DocCase>& DocCases() {
  // Built once on first use. Expected documents are in each type's encoded form, not the input:
  // missing optional members appear as null (a zone alone gives "ntp":null), a null string reads
  // as "", app sets come out with their keys sorted, managed refreshes list every member in a
  // fixed order, and a network document holding only an unknown key such as eth0 gives empty
  // connections.
  static const std::vector<DocCase> cases = {
      // Time. The generic reader used to refuse null for "zone" and "ntp",
      // and an "ntp" object without one of its two servers, which the typed
      // form read.
      {&kTime, R"({"ntp":{"server":"a","backup":"b"},"zone":"America/Los_Angeles"})",
       Doc(R"({"ntp":{"server":"a","backup":"b"},"zone":"America/Los_Angeles"})")},
      {&kTime, R"({"zone":"UTC"})", Doc(R"({"ntp":null,"zone":"UTC"})")},
      {&kTime, R"({"ntp":null,"zone":null})", Doc(R"({"ntp":null,"zone":""})")},
      {&kTime, R"({"ntp":{"server":"a"},"zone":"UTC"})", Err("missing required property backup")},
      {&kTime, R"({"ntp":{"backup":"b"}})", Err("missing required property server")},
      {&kTime, R"({"ntp":{"server":"a","backup":null}})", Err("missing required property backup")},
      {&kTime, R"({"ntp":{}})", Err("missing required property server")},
      {&kTime, R"({"zone":1})",
       Err("json: cannot decode number 1 into TimeSettings.zone of type string")},
      {&kTime, R"({"ntp":"a"})",
       Err("json: cannot decode string into TimeSettings.ntp of type configs.NTPConfig")},
      {&kTime, R"({"ntp":{"server":"a","backup":5},"zone":"UTC"})",
       Err("json: cannot decode number 5 into TimeSettings.ntp.backup of type string")},
      // EAP mode. The typed form used to read a document without "enabled"
      // (or with null there) as a disabled one.
      {&kEAP, R"({"enabled":true,"channel":"edge"})", Doc(R"({"enabled":true,"channel":"edge"})")},
      {&kEAP, R"({"enabled":false})", Doc(R"({"enabled":false})")},
      {&kEAP, R"({"enabled":false,"channel":"stable"})",
       Doc(R"({"enabled":false,"channel":"stable"})")},
      {&kEAP, R"({"channel":"edge"})", Err("missing required property enabled")},
      {&kEAP, R"({"enabled":null})", Err("missing required property enabled")},
      {&kEAP, R"({"enabled":"yes"})",
       Err("json: cannot decode string into EAPMode.enabled of type bool")},
      {&kEAP, R"({"enabled":true,"channel":5})",
       Err("json: cannot decode number 5 into EAPMode.channel of type string")},
      // SSH disabler.
      {&kSSHDisabler, R"({"on":true})", Doc(R"({"on":true})")},
      {&kSSHDisabler, R"({"on":false})", Doc(R"({"on":false})")},
      {&kSSHDisabler, R"({"ON":true})", Doc(R"({"on":true})")},
      {&kSSHDisabler, R"({"on":"yes"})",
       Err("json: cannot decode string into SSHDisablerMode.on of type bool")},
      // A value in the wrong place is never shown, so a secret in it stays out.
      {&kSSHDisabler, R"({"on":{"password":"hunter2"}})",
       Err("json: cannot decode object into SSHDisablerMode.on of type bool")},
      // App sets, of both sub-types. The generic reader used to fail with its
      // own text.
      {&kAppSets, R"({"b":{"x":1},"a":{}})", Doc(R"({"a":{},"b":{"x":1}})")},
      {&kAdminAppSets, R"({"zeta":{"n":[1,{"k":null}]},"alpha":{}})",
       Doc(R"({"alpha":{},"zeta":{"n":[1,{"k":null}]}})")},
      {&kAppSets, R"({"a":5})",
       Err("json: cannot decode number into the options of an app of type map[string]interface "
           "{}")},
      {&kAppSets, R"({"a":null})",
       Err("json: cannot decode null into the options of an app of type map[string]interface {}")},
      {&kAppSets, R"({"token":"s3cr3t"})",
       Err("json: cannot decode string into the options of an app of type map[string]interface "
           "{}")},
      // Managed refreshes.
      {&kAppRefreshes, R"({"allLatest":true,"bluez":{"minRev":3,"channel":"edge"}})",
       Doc(R"({"allLatest":true,"pellion":null,"pellion-configuration":null,"pellion-kernel":null,)"
           R"("core":null,"modem-manager":null,"network-manager":null,"tarn-agent":null,)"
           R"("norvik-zaverozaz":null,"norvik-quillon":null,"bluez":{"minRev":3,"channel":"edge"}})")},
      {&kAppRefreshes, R"({"core":{"minRev":3.9}})",
       Err("json: cannot decode number 3.9 into ManagedRefreshes.core.minRev of type int64")},
      {&kAppRefreshes, R"({"core":{"minRev":"62"}})",
       Err("json: cannot decode string into ManagedRefreshes.core.minRev of type int64")},
      // Network. A connection called "region" only reads in the older form,
      // which the typed form used not to try.
      {&kNetwork,
       R"({"region":"FR","connections":{"eth0":{"connection":{"type":"802-3-ethernet","id":"eth0"}}}})",
       Doc(R"({"region":"FR","connections":{"eth0":{"connection":{"type":"802-3-ethernet",)"
           R"("id":"eth0"}}}})")},
      {&kNetwork, R"({"region":{"connection":{"type":"802-3-ethernet","id":"region"}}})",
       Doc(R"({"connections":{"region":{"connection":{"type":"802-3-ethernet","id":"region"}}}})")},
      {&kNetwork, R"({"eth0":{"connection":{"id":"eth0"}}})", Doc(R"({"connections":{}})")},
      {&kNetwork, R"({"region":5})",
       Err("json: cannot decode number 5 into NetworkConfiguration.region of type string")},
  };
  return cases;
}

// Runs every case through every reader; the trace names the reader, the type and the text, so a
// failure shows which pair differs.
TEST(DocumentCodecTest, EveryPathReadsADocumentAlike) {
  for (const auto& c : DocCases()) {
    for (const auto& path : kDocPaths) {
      SCOPED_TRACE(std::string(path.name) + ", " + c.type->Text() + " " + c.settings);
      EXPECT_EQ(path.read(*c.type, c.settings), c.want);
    }
  }
}

// For each case that should read, the generic object built by ToJSONObject must equal the expected
// encoding; both are compared as nlohmann::json values, where the order of object keys does not
// count.
TEST(DocumentCodecTest, GenericFormIsTheTypedForm) {
  for (const auto& c : DocCases()) {
    if (!c.want.error.empty()) continue;
    SCOPED_TRACE(c.type->Text() + " " + c.settings);
    auto doc = c.type->BaseMessage();
    ASSERT_TRUE(doc.has_value());
    ASSERT_TRUE((*doc)->DecodeJson(c.settings).has_value());
    auto object = (*doc)->ToJSONObject();
    ASSERT_TRUE(object.has_value()) << object.error().Message();
    EXPECT_EQ(*object, nlohmann::json::parse(c.want.encoded));
  }
}

}  // namespace
}  // namespace norvik::shared::configs
