/*
 * Checks how ConfigurationState and SiteConfiguration read and write their JSON form, how a
 * ConfigurationState is built from a desired configuration, how a list of states sorts, and how
 * two states compare. Decode drives UnmarshalJSON with FakeFactory, which supplies the TIME
 * document. Most cases then write the record back with TryToJson and compare the text with the
 * input, so the round trip is checked along with the fields. Failure tables pair inputs with the
 * expected message and status code, and further inputs only need to fail. List decoding uses the
 * process-wide factory instead, so the outcome there depends on whether that factory knows TIME.
 */
#include "marshal/configuration_state.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/format.h"
#include "platform/record.h"
#include "unit/fake_settings.h"

namespace norvik::marshal {
namespace {

namespace configs = shared::configs;
using testfakes::FakeDoc;
using testfakes::FakeFactory;
using testfakes::FakeTime;

// Decodes one state with the fake factory and records a test failure, naming the input and the
// error, when decoding fails. The state is returned either way so callers can keep checking its
// fields.
ConfigurationState Decode(std::string_view json) {
  ConfigurationState s;
  auto st = s.UnmarshalJSON(json, FakeFactory());
  // The ternary guards the call to error(), which would be invalid on a successful result.
  EXPECT_TRUE(st.has_value()) << json << ": " << (st ? "" : st.error().Message());
  return s;
}

// The input sets every key, so the final comparison shows that writing gives back the same keys,
// in the same order, with the same values.
TEST(ConfigurationStateTest, UnmarshalJSON) {
  const char* full =
      R"({"type":"TIME","settings":{"zone":"UTC","servers":["a"]},"state":"ERROR",)"
      R"("errors":[{"occurred":5,"message":"m","source":"s"}],"updated":"2021-01-01T00:00:00Z",)"
      R"("meta":"x","version":7})";
  ConfigurationState s = Decode(full);
  EXPECT_EQ(s.RequestType, kTimeRequest);
  // ASSERT rather than EXPECT because the next line dereferences the pointer that As returns.
  ASSERT_NE(s.Settings.As<FakeTime>(), nullptr);
  EXPECT_EQ(s.Settings.As<FakeTime>()->Zone, "UTC");
  EXPECT_EQ(s.State, configs::kStateError);
  ASSERT_EQ(s.Errs.size(), 1u);
  EXPECT_EQ(s.Errs[0], (configs::ApplyError{5, "m", "s"}));
  EXPECT_EQ(s.LastModified, "2021-01-01T00:00:00Z");
  EXPECT_EQ(s.Meta, "x");
  EXPECT_EQ(s.Version, 7);
  // Byte-for-byte equality with the input also covers key order and the timestamp text being kept
  // exactly as given.
  EXPECT_EQ(*platform::record::TryToJson(s), full);
}

// Explicit nulls for meta and state read as empty values, and a missing settings key still yields
// a TIME document whose zone is empty.
TEST(ConfigurationStateTest, WithoutSettingsTheDocumentIsEmpty) {
  ConfigurationState s = Decode(R"({"type":"TIME","meta":null,"state":null})");
  ASSERT_NE(s.Settings.As<FakeTime>(), nullptr);
  EXPECT_EQ(s.Settings.As<FakeTime>()->Zone, "");
  EXPECT_EQ(s.Meta, "");
  EXPECT_TRUE(s.State.empty());
  EXPECT_EQ(s.Version, 0);
  // Empty meta, state, errors and updated values and a zero version are left out of the output.
  // Settings is written even when its zone is empty.
  EXPECT_EQ(*platform::record::TryToJson(s), R"({"type":"TIME","settings":{"zone":""}})");
  // An explicit null for settings is treated like an absent key: a document is still created.
  ConfigurationState n = Decode(R"({"type":"TIME","settings":null})");
  EXPECT_NE(n.Settings.As<FakeTime>(), nullptr);
}

// Only the two unsupported request types expect status 400; the other messages expect a status of
// 0.
TEST(ConfigurationStateTest, UnmarshalJSONFailures) {
  struct Case {
    const char* input;
    const char* message;
    int status;
  };
  // Request types match case-sensitively, so "time" is refused while TIME is accepted. NETWORK is
  // a known request type, but FakeFactory has no document for it, which gives a different message.
  const Case cases[] = {
      {R"({"settings":{}})", "missing required property type", 0},
      {R"({"type":null})", "missing required property type", 0},
      {R"({"type":"APP_SETS"})", "unsupported configuration request type APP_SETS", 400},
      {R"({"type":"time"})", "unsupported configuration request type time", 400},
      {R"({"type":"NETWORK"})", "no decoder available for config setting for NETWORK", 0},
      {R"({"type":"TIME","state":"DONE"})", "DONE is not a valid State", 0},
  };
  for (const auto& c : cases) {
    ConfigurationState s;
    auto st = s.UnmarshalJSON(c.input, FakeFactory());
    ASSERT_FALSE(st.has_value()) << c.input;
    EXPECT_EQ(st.error().Message(), c.message) << c.input;
    EXPECT_EQ(st.error().StatusCode(), c.status) << c.input;
  }
  // These inputs only have to fail: a wrong JSON type for a known key, a top level that is not an
  // object, or truncated text.
  for (const char* bad : {R"({"type":1})", R"({"type":"TIME","settings":{"zone":1}})",
                          R"({"type":"TIME","errors":{}})", R"({"type":"TIME","version":"7"})",
                          R"({"type":"TIME","updated":5})", "[]", "{"}) {
    ConfigurationState s;
    EXPECT_FALSE(s.UnmarshalJSON(bad, FakeFactory()).has_value()) << bad;
  }
}

TEST(ConfigurationStateTest, ListDecodesThroughTheProcessWideFactory) {
  // The process-wide factory has no document for TIME in this build of the
  // tests, so the decoding error names it; the shape of the list is right.
  auto list = platform::record::FromJson<ConfigurationStatesList>(
      R"({"configurations":[{"type":"TIME"}]})");
  // Branching on the factory's actual contents keeps the test valid whether or not TIME is
  // registered in this build.
  if (!configs::settingsFactory().Has(configs::kTime)) {
    ASSERT_FALSE(list.has_value());
    EXPECT_EQ(list.error().Message(), "no decoder available for config setting for TIME");
  } else {
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(list->Configs.size(), 1u);
  }
  // An empty array decodes and is written back as an empty array, not dropped and not written as
  // null.
  auto empty = platform::record::FromJson<ConfigurationStatesList>(R"({"configurations":[]})");
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(*platform::record::TryToJson(*empty), R"({"configurations":[]})");
}

TEST(ConfigurationStateTest, NullIsAStateWithoutItsType) {
  // Alone, in a list or in a gateway's list, null reads as an object without
  // keys: the type is missing. (It used to read as an empty state, which the
  // gateway views printed as an empty row.)
  ConfigurationState alone;
  auto st = alone.UnmarshalJSON("null", FakeFactory());
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().Message(), "missing required property type");
  // Inside an array, a null element fails the whole list, even when it follows a valid element.
  for (const char* list : {"[null]", R"([{"type":"TIME"},null])"}) {
    auto states = platform::record::FromJson<std::vector<ConfigurationState>>(list);
    ASSERT_FALSE(states.has_value()) << list;
    EXPECT_EQ(states.error().Message(), "missing required property type") << list;
  }
  auto wrapped =
      platform::record::FromJson<ConfigurationStatesList>(R"({"configurations":[null]})");
  ASSERT_FALSE(wrapped.has_value());
  EXPECT_EQ(wrapped.error().Message(), "missing required property type");

