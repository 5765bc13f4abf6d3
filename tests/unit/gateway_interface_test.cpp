/*
 * Tests three model types: cell metadata, network interfaces and network connections. Each one
 * round-trips through JSON, and the interface computes its kind from its name when written.
 * IsEqualTo returns a result whose equal flag and reason text say whether and where two values
 * differ, and the cell reason is nested inside the interface reason.
 */
#include "model/gateway_interface.h"

#include <gtest/gtest.h>

#include "platform/format.h"
#include "platform/record.h"

namespace norvik::model {
namespace {

using platform::record::FromJson;
using platform::record::ToJson;

TEST(GatewayCellMetadataTest, ToMapKeepsNonEmptyFieldsUnderTheirKeys) {
  // ToMap keeps only non-empty fields, keyed imei, sim, phoneNumber and apn. JSON omits empty
  // fields the same way, and reading leaves missing ones empty.
  EXPECT_TRUE(GatewayCellMetadata().ToMap().empty());
  GatewayCellMetadata cell("359", "", "+47", "internet");
  EXPECT_EQ(cell.ToMap(), (std::map<std::string, std::string>{
                              {"imei", "359"}, {"phoneNumber", "+47"}, {"apn", "internet"}}));
  EXPECT_EQ(ToJson(cell), R"({"imei":"359","phoneNumber":"+47","apn":"internet"})");
  auto back = FromJson<GatewayCellMetadata>(R"({"sim":"8947","apn":"a"})");
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, GatewayCellMetadata("", "8947", "", "a"));
}

TEST(GatewayCellMetadataTest, IsEqualTo) {
  GatewayCellMetadata a("1", "2", "3", "4");
  EXPECT_TRUE(a.IsEqualTo(GatewayCellMetadata("1", "2", "3", "4")).equal);
  struct Case {
    GatewayCellMetadata other;
    const char* reason;
  };
  // Constructor arguments run IMEI, SIM, phone number, APN. Each reason names the field, then
  // gives the receiver's value followed by the other's.
  const Case cases[] = {
      {GatewayCellMetadata("9", "2", "3", "4"), "gateway cell metadata IMEI doesn't match 1, 9"},
      {GatewayCellMetadata("1", "9", "3", "4"), "gateway cell metadata SIM doesn't match 2, 9"},
      {GatewayCellMetadata("1", "2", "9", "4"),
       "gateway cell metadata phone number doesn't match 3, 9"},
      {GatewayCellMetadata("1", "2", "3", "9"), "gateway cell metadata APN doesn't match 4, 9"},
  };
  for (const auto& c : cases) EXPECT_EQ(a.IsEqualTo(c.other).ReasonText(), c.reason);
  // IsEqualTo accepts a value of any type; a non-metadata argument gives a reason naming its type
  // instead of a field.
  EXPECT_EQ(a.IsEqualTo(5).ReasonText(),
            "comparing pointer of model.GatewayCellMetadata to non-model.GatewayCellMetadata: int");
}

TEST(GatewayNetworkInterfaceTest, FriendlyName) {
  struct Case {
    const char* name;
    const char* kind;
  };
  // "eth1" shows that not every eth name counts as ethernet, and "WLAN0" shows that the match is
  // case-sensitive.
  const Case cases[] = {{"wwan0", "cellular"}, {"ppp0", "cellular"}, {"wlan0", "wi-fi"},
                        {"eth0", "ethernet"},  {"eth1", "custom"},   {"WLAN0", "custom"}};
  for (const auto& c : cases) {
    EXPECT_EQ(GatewayNetworkInterface(c.name, "", 0, {}).GetFriendlyName(), c.kind) << c.name;
  }
}

TEST(GatewayNetworkInterfaceTest, JsonGoesThroughTheWireForm) {
  GatewayNetworkInterface iface("wlan0", "aa:bb", 1500, {"10.0.0.2", "fe80::1"});
  // interfaceType is derived from the name at write time. An empty IP list is still written as [],
  // and cell appears only when set, with its empty fields left out.
  EXPECT_EQ(ToJson(iface),
            R"({"name":"wlan0","interfaceType":"wi-fi","ips":["10.0.0.2","fe80::1"],)"
            R"("mac":"aa:bb","mtu":1500})");
  GatewayNetworkInterface cellular = GatewayNetworkInterface("wwan0", "m", 1400, {})
                                         .WithCell(GatewayCellMetadata("1", "", "", ""));
  EXPECT_EQ(ToJson(cellular),
            R"({"name":"wwan0","interfaceType":"cellular","ips":[],"mac":"m","mtu":1400,)"
            R"("cell":{"imei":"1"}})");
  // The kind is computed on writing and ignored on reading.
  auto back = FromJson<GatewayNetworkInterface>(
      R"({"name":"eth0","interfaceType":"cellular","ips":["1.1.1.1"],"mac":"m","mtu":9000,)"
      R"("cell":{"apn":"x"}})");
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->Name(), "eth0");
  EXPECT_EQ(back->MTU(), 9000);
  EXPECT_EQ(back->IPs(), std::vector<std::string>{"1.1.1.1"});
  ASSERT_TRUE(back->Cell().has_value());
  EXPECT_EQ(back->Cell()->APN(), "x");
  // The kind read from JSON was dropped, so converting again derives "ethernet" from the name.
  EXPECT_EQ(back->ToMarshal().InterfaceType, "ethernet");
}

