/*
 * Tests the wire form of gateway records. Gateway and its nested records decode from JSON with
 * FromJson and encode with TryToJson, and the tests check key order, fields left out when empty,
 * null handling, case-insensitive key matching and rejection of wrong types. They also cover
 * GatewaysList sorting, GatewayAppStatus::Refreshable, InterfaceKind's mapping from interface name
 * to kind, the disk and memory percentage helpers, and formatting under %v, %+v and %T.
 */
#include <gtest/gtest.h>

#include <string>

#include "marshal/gateway.h"
#include "platform/format.h"
#include "platform/record.h"

namespace norvik::marshal {
namespace {

using platform::record::FromJson;
using platform::record::TryToJson;

// Every field set, in declared order, as the service would write it.
const char* const kFullGateway =
    R"({"serial":"GW1","alive":true,"health":true,"interfaceHealth":false,)"
    R"("tags":[{"key":"k","value":"v"}],)"
    R"("appsStatus":[{"name":"a","revision":"12","installState":"ok","version":"1.0",)"
    R"("channel":"stable","refresh":{"version":"1.1","revision":"13","downloadSize":1000},)"
    R"("status":"enabled","health":{"timestamp":"t","status":"okay","message":"m","code":"c"}}],)"
    R"("pipelineHealth":{"health":"ok","pipelines":{"p":{"x":1}},"cloudConnectors":{"c":"up"}},)"
    R"("storeId":"store","storeAccess":true,)"
    R"("lastMetrics":{"timestamp":"2021-03-04T05:06:07Z","serial":"GW1",)"
    R"("cpu":{"percent":12.5,"load1min":"0.1","load15min":"0.2","load1hr":"0.3"},)"
    R"("disk":{"available":10,"used":30},)"
    R"("memory":{"total":100,"free":1,"cached":2,"buffers":3,"available":40},)"
    R"("interfaces":[{"interface":"eth0","sent":1,"received":2,"ips":["10.0.0.2"],"rssi":-40}],)"
    R"("upSince":"2021-03-01T00:00:00Z","freq":60,"received":"2021-03-04T05:06:08Z",)"
    R"("startedAt":"","endedAt":""},)"
    R"("users":["ann"],"organization":"o1","orgName":"Org One","location":"lab \u0026 shop",)"
    R"("connections":[{"name":"c","ip":"10.0.0.2","active":true,"primary":false,)"
    R"("interface":"eth0","ssid":""}],)"
    R"("interfaces":[{"name":"wwan0","interfaceType":"cellular","ips":[],"mac":"m","mtu":1500,)"
    R"("cell":{"imei":"359","apn":"internet"}}],)"
    R"("metadata":{"a":"1","b":"2"},"lastCheckedIn":"2021-03-04T05:06:07Z",)"
    R"("eapModeChannel":"beta","configurations":[],"supportsStatefulConfig":true,)"
    R"("statefulConfigTypes":["TIME","NETWORK"],"site":"Lab",)"
    R"("siteTags":[{"key":"s","forSite":true}],"type":"docker-v1",)"
    R"("manifest":{"arch":"arm64","timestamp":"2021-01-01T00:00:00Z","build-commit":"b",)"
    R"("agent-commit":"a","qn-commit":"q","qn-version":"1","bootstrapper-commit":"bs",)"
    R"("supervisord-commit":"sv","container-version":"cv"},)"
    R"("cloud":"AWS","healthStatus":"Warn","healthChangedAt":"2021-03-04T05:06:07.5Z",)"
    R"("issueCount":2,"alias":"front door"})";

TEST(MarshalGatewayTest, FullRecordRoundTrips) {
  // The streamed error message is evaluated only if the assertion fails, so error() is never read
  // on success.
  auto gw = FromJson<Gateway>(kFullGateway);
  ASSERT_TRUE(gw.has_value()) << gw.error().Message();
  EXPECT_EQ(gw->Serial, "GW1");
  EXPECT_EQ(gw->InterfaceHealth, std::optional<bool>(false));
  ASSERT_TRUE(gw->LastMetrics.has_value());
  // The key "interfaces" inside lastMetrics decodes into Network, and at(0) throws if that list
  // came out empty.
  EXPECT_EQ(gw->LastMetrics->Network.at(0).RSSI, -40);
  EXPECT_EQ(gw->Location, "lab & shop");
  EXPECT_EQ(gw->Type, shared::model::kDockerV1);
  EXPECT_EQ(gw->HealthStatus.Text(), "Warn");
  ASSERT_TRUE(gw->SiteTags.has_value());
  EXPECT_TRUE(gw->SiteTags->at(0).ForSite);
  // An empty configurations array decodes to a present but empty list, which is distinct from an
  // absent one.
  ASSERT_TRUE(gw->CurrentConfigurations.has_value());
  EXPECT_TRUE(gw->CurrentConfigurations->empty());
  EXPECT_EQ(gw->StatefulConfigTypes.size(), 2u);
  auto json = TryToJson(*gw);
  ASSERT_TRUE(json.has_value()) << json.error().Message();
  // The encoder must reproduce the exact text, including key order, number forms such as 12.5 and
  // the fractional second in healthChangedAt.
  EXPECT_EQ(*json, kFullGateway);
}

TEST(MarshalGatewayTest, EmptyRecordWritesOnlyTheAlwaysWrittenFields) {
  // With nothing set, the omittable fields vanish and the always-written ones appear with zero
  // values. Zero times print as year 1, and manifest keeps only its timestamp.
  EXPECT_EQ(*TryToJson(Gateway{}),
            R"({"serial":"","alive":false,"health":false,"tags":[],"appsStatus":[],)"
            R"("storeAccess":false,"users":[],"organization":"","connections":[],"interfaces":[],)"
            R"("manifest":{"timestamp":"0001-01-01T00:00:00Z"},"cloud":"","healthStatus":"",)"
            R"("healthChangedAt":"0001-01-01T00:00:00Z","issueCount":0})");
}

TEST(MarshalGatewayTest, AbsentAndNullFieldsDecodeAsAbsent) {
  // A null value means absent and the unknown key "extra" is ignored. Upper-case SERIAL loses to
  // the exact key serial, while Organization is matched because no exact organization key is
  // present.
  auto gw = FromJson<Gateway>(
      R"({"serial":"GW1","interfaceHealth":null,"configurations":null,"pipelineHealth":null,)"
      R"("lastMetrics":null,"supportsStatefulConfig":null,"extra":{"ignored":[1,2]},)"
      R"("SERIAL":"other","Organization":"o"})");
  ASSERT_TRUE(gw.has_value()) << gw.error().Message();
  EXPECT_EQ(gw->Serial, "GW1") << "the exact key wins over a case variant";
  EXPECT_EQ(gw->OrganizationID, "o") << "a case variant matches when there is no exact key";
  EXPECT_FALSE(gw->InterfaceHealth.has_value());
  EXPECT_FALSE(gw->CurrentConfigurations.has_value());
  EXPECT_FALSE(gw->PipelineHealth.has_value());
  EXPECT_FALSE(gw->LastMetrics.has_value());
  EXPECT_FALSE(gw->SupportsStatefulConfigs.has_value());
  EXPECT_FALSE(gw->SiteTags.has_value());
  // No absent field, and not the ignored unknown key, reappears when the record is encoded again.
  std::string json = *TryToJson(*gw);
  for (const char* key : {"interfaceHealth", "configurations", "pipelineHealth", "lastMetrics",
                          "supportsStatefulConfig", "siteTags", "extra"}) {
    EXPECT_EQ(json.find(key), std::string::npos) << key;
  }
}

TEST(MarshalGatewayTest, EmptySiteTagsAreLeftOut) {
  // Like every field left out when empty: absent, null and [] alike.
  for (const char* siteTags : {"", R"(,"siteTags":null)", R"(,"siteTags":[])"}) {
    auto gw = FromJson<Gateway>(std::string(R"({"serial":"GW1")") + siteTags + "}");
    ASSERT_TRUE(gw.has_value()) << gw.error().Message();
    EXPECT_EQ(TryToJson(*gw)->find("siteTags"), std::string::npos) << siteTags;
  }
  Gateway gw;
  // An engaged but empty optional list is also left out.
  gw.SiteTags.emplace();
  EXPECT_EQ(TryToJson(gw)->find("siteTags"), std::string::npos);
  gw.SiteTags->push_back(Tag{"k", "v", true});
  EXPECT_NE(TryToJson(gw)->find(R"("siteTags":[{"key":"k","value":"v","forSite":true}])"),
            std::string::npos)
      << *TryToJson(gw);
  // The list of configurations is left out only when absent.
  Gateway configured;
  configured.CurrentConfigurations.emplace();
  // Unlike siteTags, an engaged empty configurations list is written as [].
  EXPECT_NE(TryToJson(configured)->find(R"("configurations":[])"), std::string::npos);
}

TEST(MarshalGatewayTest, WrongTypesFail) {
  // Each input either gives one field the wrong JSON type or is not an object at all. The bad
  // values are a number for a string, a string for a bool, an object for a list, an unparseable
  // time, a fractional mtu, a numeric map value and a string disk count, and each must fail rather
  // than be coerced.
  for (const char* bad : {
           R"({"serial":1})",
           R"({"alive":"yes"})",
           R"({"tags":{}})",
           R"({"healthChangedAt":"yesterday"})",
           R"({"interfaces":[{"mtu":1.5}]})",
           R"({"metadata":{"a":1}})",
           R"({"lastMetrics":{"disk":{"used":"1"}}})",
           R"([])",
       }) {
    EXPECT_FALSE(FromJson<Gateway>(bad).has_value()) << bad;
  }
}

TEST(MarshalGatewayTest, GatewaysListSortsSerialsAlphabetically) {
  GatewaysList list;
  // Mixed case and numeric suffixes pin down the exact sort order.
  for (const char* s : {"Zeta", "alpha", "beta-2", "Alpha", "beta-10"}) {
    Gateway g;
    g.Serial = s;
    list.Gateways.push_back(g);
  }
  list.Sort();
  std::vector<std::string> serials;
  for (const auto& g : list.Gateways) serials.push_back(g.Serial);
  // Letters compare without regard to case, with "Alpha" placed before "alpha", and numbers
  // compare as text, so "beta-10" precedes "beta-2".
  EXPECT_EQ(serials, (std::vector<std::string>{"Alpha", "alpha", "beta-10", "beta-2", "Zeta"}));

  auto decoded = FromJson<GatewaysList>(R"({"gateways":[{"serial":"b"},{"serial":"a"}]})");
  ASSERT_TRUE(decoded.has_value());
  // After decoding a list, only the count of gateways is checked.
  EXPECT_EQ(decoded->Gateways.size(), 2u);
}

TEST(MarshalGatewayTest, AppStatusRefreshable) {
  GatewayAppStatus app;
  // A default refresh has no version, revision or download size, so it is not refreshable. Setting
  // any one of the three makes it refreshable, as the next three steps show.
  EXPECT_FALSE(app.Refreshable());
  app.Refresh.DownloadSize = 1;
  EXPECT_TRUE(app.Refreshable());
  app.Refresh = GatewayAppRefresh{"", "3", 0};
  EXPECT_TRUE(app.Refreshable());
  app.Refresh = GatewayAppRefresh{"1.0", "", 0};
  EXPECT_TRUE(app.Refreshable());
  // The refresh and health are always written; empty health fields are not.
  EXPECT_EQ(platform::record::ToJson(GatewayAppStatus{}),
            R"({"name":"","revision":"","version":"","channel":"",)"
            R"("refresh":{"version":"","revision":"","downloadSize":0},"status":"","health":{}})");
}

TEST(MarshalGatewayTest, InterfaceKinds) {
  struct Case {
    const char* name;
    const char* kind;
  };
  // Only exact lower-case names match: wwan0 and ppp0 are cellular, wlan0 is wi-fi and eth0 is
  // ethernet. Anything else, such as eth1, upper case, an empty name or a trailing space, is
  // custom.
  const Case cases[] = {{"wwan0", "cellular"}, {"ppp0", "cellular"}, {"wlan0", "wi-fi"},
                        {"eth0", "ethernet"},  {"eth1", "custom"},   {"WLAN0", "custom"},
                        {"", "custom"},        {"eth0 ", "custom"}};
  for (const auto& c : cases) EXPECT_EQ(InterfaceKind(c.name), c.kind) << c.name;
}

TEST(MarshalGatewayTest, DiskAndMemoryPercentages) {
  // The fields are available then used, so 30 / (10 + 30) = 75 percent. A zero total gives the
  // sentinel -1 instead of a division by zero.
  EXPECT_DOUBLE_EQ((DiskMetrics{10, 30}).PercentUsed(), 75);
  EXPECT_DOUBLE_EQ((DiskMetrics{0, 0}).PercentUsed(), -1);
  EXPECT_DOUBLE_EQ((DiskMetrics{5, 0}).PercentUsed(), 0);
  EXPECT_DOUBLE_EQ((DiskMetrics{0, 8}).PercentUsed(), 100);
  // Sums beyond the integer range still give the right share.
  constexpr std::int64_t kBig = std::numeric_limits<std::int64_t>::max();
  // kBig + kBig overflows int64, so the share cannot be formed from an integer sum: kBig / (2 ×
  // kBig) gives 50.
  EXPECT_DOUBLE_EQ((DiskMetrics{kBig, kBig}).PercentUsed(), 50);

  // The fields are total, free, cached, buffers and available, and the used share is (total −
  // available) / total, here (100 − 40) / 100 = 60.
  EXPECT_DOUBLE_EQ((MemoryMetrics{100, 0, 0, 0, 40}).PercentUsed(), 60);
  // Whenever total is zero the result is -1, whatever the other fields hold.
  EXPECT_DOUBLE_EQ((MemoryMetrics{0, 0, 0, 0, 40}).PercentUsed(), -1);
  EXPECT_DOUBLE_EQ((MemoryMetrics{0, 0, 0, 0, 0}).PercentUsed(), -1);
  // (3 − 2) / 3 gives one third of 100 percent.
  EXPECT_DOUBLE_EQ((MemoryMetrics{3, 0, 0, 0, 2}).PercentUsed(), 100.0 / 3);
  // (kBig − (−kBig)) / kBig = 200; the difference overflows int64, so it cannot be taken in
  // integers.
  EXPECT_DOUBLE_EQ((MemoryMetrics{kBig, 0, 0, 0, -kBig}).PercentUsed(), 200);
}

TEST(MarshalGatewayTest, MetricsListRoundTrip) {
  const char* json =
      R"({"metrics":[{"timestamp":"t","serial":"s","cpu":{"percent":0.25,"load1min":"",)"
      R"("load15min":"","load1hr":""},"disk":{"available":0,"used":0},"memory":{"total":0,)"
      R"("free":0,"cached":0,"buffers":0,"available":0},"interfaces":[],"upSince":"","freq":0,)"
      R"("received":"","startedAt":"","endedAt":""}]})";
  auto list = FromJson<GatewayMetricsList>(json);
  ASSERT_TRUE(list.has_value()) << list.error().Message();
  // Every metrics field is written even when it is zero or empty, so the encoded text matches the
  // input exactly.
  EXPECT_EQ(*TryToJson(*list), json);
}

TEST(MarshalGatewayTest, FormatsAsARecord) {
  GatewayNetworkConnection c{"c", "1.2.3.4", true, false, "eth0", "home"};
  // %v prints the field values in order, %+v adds the field names, and %T gives the
  // package-qualified type name.
  EXPECT_EQ(platform::Sprintf("%v", c), "{c 1.2.3.4 true false eth0 home}");
  EXPECT_EQ(platform::Sprintf("%+v", c),
            "{Name:c IP:1.2.3.4 Active:true Primary:false Interface:eth0 SSID:home}");
  EXPECT_EQ(platform::Sprintf("%T", Gateway{}), "marshal.Gateway");
}

}  // namespace
}  // namespace norvik::marshal