  // SiteConfigurationsList applies the same rule to its null entries.
  auto site = platform::record::FromJson<SiteConfigurationsList>(R"({"configurations":[null]})");
  ASSERT_FALSE(site.has_value());
  EXPECT_EQ(site.error().Message(), "missing required property type");

  // An absent list is still nothing at all.
  auto none = platform::record::FromJson<ConfigurationStatesList>(R"({"configurations":null})");
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->Configs.empty());
}

// FromDesired maps the configuration type to its request type and redacts the document: the zone
// survives, while the password comes out starting with the REDACTED: marker. The version and meta
// of the desired configuration are not carried over, which leaves 0 and an empty string.
TEST(ConfigurationStateTest, FromDesiredRedactsTheDocument) {
  configs::DesiredConfiguration d;
  d.ConfigType = configs::kTime;
  d.Version = 4;
  d.Meta = configs::Meta("m");
  d.Settings = FakeDoc("UTC", "hunter2");
  auto s = ConfigurationState::FromDesired(d);
  ASSERT_TRUE(s.has_value()) << s.error().Message();
  EXPECT_EQ(s->RequestType, kTimeRequest);
  ASSERT_NE(s->Settings.As<FakeTime>(), nullptr);
  EXPECT_EQ(s->Settings.As<FakeTime>()->Zone, "UTC");
  EXPECT_EQ(s->Settings.As<FakeTime>()->Password.rfind("REDACTED:", 0), 0u);
  EXPECT_EQ(s->Version, 0);
  EXPECT_EQ(s->Meta, "");

  // A type with no request-type mapping is refused, and the message names that type.
  d.ConfigType = configs::Type("CUSTOM");
  auto bad = ConfigurationState::FromDesired(d);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().Message(), "unsupported configuration type CUSTOM");
}