TEST(GatewayNetworkInterfaceTest, IsEqualTo) {
  GatewayNetworkInterface a("eth0", "m", 1500, {"1", "2"});
  EXPECT_TRUE(a.IsEqualTo(GatewayNetworkInterface("eth0", "m", 1500, {"1", "2"})).equal);
  struct Case {
    GatewayNetworkInterface other;
    const char* reason;
  };
  // The IPs reason reports both lengths. A cell present on one side only is reported with that
  // cell printed with its field names.
  const Case cases[] = {
      {GatewayNetworkInterface("eth1", "m", 1500, {"1", "2"}),
       "gateway network interface name doesn't match eth0, eth1"},
      {GatewayNetworkInterface("eth0", "n", 1500, {"1", "2"}),
       "gateway network interface MAC doesn't match m, n"},
      {GatewayNetworkInterface("eth0", "m", 1400, {"1", "2"}),
       "gateway network interface MTU doesn't match 1500, 1400"},
      {GatewayNetworkInterface("eth0", "m", 1500, {"1"}),
       "gateway network interface IPs don't match: slice  A is length 2 but slice B is length 1"},
      {GatewayNetworkInterface("eth0", "m", 1500, {"1", "2"}).WithCell(GatewayCellMetadata()),
       "comparing nil with a non-nil: &{imei: sim: phoneNumber: apn:}"},
  };
  for (const auto& c : cases) EXPECT_EQ(a.IsEqualTo(c.other).ReasonText(), c.reason);

  GatewayNetworkInterface withCell = a.WithCell(GatewayCellMetadata("1", "", "", ""));
  // With cells on both sides, the cell metadata reason follows the interface's own prefix.
  EXPECT_EQ(withCell.IsEqualTo(a.WithCell(GatewayCellMetadata("2", "", "", ""))).ReasonText(),
            "gateway network interface cell metadata doesn't match: gateway cell metadata IMEI "
            "doesn't match 1, 2");
}

TEST(GatewayNetworkConnectionTest, BuildersAndJson) {
  GatewayNetworkConnection c = GatewayNetworkConnection()
                                   .WithName("home")
                                   .WithIP("10.0.0.2")
                                   .WithActive(true)
                                   .WithPrimary(true)
                                   .WithInterface("wlan0")
                                   .WithSSID("net");
  EXPECT_EQ(c.Name(), "home");
  EXPECT_EQ(c.IP(), "10.0.0.2");
  EXPECT_TRUE(c.Active());
  EXPECT_TRUE(c.Primary());
  EXPECT_EQ(c.Interface(), "wlan0");
  EXPECT_EQ(c.SSID(), "net");
  const char* json =
      R"({"name":"home","ip":"10.0.0.2","active":true,"primary":true,"interface":"wlan0",)"
      R"("ssid":"net"})";
  // All six keys are written in a fixed order, even when empty or false, and reading the text back
  // gives an equal connection.
  EXPECT_EQ(ToJson(c), json);
  auto back = FromJson<GatewayNetworkConnection>(json);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, c);
  EXPECT_EQ(ToJson(GatewayNetworkConnection()),
            R"({"name":"","ip":"","active":false,"primary":false,"interface":"","ssid":""})");
}

}  // namespace
}  // namespace norvik::model
