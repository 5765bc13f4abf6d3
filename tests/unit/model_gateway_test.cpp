/*
 * Tests model::Gateway, the domain entity. The tests cover its With* builders, its computed
 * accessors, Validate, conversion to the marshal::Gateway wire record through ToMarshal (whose
 * output the entity's JSON matches), and IsEqualTo's first-difference reasons, in which secret
 * metadata values are redacted. They also cover the feature and stateful-config checks that depend
 * on the installed agent revision, GatewayBundledApps comparison and GatewayAppMatrix lookup.
 * Valid() returns a gateway that passes Validate, and most tests change copies of it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "model/gateway.h"
#include "platform/format.h"
#include "platform/record.h"
#include "shared/secrets/redactor.h"
#include "unit/fake_settings.h"

namespace norvik::model {
namespace {

namespace configs = shared::configs;
using platform::Time;
using shared::health::Status;

// Serial, organization, model and cloud are the fields Validate checks, and these values pass
// every check.
Gateway Valid() {
  return Gateway("GW1")
      .WithOrgID("o1")
      .WithModel(shared::model::GWModel("pellion-3"))
      .WithCloud("AWS");
}

TEST(GatewayEntityTest, BuildersReplaceOneFieldOnACopy) {
  // base is const, so each builder returns a new gateway instead of changing base.
  const Gateway base("GW1");
  shared::model::DockerImageManifest manifest;
  manifest.Architecture = "arm";
  Gateway g = base.WithOrgID("o1")
                  .WithLikelyUp(true)
                  .WithHealth(true)
                  .WithHealthStatus(Status("Warn"))
                  .WithStatusTime(Time::Unix(5))
                  .WithInterfaceHealth(false)
                  .WithPipelineHealth(GatewayPipelineHealth{"ok", std::nullopt, std::nullopt})
                  .WithTags({Tag("o1", "k", "v")})
                  .WithAppStatuses({GatewayAppStatus("a")})
                  .WithConnections({GatewayNetworkConnection().WithName("c")})
                  .WithStoreID("store")
                  .WithLastMetrics(GatewayMetricsV2().WithSerial("GW1"))
                  .WithPivoted(true)
                  .WithModel(shared::model::kDockerV1)
                  .WithUsers({"ann"})
                  .WithLastCheckedIn(Time::Unix(6))
                  .WithLocation("lab")
                  .WithMetadata({{"a", "1"}})
                  .WithEAPModeChannel(kBeta)
                  .WithInterfaces({GatewayNetworkInterface("eth0", "m", 1500, {})})
                  .WithSiteName("Lab")
                  .WithDockerManifest(manifest)
                  .WithSiteTags({Tag("o1", "s", "", true)})
                  .WithCloud("Azure");
  EXPECT_EQ(g.Serial(), "GW1");
  EXPECT_EQ(g.OrganizationID(), "o1");
  EXPECT_TRUE(g.LikelyUp());
  // ProbablyUp reads true once LikelyUp has been set.
  EXPECT_TRUE(g.ProbablyUp());
  EXPECT_TRUE(g.Health());
  EXPECT_EQ(g.HealthStatus().Text(), "Warn");
  EXPECT_EQ(g.StatusTime(), Time::Unix(5));
  EXPECT_EQ(g.InterfaceHealth(), std::optional<bool>(false));
  EXPECT_EQ(g.PipelineHealth()->Health, "ok");
  EXPECT_EQ(g.Tags().at(0).Key(), "k");
  EXPECT_EQ(g.AppStatuses().at(0).Name(), "a");
  EXPECT_EQ(g.Connections().at(0).Name(), "c");
  EXPECT_EQ(g.StoreID(), "store");
  EXPECT_EQ(g.LastMetrics()->Serial(), "GW1");
  EXPECT_TRUE(g.Pivoted());
  EXPECT_EQ(g.Model(), shared::model::kDockerV1);
  EXPECT_EQ(g.Users(), std::vector<std::string>{"ann"});
  EXPECT_EQ(g.LastCheckedIn(), Time::Unix(6));
  EXPECT_EQ(g.Location(), "lab");
  EXPECT_EQ(g.Metadata().at("a"), "1");
  EXPECT_EQ(g.EAPModeChannel(), kBeta);
  EXPECT_EQ(g.Interfaces().at(0).Name(), "eth0");
  EXPECT_EQ(g.SiteName(), "Lab");
  EXPECT_EQ(g.Manifest().Architecture, "arm");
  EXPECT_TRUE(g.SiteTags().at(0).ForSite());
  EXPECT_EQ(g.Cloud(), "Azure");
  // Comparing base with a fresh gateway shows the whole builder chain left it unchanged.
  EXPECT_EQ(base, Gateway("GW1")) << "builders leave the original alone";
}

TEST(GatewayEntityTest, ComputedMembers) {
  Gateway g = Valid();
  // String shows the serial and the organization, and both %v and %s use it, while %#v prints the
  // fields themselves, starting with serial.
  EXPECT_EQ(g.String(), "<Gateway GW1 (o1)>");
  EXPECT_EQ(platform::Sprintf("%v|%s", g, g), "<Gateway GW1 (o1)>|<Gateway GW1 (o1)>");
  EXPECT_EQ(platform::Sprintf("%#v", g).rfind("model.Gateway{serial:\"GW1\", ", 0), 0u);
  // Managed is false with no users and true as soon as there is any user.
  EXPECT_FALSE(g.Managed());
  EXPECT_TRUE(g.WithUsers({"x"}).Managed());
  EXPECT_TRUE(g.CurrentConfigurations().empty());
  // A gateway built from a serial alone reports its model as "pellion".
  EXPECT_EQ(Gateway("GW1").Model().String(), "pellion");
  // The gateway built here lacks the organization, model and cloud that Valid set, yet it matches,
  // so only the serial differs between the two results.
  EXPECT_TRUE(g.Matches(Gateway("GW1")));
  EXPECT_FALSE(g.Matches(Gateway("GW2")));

  struct Site {
    const char* name;
    const char* assigned;
  };
  // "unassigned" in any letter case means no site and gives "", but a name that merely starts with
  // it is kept.
  const Site sites[] = {{"Unassigned", ""}, {"unassigned", ""},
                        {"UNASSIGNED", ""}, {"unassigned-lab", "unassigned-lab"},
                        {"Lab", "Lab"},     {"", ""}};
  for (const auto& s : sites) {
    EXPECT_EQ(g.WithSiteName(s.name).AssignedSiteName(), s.assigned) << s.name;
  }
}

TEST(GatewayEntityTest, Validate) {
  struct Case {
    const char* name;
    std::function<Gateway(const Gateway&)> edit;
    const char* message;
  };
  // Each edit changes one field of Valid(), and an empty message means success. Cloud names are
  // matched without regard to case ("aws" passes) and Unmanaged is allowed, while an empty name or
  // any other cloud fails.
  const Case cases[] = {
      {"valid", [](const Gateway& g) { return g; }, ""},
      {"no serial", [](const Gateway& g) { return Gateway("").WithOrgID(g.OrganizationID()); },
       "Serial is required"},
      {"no org", [](const Gateway& g) { return g.WithOrgID(""); }, "Organization ID is required"},
      {"no model", [](const Gateway& g) { return g.WithModel(shared::model::GWModel()); },
       "Model is required"},
      {"lower-case cloud", [](const Gateway& g) { return g.WithCloud("aws"); }, ""},
      {"unmanaged", [](const Gateway& g) { return g.WithCloud("Unmanaged"); }, ""},
      {"empty cloud", [](const Gateway& g) { return g.WithCloud(""); },
       "the cloud value must be one of AWS, Azure, or Unmanaged"},
      {"other cloud", [](const Gateway& g) { return g.WithCloud("GCP"); },
       "the cloud value must be one of AWS, Azure, or Unmanaged"},
  };
  for (const auto& c : cases) {
    auto st = c.edit(Valid()).Validate();
    // st converts to true on success, in which case an empty message is compared.
    EXPECT_EQ(st ? std::string() : st.error().Message(), c.message) << c.name;
  }
  auto st = Valid().WithModel(shared::model::GWModel()).Validate();
  // Type returns the error's message template before formatting.
  EXPECT_EQ(st.error().Type(), "%v is required");
  // An empty GWModel reads back as "pellion", yet Validate still reports the model as missing.
  EXPECT_EQ(Valid().WithModel(shared::model::GWModel()).Model().String(), "pellion");
}

TEST(GatewayEntityTest, ToMarshalOrdersAppsAndConvertsValues) {
  Gateway g = Valid()
                  .WithAppStatuses({GatewayAppStatus("Zeta").WithStatus("installed"),
                                    GatewayAppStatus("alpha").WithStatus("active"),
                                    GatewayAppStatus("Alpha").WithStatus("removed")})
                  .WithEAPModeChannel(kCandidate)
                  .WithHealthStatus(Status("OK"))
                  .WithStatusTime(Time::Unix(1614834367).UTC())
                  .WithTags({Tag("o1", "k", "v", false)})
                  .WithSiteTags({Tag("o1", "s", "", true)})
                  .WithInterfaces({GatewayNetworkInterface("wlan0", "m", 1500, {"1.2.3.4"})})
                  .WithConnections({GatewayNetworkConnection().WithName("c").WithActive(true)})
                  .WithPipelineHealth(GatewayPipelineHealth{
                      "ok", std::map<std::string, nlohmann::json>{{"p", 1}}, std::nullopt})
                  .WithLastMetrics(GatewayMetricsV2().WithSerial("GW1"))
                  .WithInterfaceHealth(true)
                  .WithMetadata({{"k", "v"}});
  g.Alias = "door";
  auto wire = g.ToMarshal();
  ASSERT_TRUE(wire.has_value()) << wire.error().Message();
  std::vector<std::string> names;
  std::vector<std::string> statuses;
  for (const auto& a : wire->AppStatuses) {
    names.push_back(a.Name);
    statuses.push_back(a.Status);
  }
  // Apps come out sorted in the same order as GatewaysList serials, with Alpha before alpha and
  // Zeta last.
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "alpha", "Zeta"}));
  // Statuses are translated: Zeta's "installed" becomes "disabled", alpha's "active" becomes
  // "enabled", and Alpha's "removed" is kept.
  EXPECT_EQ(statuses, (std::vector<std::string>{"removed", "enabled", "disabled"}));
  // The channel value is written as its lower-case name.
  EXPECT_EQ(wire->EAPModeChannel, "candidate");
  EXPECT_EQ(wire->Serial, "GW1");
  EXPECT_EQ(wire->OrganizationID, "o1");
  EXPECT_EQ(wire->Type.String(), "pellion-3");
  EXPECT_EQ(wire->Cloud, "AWS");
  EXPECT_EQ(wire->HealthStatus.Text(), "OK");
  EXPECT_EQ(wire->HealthChangedAt, Time::Unix(1614834367));
  // Tags lose their organization and keep key, value and forSite.
  EXPECT_EQ(wire->Tags, (std::vector<marshal::Tag>{marshal::Tag{"k", "v", false}}));
  ASSERT_TRUE(wire->SiteTags.has_value());
  EXPECT_EQ(*wire->SiteTags, (std::vector<marshal::Tag>{marshal::Tag{"s", "", true}}));
  // The interface type is derived from the name, so wlan0 gives wi-fi.
  EXPECT_EQ(wire->Interfaces.at(0).InterfaceType, "wi-fi");
  EXPECT_TRUE(wire->Connections.at(0).Active);
  EXPECT_EQ(wire->PipelineHealth->Pipelines->at("p"), 1);
  EXPECT_EQ(wire->LastMetrics->Serial, "GW1");
  EXPECT_EQ(wire->InterfaceHealth, std::optional<bool>(true));
  EXPECT_EQ(wire->Metadata.at("k"), "v");
  EXPECT_EQ(wire->Alias, "door");
  // Not filled by the conversion.
  EXPECT_EQ(wire->OrganizationName, "");
  EXPECT_FALSE(wire->SupportsStatefulConfigs.has_value());
  EXPECT_TRUE(wire->StatefulConfigTypes.empty());
  EXPECT_EQ(wire->IssueCount, 0);
}

TEST(GatewayEntityTest, ToMarshalWithoutCheckInOrConfigurations) {
  auto wire = Valid().ToMarshal();
  ASSERT_TRUE(wire.has_value());
  // A zero check-in time becomes an empty string, and encoding then leaves the key out. The
  // configurations list is engaged even with none set, so JSON carries [].
  EXPECT_EQ(wire->LastCheckedIn, "");
  ASSERT_TRUE(wire->CurrentConfigurations.has_value());
  EXPECT_TRUE(wire->CurrentConfigurations->empty());
  EXPECT_FALSE(wire->SiteTags.has_value());
  // With no channel set, the wire value is empty.
  EXPECT_EQ(wire->EAPModeChannel, "");
  std::string json = *platform::record::TryToJson(*wire);
  EXPECT_NE(json.find(R"("configurations":[])"), std::string::npos) << json;
  EXPECT_EQ(json.find("lastCheckedIn"), std::string::npos) << json;

  auto checked = Valid().WithLastCheckedIn(Time::Unix(1614834367).UTC()).ToMarshal();
  // 1614834367 seconds formats in UTC as 2021-03-04T05:06:07Z.
  EXPECT_EQ(checked->LastCheckedIn, "2021-03-04T05:06:07Z");
  // A channel without a name is written as none.
  EXPECT_EQ(Valid().WithEAPModeChannel(Channel(42)).ToMarshal()->EAPModeChannel, "");
}

// A document of a type that has no request form.
struct CustomDoc : configs::RecordSettings<CustomDoc> {
  std::string X;
  configs::Type ConfigType() const override { return configs::Type("CUSTOM"); }
  // Redacted returns an unchanged Clone.
  Result<std::unique_ptr<configs::Settings>> Redacted() const override { return Clone(); }
  norvik::Status Validate() const override { return {}; }
  shared::comparison::Equality IsEqualTo(const shared::comparison::Value&) const override {
    return shared::comparison::Equality::Equal();
  }
  static constexpr std::string_view kFmtPackage = "configs";
  static constexpr std::string_view kFmtName = "CustomDoc";
  // kFields maps X to the JSON key x, and it is the record's only field.
  static constexpr auto kFields = std::tuple{platform::record::F("X", "x", &CustomDoc::X)};
};

TEST(GatewayEntityTest, ToMarshalConvertsCurrentConfigurations) {
  CurrentConfig time;
  // The fake time document carries a password so the test can see whether it is redacted.
  time.Settings = testfakes::FakeDoc("UTC", "hunter2");
  time.ReportedAt = 1614834367;
  // The network entry has no document at all.
  CurrentConfigurations table{{configs::kTime, time}, {configs::kNetwork, CurrentConfig{}}};
  auto wire = Valid().WithCurrentConfigs(table).ToMarshal();
  ASSERT_TRUE(wire.has_value()) << wire.error().Message();
  // Only the time entry, which has a document, is converted.
  ASSERT_EQ(wire->CurrentConfigurations->size(), 1u) << "entries without a document are skipped";
  const marshal::ConfigurationState& s = wire->CurrentConfigurations->at(0);
  EXPECT_EQ(s.RequestType, marshal::kTimeRequest);
  // The wire copy holds the redacted password, prefixed with "REDACTED:".
  EXPECT_EQ(s.Settings.As<testfakes::FakeTime>()->Password.rfind("REDACTED:", 0), 0u);
  // ReportedAt is turned into a non-empty LastModified.
  EXPECT_FALSE(s.LastModified.empty());

  CurrentConfig custom;
  custom.Settings = configs::AnySettings::Of(CustomDoc{});
  table[configs::Type("CUSTOM")] = custom;
  // A document type that has no request form makes the whole conversion fail.
  auto failed = Valid().WithCurrentConfigs(table).ToMarshal();
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().Message(), "unsupported configuration type CUSTOM");
  // Encoding the entity to JSON fails in the same case.
  EXPECT_FALSE(platform::record::TryToJson(Valid().WithCurrentConfigs(table)).has_value());
}

TEST(GatewayEntityTest, JsonIsTheWireRecord) {
  Gateway g = Valid().WithAppStatuses({GatewayAppStatus("b"), GatewayAppStatus("a")});
  auto entityJson = platform::record::TryToJson(g);
  ASSERT_TRUE(entityJson.has_value());
  // The entity's JSON is exactly its wire record's JSON, and since apps are sorted there, "a"
  // decodes first.
  EXPECT_EQ(*entityJson, *platform::record::TryToJson(*g.ToMarshal()));
  auto decoded = platform::record::FromJson<marshal::Gateway>(*entityJson);
  ASSERT_TRUE(decoded.has_value()) << decoded.error().Message();
  EXPECT_EQ(decoded->AppStatuses.at(0).Name, "a");
}

TEST(GatewayEntityTest, IsEqualTo) {
  // a carries metadata so that the metadata comparison actually runs.
  Gateway a = Valid().WithMetadata({{"k", "1"}});
  EXPECT_TRUE(a.IsEqualTo(a).equal);

  struct Case {
    const char* name;
    std::function<Gateway(const Gateway&)> edit;
    const char* reason;
  };
  // Each case changes one field of a, and the reason gives a's value first and then the other's;
  // an empty value leaves nothing before the comma. A zero check-in time prints as year 1 in UTC.
  const Case cases[] = {
      {"serial", [](const Gateway&) { return Gateway("GW2"); },
       "gateway 'serial' doesn't match GW1, GW2"},
      {"likely up", [](const Gateway& g) { return g.WithLikelyUp(true); },
       "gateway 'LikelyUp' doesn't match false, true"},
      {"org", [](const Gateway& g) { return g.WithOrgID("o2"); },
       "gateway 'organizationID' doesn't match o1, o2"},
      {"store", [](const Gateway& g) { return g.WithStoreID("s"); },
       "gateway 'StoreID' doesn't match , s"},
      {"pivoted", [](const Gateway& g) { return g.WithPivoted(true); },
       "gateway 'storeAccess' doesn't match false, true"},
      {"users", [](const Gateway& g) { return g.WithUsers({"ann"}); },
       "slice  A is length 0 but slice B is length 1"},
      {"check-in", [](const Gateway& g) { return g.WithLastCheckedIn(Time::Unix(0).UTC()); },
       "gateway 'lastCheckedIn' doesn't match 0001-01-01 00:00:00 +0000 UTC, 1970-01-01 "
       "00:00:00 +0000 UTC"},
      {"location", [](const Gateway& g) { return g.WithLocation("lab"); },
       "gateway 'location' doesn't match , lab"},
      {"metadata",
       [](const Gateway& g) {
         return g.WithMetadata({{"k", "2"}});
       },
       "gateway metadata does not match: map[string]string{\"k\":\"1\"}, "
       "map[string]string{\"k\":\"2\"}"},
      {"first difference wins",
       [](const Gateway& g) { return g.WithStoreID("s").WithLocation("x"); },
       "gateway 'StoreID' doesn't match , s"},
  };
  for (const auto& c : cases) {
    auto eq = a.IsEqualTo(c.edit(a));
    EXPECT_FALSE(eq.equal) << c.name;
    EXPECT_EQ(eq.ReasonText(), c.reason) << c.name;
  }

  // The same instant in another zone is the same check-in.
  Gateway utc = a.WithLastCheckedIn(Time::Unix(100).UTC());
  Gateway local = a.WithLastCheckedIn(Time::Unix(100).In(platform::Location::Fixed("X", 3600)));
  // Check-ins are compared as instants, so Unix(100) in UTC equals the same instant at a fixed
  // +3600-second offset.
  EXPECT_TRUE(utc.IsEqualTo(local).equal);
  // Metadata is compared only when both sides have some.
  EXPECT_TRUE(a.IsEqualTo(a.WithMetadata({})).equal);
  // Nested lists report their own difference.
  EXPECT_FALSE(a.IsEqualTo(a.WithInterfaces({GatewayNetworkInterface("eth0", "", 0, {})})).equal);
  // The two interfaces differ only by name, and the reason is prefixed with the index of the
  // unequal element.
  auto ifaces = a.WithInterfaces({GatewayNetworkInterface("eth0", "m", 1, {})})
                    .IsEqualTo(a.WithInterfaces({GatewayNetworkInterface("eth1", "m", 1, {})}));
  EXPECT_EQ(ifaces.ReasonText(),
            "slice index 0 not equal - gateway network interface name doesn't match eth0, eth1");
  // Comparing with an int gives a type-mismatch reason.
  EXPECT_EQ(a.IsEqualTo(7).ReasonText(),
            "comparing pointer of model.Gateway to non-model.Gateway: int");
}

TEST(GatewayEntityTest, MetadataDifferencesDoNotShowSecrets) {
  Gateway a = Valid().WithMetadata({{"password", "hunter2"}, {"site", "x"}});
  Gateway b = Valid().WithMetadata({{"password", "hunter3"}, {"site", "x"}});
  auto eq = a.IsEqualTo(b);
  ASSERT_FALSE(eq.equal);
  const std::string m = eq.ReasonText();
  EXPECT_EQ(m.find("hunter"), std::string::npos) << m;
  // Under the password key each value is shown as HashRedact of itself, so the two passwords still
  // differ in the message without appearing in it, while site's "x" is shown as is.
  EXPECT_EQ(m, "gateway metadata does not match: map[string]string{\"password\":\"" +
                   shared::secrets::HashRedact("hunter2") + "\", \"site\":\"x\"}, " +
                   "map[string]string{\"password\":\"" + shared::secrets::HashRedact("hunter3") +
                   "\", \"site\":\"x\"}");
}

// There are two norvik-zaverozaz entries. "1094" fails even though the second entry is at 99999,
// so the first matching entry decides.
Gateway WithAgent(const char* revision) {
  return Valid().WithAppStatuses({GatewayAppStatus("bluez").WithRevision("1"),
                                  GatewayAppStatus("norvik-zaverozaz").WithRevision(revision),
                                  GatewayAppStatus("norvik-zaverozaz").WithRevision("99999")});
}

TEST(GatewayEntityTest, SupportsFeature) {
  const auto& network = constants::FeatureConfigManagementNetwork();
  // The network configuration feature needs revision 1095, and with 1094 the message names both
  // the installed version and the revision needed.
  auto old = WithAgent("1094").SupportsFeature(network);
  EXPECT_FALSE(old.supported);
  ASSERT_TRUE(old.error.has_value());
  EXPECT_NE(old.error->Message().find("not currently available"), std::string::npos);
  EXPECT_NE(old.error->Message().find(
                "not implemented in version 1094 of norvik-zaverozaz, update to revision 1095"),
            std::string::npos)
      << old.error->Message();

  // A revision that is not a plain number ("x1094") counts as supported.
  auto experimental = WithAgent("x1094").SupportsFeature(network);
  EXPECT_TRUE(experimental.supported);
  auto current = WithAgent("1095").SupportsFeature(network);
  EXPECT_TRUE(current.supported);
  EXPECT_FALSE(current.error.has_value());

  // On the docker model, reprovision is supported and snap-command is not.
  Gateway docker = Valid().WithModel(shared::model::kDockerV1);
  EXPECT_TRUE(docker.SupportsFeature(constants::FeatureReprovision()).supported);
  auto snap = docker.SupportsFeature(constants::FeatureSnapCommand());
  EXPECT_FALSE(snap.supported);
  EXPECT_EQ(snap.error->Message(),
            "the snap-command feature is not supported on the requested Gateway");

  // Valid has no apps, so the error names the missing app and the gateway's serial.
  auto missing = Valid().SupportsFeature(network);
  EXPECT_FALSE(missing.supported);
  EXPECT_EQ(missing.error->Message(), "the app norvik-zaverozaz is not installed on gateway GW1");
}

TEST(GatewayEntityTest, ManagesConfigStatefully) {
  // Admin app sets are managed statefully at revision 1095 but not at 1094, and an unknown type
  // never is.
  EXPECT_TRUE(WithAgent("1095").ManagesConfigStatefully(configs::kAdminAppSets));
  EXPECT_FALSE(WithAgent("1094").ManagesConfigStatefully(configs::kAdminAppSets));
  EXPECT_FALSE(WithAgent("1095").ManagesConfigStatefully(configs::Type("CUSTOM")));
  // Each listed type is false with no agent installed and true at revision 5000.
  for (const auto* t : {&configs::kAppSets, &configs::kNetwork, &configs::kTime, &configs::kEAP,
                        &configs::kAppRefreshes, &configs::kSSHDisabler}) {
    EXPECT_FALSE(Valid().ManagesConfigStatefully(*t)) << t->Text();
    EXPECT_TRUE(WithAgent("5000").ManagesConfigStatefully(*t)) << t->Text();
  }
}

TEST(GatewayBundledAppsTest, IsEqualTo) {
  // The initializer sets Serial, OrganizationID and AppToChannelMap.
  GatewayBundledApps a{"GW1", "o1", {{"bluez", kStable}, {"wifi-ap", kEdge}}};
  EXPECT_TRUE(a.IsEqualTo(a).equal);
  GatewayBundledApps b = a;
  b.Serial = "GW2";
  EXPECT_EQ(a.IsEqualTo(b).ReasonText(), "gateway bundled apps Serial doesn't match GW1, GW2");
  b = a;
  b.OrganizationID = "o2";
  EXPECT_EQ(a.IsEqualTo(b).ReasonText(),
            "gateway bundled apps organizationID doesn't match o1, o2");
  b = a;
  b.AppToChannelMap["wifi-ap"] = kBeta;
  // Map differences print both maps in map[key:channel ...] form.
  EXPECT_EQ(a.IsEqualTo(b).ReasonText(),
            "gateway bundled apps AppToChannelMap doesn't match map[bluez:stable wifi-ap:edge], "
            "map[bluez:stable wifi-ap:beta]");
  b = a;
  b.AppToChannelMap.erase("bluez");
  // A key present on only one side also counts as a difference.
  EXPECT_FALSE(a.IsEqualTo(b).equal);
}

TEST(GatewayAppMatrixTest, AppsFor) {
  GatewayAppMatrix m;
  m.SerialToGatewayMap["GW1"] = GatewayBundledApps{"GW1", "o1", {{"bluez", kStable}}};
  // AppsFor looks up by serial and returns nothing for an unknown serial.
  auto found = m.AppsFor("GW1");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->AppToChannelMap.at("bluez"), kStable);
  EXPECT_FALSE(m.AppsFor("GW2").has_value());
}

}  // namespace
}  // namespace norvik::model