// The expected order fits a case-insensitive comparison of the request type. Where the request
// type is empty, the document's type is used instead, and an empty key with no document sorts
// first. On a case-only tie, APP_SET comes before app_set even though app_set appears first in the
// input. The state with a document is keyed TIME, so it lands after NETWORK and before TIME_b.
TEST(ConfigurationStatesListTest, SortIsAlphabeticalByRequestOrDocumentType) {
  ConfigurationStatesList list;
  list.Sort();  // an empty list is left alone
  EXPECT_TRUE(list.Configs.empty());

  // Builds a state with only a request type and, optionally, a TIME document. The document's zone
  // plays no part in the order.
  auto state = [](const char* request, bool withDoc) {
    ConfigurationState s;
    s.RequestType = ConfigRequest(request);
    if (withDoc) s.Settings = FakeDoc("z");
    return s;
  };
  // The one without a request type sorts by its document's type, TIME.
  list.Configs = {state("TIME_b", false),  state("", true),         state("NETWORK", false),
                  state("app_set", false), state("APP_SET", false), state("", false)};
  list.Sort();
  std::vector<std::string> keys;
  for (const auto& s : list.Configs) {
    // States without a request type are labelled "doc" or "none" by whether they hold a document,
    // so the expected vector can tell the two apart.
    keys.push_back(s.RequestType.empty() ? (s.Settings ? "doc" : "none") : s.RequestType.Text());
  }
  EXPECT_EQ(keys,
            (std::vector<std::string>{"none", "APP_SET", "app_set", "NETWORK", "doc", "TIME_b"}));
}

// A fully filled baseline state whose document carries a password. The comparison tests start from
// this state and change one field at a time.
ConfigurationState Sample() {
  ConfigurationState s;
  s.RequestType = kTimeRequest;
  s.Settings = FakeDoc("UTC", "hunter2");
  s.State = configs::kStatePending;
  s.LastModified = "t1";
  s.Meta = "m";
  s.Version = 3;
  return s;
}

// IsEqualTo ignores Version. Changing any other field alone gives a reason that names the field
// and then shows this state's value followed by the other's.
TEST(ConfigurationStateTest, IsEqualTo) {
  ConfigurationState a = Sample();
  ConfigurationState b = Sample();
  b.Version = 4;  // not compared
  EXPECT_TRUE(a.IsEqualTo(b).equal) << a.IsEqualTo(b).ReasonText();

  struct Case {
    const char* name;
    void (*edit)(ConfigurationState&);
    const char* reason;
  };
  const Case cases[] = {
      {"request", [](ConfigurationState& s) { s.RequestType = kNetworkRequest; },
       "configuration state config request types doesn't match: TIME, NETWORK"},
      {"state", [](ConfigurationState& s) { s.State = configs::kStateApplied; },
       "configuration state states doesn't match: PENDING, APPLIED"},
      {"updated", [](ConfigurationState& s) { s.LastModified = "t2"; },
       "configuration state updated timestamp doesn't match: t1, t2"},
      {"meta", [](ConfigurationState& s) { s.Meta = ""; },
       "configuration state meta doesn't match: m, "},
      {"errors",
       [](ConfigurationState& s) {
         // The baseline has no errors, so the reason reports lengths 0 and 1.
         s.Errs = {configs::ApplyError{1, "e", ""}};
       },
       "configuration state errors don't match: slice  A is length 0 but slice B is length 1"},
      {"settings", [](ConfigurationState& s) { s.Settings = FakeDoc("UTC", "other"); },
       "configuration state settings don't match: passwords don't match"},
  };
  // Each case starts from a fresh Sample, so exactly one field differs from a.
  for (const auto& c : cases) {
    ConfigurationState other = Sample();
    c.edit(other);
    auto eq = a.IsEqualTo(other);
    EXPECT_FALSE(eq.equal) << c.name;
    EXPECT_EQ(eq.ReasonText(), c.reason) << c.name;
  }

  // Comparing with a value of another type gives a reason that names the expected type and prints
  // the value.
  auto wrong = a.IsEqualTo(7);
  EXPECT_EQ(wrong.ReasonText(),
            "comparing pointer of marshal.ConfigurationState to non-marshal.ConfigurationState: 7");
}

// Two empty optionals compare equal. An empty optional against a filled one gives a reason that
// says which side is nil and prints the filled state in redacted form, so the password never shows
// up in the text.
TEST(ConfigurationStateTest, AbsentStatesCompareByPresence) {
  std::optional<ConfigurationState> none;
  std::optional<ConfigurationState> some = Sample();
  EXPECT_TRUE(shared::comparison::IsEqual(none, none).equal);
  auto e = shared::comparison::IsEqual(none, some);
  EXPECT_FALSE(e.equal);
  EXPECT_EQ(e.ReasonText().rfind("comparing nil with a non-nil: &{", 0), 0u) << e.ReasonText();
  EXPECT_EQ(e.ReasonText().find("hunter2"), std::string::npos) << e.ReasonText();
  auto mirror = shared::comparison::IsEqual(some, none);
  EXPECT_EQ(mirror.ReasonText().rfind("comparing a non-nil with a nil: &{", 0), 0u)
      << mirror.ReasonText();
}

// SiteConfiguration keeps settings as generic JSON rather than a typed document, so decoding it
// needs no factory.
TEST(SiteConfigurationTest, UnmarshalJSON) {
  SiteConfiguration s;
  const char* full =
      R"({"siteName":"Lab","type":"NETWORK","settings":{"b":[1],"a":"x"},"current":true,)"
      R"("scheduled":true,"status":{"applied":1,"errored":2,"pending":3},"version":4})";
  ASSERT_TRUE(s.UnmarshalJSON(full).has_value());
  EXPECT_EQ(s.SiteName, "Lab");
  EXPECT_EQ(s.RequestType, kNetworkRequest);
  // Compared as parsed JSON, so the key order of the input does not matter here.
  EXPECT_EQ(s.SettingsJSON, nlohmann::json::parse(R"({"a":"x","b":[1]})"));
  EXPECT_TRUE(s.Current);
  EXPECT_TRUE(s.Scheduled);
  ASSERT_TRUE(s.StatusTally.has_value());
  EXPECT_EQ(*s.StatusTally, (ConfigurationStatusTally{1, 2, 3}));
  EXPECT_EQ(s.Version, 4);
  // Generic objects are written with sorted keys.
  EXPECT_EQ(*platform::record::TryToJson(s),
            R"({"siteName":"Lab","type":"NETWORK","settings":{"a":"x","b":[1]},"current":true,)"
            R"("scheduled":true,"status":{"applied":1,"errored":2,"pending":3},"version":4})");

  // Nulls for settings, status and current leave the tally absent and Current false. In the
  // output, siteName and settings are always written, with settings as null, while current,
  // scheduled, status and version are omitted when unset, false or zero.
  SiteConfiguration bare;
  ASSERT_TRUE(
      bare.UnmarshalJSON(R"({"type":"EAP_MODE","settings":null,"status":null,"current":null})"));
  EXPECT_FALSE(bare.StatusTally.has_value());
  EXPECT_FALSE(bare.Current);
  EXPECT_EQ(*platform::record::TryToJson(bare),
            R"({"siteName":"","type":"EAP_MODE","settings":null})");
}

TEST(SiteConfigurationTest, UnmarshalJSONFailures) {
  struct Case {
    const char* input;
    const char* message;
  };
  const Case cases[] = {
      {R"({"siteName":"Lab"})", "missing required property type"},
      {R"({"type":"EAP"})", "unsupported configuration request type EAP"},
  };
  for (const auto& c : cases) {
    SiteConfiguration s;
    auto st = s.UnmarshalJSON(c.input);
    ASSERT_FALSE(st.has_value()) << c.input;
    EXPECT_EQ(st.error().Message(), c.message);
  }
  SiteConfiguration list;
  // Settings must be an object. An array fails with a message that names the field and the
  // expected map type.
  auto st = list.UnmarshalJSON(R"({"type":"TIME","settings":[1]})");
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().Message(),
            "json: cannot decode array into marshal.SiteConfiguration.settings of type "
            "map[string]interface {}");
  // Strings or numbers where an object, a boolean or a number is expected also fail.
  for (const char* bad : {R"({"type":"TIME","settings":"x"})", R"({"type":"TIME","current":1})",
                          R"({"type":"TIME","status":{"applied":"1"}})"}) {
    SiteConfiguration s;
    EXPECT_FALSE(s.UnmarshalJSON(bad).has_value()) << bad;
  }
}

// Two sites with different types and different optional keys round-trip unchanged: optional keys
// that are present are written back in place, and those left out stay out.
TEST(SiteConfigurationTest, ListRoundTrip) {
  const char* json =
      R"({"configurations":[{"siteName":"A","type":"TIME","settings":{"zone":"UTC"},)"
      R"("current":true},{"siteName":"B","type":"SSH_DISABLER","settings":{"on":true},"version":2}]})";
  auto list = platform::record::FromJson<SiteConfigurationsList>(json);
  ASSERT_TRUE(list.has_value()) << list.error().Message();
  ASSERT_EQ(list->Configs.size(), 2u);
  EXPECT_EQ(*platform::record::TryToJson(*list), json);
}

}  // namespace
}  // namespace norvik::marshal
