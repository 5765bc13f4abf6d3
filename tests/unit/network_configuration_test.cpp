/*
 * Tests for the network settings document, which holds a region and a table of named connection
 * profiles and is read from and written to JSON. Encoding keeps the declared key order and tells
 * an absent member from an empty one. The same form must come out of FromJson/ToJson, DecodeJson,
 * the generic nlohmann object conversion and the desired-configuration envelope. The generic path
 * also falls back to an older form in which the top-level object is itself the connection table.
 * WithDefaults and AddDefaults complete profiles by their kind, and Validate checks rules in a
 * fixed order without applying defaults; each broken rule is matched to its exact message.
 */
#include "shared/configs/network_configuration.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/record.h"
#include "shared/configs/desired_configuration.h"
#include "shared/configs/settings.h"
#include "unit/network_fixtures.h"

namespace norvik::shared::configs {
namespace {

using platform::record::FromJson;
using platform::record::ToJson;
using testfakes::CellularProfile;
using testfakes::EnterpriseProfile;
using testfakes::SampleNetwork;
using testfakes::WifiProfile;
using testfakes::WiredProfile;

// Every member present, in the declared key order.
const char* const kFull =
    R"({"region":"DE","connections":{)"
    R"("eth0":{"ipv4":{"addresses":"192.168.0.10,24,192.168.0.1","dns":["8.8.8.8","::1"],)"
    R"("method":"manual","may-fail":false,"route-metric":-5,"ignore-auto-dns":true},)"
    R"("connection":{"type":"802-3-ethernet","id":"eth0","autoconnect-priority":-2,)"
    R"("interface-name":"eth0"}},)"
    R"("lte":{"connection":{"type":"gsm","id":"lte"},)"
    R"("gsm":{"username":"u","password":"p","apn":"internet"}},)"
    R"("office":{"connection":{"type":"802-11-wireless","id":"office"},)"
    R"("802-11-wireless":{"channel":4294967295,"band":"a","ssid":"corp","security":"802-11-wireless-security"},)"
    R"("802-11-wireless-security":{"psk":"k","key-mgmt":"wpa-eap"},)"
    R"("802-1x":{"eap":["peap"],"identity":"alice","phase2-auth":"mschapv2","password":"pw",)"
    R"("phase1-fast-provisioning":"0"}}}})";

// Decodes a document with every member set, with values at the edges of their ranges: a negative
// priority and metric, and a channel equal to the largest 32-bit unsigned value. ToJson must then
// give back the identical text, which holds only because the input is already in declared member
// order.
TEST(NetworkConfigurationTest, RoundTripKeepsEveryMemberInDeclaredOrder) {
  auto doc = FromJson<NetworkConfiguration>(kFull);
  // The decode error's message is streamed only on failure, so a failed read shows its cause
  // instead of just a false value.
  ASSERT_TRUE(doc.has_value()) << doc.error().Message();
  EXPECT_EQ(doc->Region, "DE");
  ASSERT_EQ(doc->NamedConnections.size(), 3u);
  const auto& eth0 = doc->NamedConnections.at("eth0");
  EXPECT_EQ(eth0.Connection.AutoconnectPriority, -2);
  EXPECT_EQ(eth0.IPv4->RouteMetric, -5);
  EXPECT_EQ(eth0.IPv4->MayFail, false);
  EXPECT_EQ(doc->NamedConnections.at("office").Wireless->Channel, 4294967295u);
  EXPECT_EQ(doc->NamedConnections.at("lte").GSM->Password, "p");
  // Byte-for-byte equality: any reordering, added default or dropped member in the encoder breaks
  // this line.
  EXPECT_EQ(ToJson(*doc), kFull);

  // The typed JSON form of the document interface is the same form.
  NetworkConfiguration viaInterface;
  // DecodeJson is the generic document interface's entry point; its result must equal the one
  // FromJson gave, compared with operator== below.
  ASSERT_TRUE(viaInterface.DecodeJson(kFull).has_value());
  EXPECT_TRUE(viaInterface == *doc);
}

// Shows which members are written when absent and which are dropped, and that absent and empty
// text survive a round trip as different states.
TEST(NetworkConfigurationTest, AbsentMembersAreLeftOutOrWrittenAsNull) {
  // Members that are written as null when absent: ipv4 may-fail, the SSID,
  // the three 802.1X texts and the APN. The others are left out.
  auto doc = FromJson<NetworkConfiguration>(
      R"({"connections":{"x":{"ipv4":{},"connection":{},"802-11-wireless":{},)"
      R"("802-11-wireless-security":{},"802-1x":{},"gsm":{}}}})");
  ASSERT_TRUE(doc.has_value()) << doc.error().Message();
  // Empty member objects come back with their required texts as empty strings and their nullable
  // members as null; all other members are dropped. For example "802-11-wireless":{} is written as
  // {"ssid":null}, and "ipv4":{} as method "" with may-fail null.
  EXPECT_EQ(ToJson(*doc),
            R"({"connections":{"x":{"ipv4":{"method":"","may-fail":null},)"
            R"("connection":{"type":"","id":""},"802-11-wireless":{"ssid":null},)"
            R"("802-11-wireless-security":{},)"
            R"("802-1x":{"phase2-auth":null,"password":null,"phase1-fast-provisioning":null},)"
            R"("gsm":{"apn":null}}}})");

  // An absent optional text and a present empty one are different states.
  auto empty = FromJson<NetworkConfiguration>(
      R"({"connections":{"x":{"connection":{},"802-11-wireless-security":{"psk":"","key-mgmt":""}}}})");
  ASSERT_TRUE(empty.has_value());
  // The PSK holds an empty string rather than nothing, and encoding writes both empty texts back
  // instead of leaving them out.
  EXPECT_EQ(empty->NamedConnections.at("x").WirelessSecurity->PSK, "");
  EXPECT_EQ(ToJson(*empty), R"({"connections":{"x":{"connection":{"type":"","id":""},)"
                            R"("802-11-wireless-security":{"psk":"","key-mgmt":""}}}})");

  // A default document still writes the connections table, as an empty object, while its empty
  // region is left out.
  EXPECT_EQ(ToJson(NetworkConfiguration{}), R"({"connections":{}})");
}

// Each input fails at a different step: a number for the region text, an array for the table, a
// priority one past the signed 32-bit maximum, a negative unsigned channel, a string for the DNS
// list, a string for the may-fail boolean, and a string where a profile object is expected.
TEST(NetworkConfigurationTest, DecodingRejectsValuesOfTheWrongShape) {
  for (const char* bad : {
           R"({"region":1})",
           R"({"connections":[]})",
           R"({"connections":{"x":{"connection":{"autoconnect-priority":2147483648}}}})",
           R"({"connections":{"x":{"connection":{},"802-11-wireless":{"channel":-1}}}})",
           R"({"connections":{"x":{"connection":{},"ipv4":{"dns":"8.8.8.8"}}}})",
           R"({"connections":{"x":{"connection":{},"ipv4":{"may-fail":"yes"}}}})",
           R"({"connections":{"x":"profile"}})",
       }) {
    // The input is printed with a failure so the case that passed wrongly is named.
    EXPECT_FALSE(FromJson<NetworkConfiguration>(bad).has_value()) << bad;
  }
}

// The settings factory builds a network document from its type key behind a generic settings
// handle, so As<NetworkConfiguration>() must cast it back to the concrete type.
TEST(NetworkConfigurationTest, FactoryMakesAnEmptyNetworkDocument) {
  auto doc = settingsFactory().Make(kNetwork);
  ASSERT_TRUE(doc.has_value()) << doc.error().Message();
  ASSERT_NE(doc->As<NetworkConfiguration>(), nullptr);
  EXPECT_EQ((*doc)->ConfigType(), kNetwork);
  EXPECT_TRUE(doc->As<NetworkConfiguration>()->Region.empty());
  EXPECT_TRUE(doc->As<NetworkConfiguration>()->NamedConnections.empty());
  // An empty document passes validation: there are no connections to check and an empty region is
  // allowed.
  EXPECT_TRUE((*doc)->Validate().has_value());
}

// The envelope's settings member is a whole network document. Decoding the envelope must hand it
// to NetworkConfiguration, and re-encoding must reproduce the full input text, so the envelope's
// own key order is checked too.
TEST(NetworkConfigurationTest, DesiredConfigurationDecodesItsNetworkDocument) {
  const std::string text = std::string(R"({"type":"NETWORK","version":2,"serial":"GW1",)") +
                           R"("org":"o","created":9,"settings":)" + kFull + "}";
  DesiredConfiguration desired;
  auto st = desired.UnmarshalJSON(text);
  ASSERT_TRUE(st.has_value()) << st.error().Message();
  const auto* doc = desired.Settings.As<NetworkConfiguration>();
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(ToJson(*doc), kFull);
  EXPECT_EQ(*platform::record::TryToJson(desired), text);
}

TEST(NetworkConfigurationTest, GenericObjectConversion) {
  const NetworkConfiguration doc = SampleNetwork();
  // The generic tree must equal the tree parsed from the typed JSON text, so both paths give one
  // form.
  auto object = doc.ToJSONObject();
  ASSERT_TRUE(object.has_value());
  EXPECT_EQ(*object, nlohmann::json::parse(ToJson(doc)));
  // Signed numbers keep their sign in the tree; -5 is WiredProfile's route metric.
  EXPECT_EQ((*object)["connections"]["eth0"]["ipv4"]["route-metric"], -5);

  NetworkConfiguration back;
  // Reading the tree back gives a document equal to the fixture, so nothing is lost on this path.
  ASSERT_TRUE(back.FromJSONObject(*object).has_value());
  EXPECT_TRUE(back == doc);
}

TEST(NetworkConfigurationTest, FromJSONObjectTakesNumbersReadAsDoubles) {
  nlohmann::json object = {
      {"connections",
       {{"w",
         {{"connection", {{"type", "802-11-wireless"}, {"autoconnect-priority", 5.0}}},
          {"ipv4", {{"route-metric", -3.0}}},
          {"802-11-wireless", {{"channel", 11.0}}}}}}}};
  NetworkConfiguration doc;
  auto st = doc.FromJSONObject(object);
  ASSERT_TRUE(st.has_value()) << st.error().Message();
  const auto& w = doc.NamedConnections.at("w");
  EXPECT_EQ(w.Connection.AutoconnectPriority, 5);
  EXPECT_EQ(w.IPv4->RouteMetric, -3);
  EXPECT_EQ(w.Wireless->Channel, 11u);
}

TEST(NetworkConfigurationTest, FallsBackToTheOlderForm) {
  NetworkConfiguration doc;
  // The document starts with a region and one connection, so the test can see that a fallback read
  // replaces both.
  doc.Region = "FR";
  doc.NamedConnections.emplace("old", WiredProfile("old"));

  // "region" holding a profile does not read in the current form; as a bare
  // table of connections it is a connection called "region".
  auto older =
      nlohmann::json::parse(R"({"region":{"connection":{"type":"802-3-ethernet","id":"region"}}})");
  // The current form fails because "region" must be a text, so the older form is tried and the
  // whole object is read as the connection table.
  ASSERT_TRUE(doc.FromJSONObject(older).has_value());
  // The earlier region "FR" is gone: the older form has no region and the old value is not kept.
  EXPECT_TRUE(doc.Region.empty());
  ASSERT_EQ(doc.NamedConnections.size(), 1u);
  EXPECT_EQ(doc.NamedConnections.at("region").Connection.ID, "region");

  // An older-form object that also reads in the current form (its names are
  // unknown keys there) gives a document without connections.
  auto ambiguous = nlohmann::json::parse(R"({"eth0":{"connection":{"id":"eth0"}}})");
  // The current form succeeds here by ignoring "eth0" as an unknown key, so the older form is
  // never tried and the earlier connection is dropped. The current form always wins when it reads.
  ASSERT_TRUE(doc.FromJSONObject(ambiguous).has_value());
  EXPECT_TRUE(doc.NamedConnections.empty());

  // Neither form: the current form's failure is returned and the document
  // kept. The typed form reads the same way.
  doc.NamedConnections.emplace("keep", WiredProfile("keep"));
  // Inputs that neither form reads: a wrongly typed region, an array table, a top-level array and
  // a top-level string.
  for (const char* bad : {R"({"region":5})", R"({"connections":[]})", R"([1,2])", R"("text")"}) {
    auto current = platform::record::FromJson<NetworkConfiguration>(bad);
    ASSERT_FALSE(current.has_value()) << bad;
    auto st = doc.FromJSONObject(nlohmann::json::parse(bad));
    ASSERT_FALSE(st.has_value()) << bad;
    // The reported error is the current form's, matched against plain FromJson, not the older
    // form's error.
    EXPECT_EQ(st.error().Message(), current.error().Message()) << bad;
    auto typed = doc.DecodeJson(bad);
    ASSERT_FALSE(typed.has_value()) << bad;
    EXPECT_EQ(typed.error().Message(), current.error().Message()) << bad;
    // A failed read leaves the document as it was, with only the "keep" connection.
    EXPECT_EQ(doc.NamedConnections.size(), 1u) << bad;
  }
  // DecodeJson falls back the same way: this object reads only in the older form, giving one
  // connection named "region".
  ASSERT_TRUE(doc.DecodeJson(R"({"region":{"connection":{"id":"region"}}})").has_value());
  EXPECT_EQ(doc.NamedConnections.size(), 1u);
  EXPECT_EQ(doc.NamedConnections.count("region"), 1u);
}

// ---- defaults ---------------------------------------------------------------------

TEST(NetworkConfigurationTest, DefaultsCompleteAWirelessProfile) {
  NetworkManagerFormat p;
  p.Connection.InterfaceName = "wlp2s0";
  p.Connection.Type = "802-3-ethernet";
  p.Connection.ID = "typo";
  // Members in declared order are channel, band, SSID and security link, as in WifiProfile; only
  // the SSID is set.
  p.Wireless = NM80211Wireless{std::nullopt, std::nullopt, "office", std::nullopt};
  // A pre-shared key with no key management.
  p.WirelessSecurity = NM80211WirelessSecurity{"hunter2", std::nullopt};
  // The profile counts as wireless because its wireless section is set, so WithDefaults overwrites
  // the set type, interface and ID as well as filling absent members. The argument is the
  // connection's name.
  p.WithDefaults("office");

  // A key with no key management is completed to wpa-psk.
  EXPECT_EQ(p.WirelessSecurity->KeyMgmt, "wpa-psk");
  // The wireless section is linked to its security section because one is present.
  EXPECT_EQ(p.Wireless->Security, "802-11-wireless-security");
  // The absent IPv4 section is created with automatic addressing, may-fail true and
  // ignore-auto-dns false.
  ASSERT_TRUE(p.IPv4.has_value());
  EXPECT_EQ(p.IPv4->Method, "auto");
  EXPECT_EQ(p.IPv4->MayFail, true);
  EXPECT_EQ(p.IPv4->IgnoreAutoDNS, false);
  EXPECT_EQ(p.Connection.ID, "office");
  // The custom interface name is replaced by the wireless default, so interface names do not
  // survive defaults.
  EXPECT_EQ(p.Connection.InterfaceName, "wlan0");
  EXPECT_EQ(p.Connection.Type, "802-11-wireless");
  // The completed profile must pass Validate under the same name; the message is shown on failure.
  EXPECT_TRUE(p.Validate("office").has_value()) << p.Validate("office").error().Message();

  // An empty key management is completed too; a chosen one is kept.
  p.WirelessSecurity->KeyMgmt = "";
  // WithDefaults returns the profile, so the completed member can be read straight from the call.
  EXPECT_EQ(p.WithDefaults("office").WirelessSecurity->KeyMgmt, "wpa-psk");
  p.WirelessSecurity->KeyMgmt = "none";
  EXPECT_EQ(p.WithDefaults("office").WirelessSecurity->KeyMgmt, "none");
}

TEST(NetworkConfigurationTest, DefaultsKeepWhatIsSetAndFollowTheKind) {
  // Security without wireless: nothing is linked or completed there.
  NetworkManagerFormat wired;
  wired.Connection.InterfaceName = "enp1s0";
  wired.WirelessSecurity = NM80211WirelessSecurity{};
  // Members in declared order are addresses, DNS list, method, may-fail, route metric and
  // ignore-auto-dns, as in WiredProfile.
  wired.IPv4 = NMIPv4{"", {}, "manual", false, std::nullopt, true};
  // With neither wireless nor cellular sections the profile is treated as wired: interface eth0
  // and type 802-3-ethernet.
  wired.WithDefaults("lan");
  EXPECT_EQ(wired.Connection.InterfaceName, "eth0");
  EXPECT_EQ(wired.Connection.Type, "802-3-ethernet");
  // A security section without wireless is left as it is; no wpa-psk default is added.
  EXPECT_FALSE(wired.WirelessSecurity->KeyMgmt.has_value());
  // IPv4 values that are set, including may-fail false, are kept instead of being replaced by the
  // automatic defaults.
  EXPECT_EQ(wired.IPv4->Method, "manual");
  EXPECT_EQ(wired.IPv4->MayFail, false);
  EXPECT_EQ(wired.IPv4->IgnoreAutoDNS, true);

  NetworkManagerFormat cell;
  cell.Connection.InterfaceName = "wwan0";
  cell.GSM = NMGSM{};
  // A cellular profile gets an empty interface name, which clears the set "wwan0", and type gsm.
  cell.WithDefaults("lte");
  EXPECT_EQ(cell.Connection.InterfaceName, "");
  EXPECT_EQ(cell.Connection.Type, "gsm");

  // Wireless without security keeps its security member as it was.
  NetworkManagerFormat open;
  open.Wireless = NM80211Wireless{};
  open.WithDefaults("cafe");
  // No security section, so the wireless security link stays absent.
  EXPECT_FALSE(open.Wireless->Security.has_value());
  EXPECT_EQ(open.Connection.Type, "802-11-wireless");
}

// AddDefaults runs WithDefaults on each entry with its table key, so the key wins over a differing
// ID and an empty profile gets its kind from its sections.
TEST(NetworkConfigurationTest, AddDefaultsUsesEachConnectionsName) {
  NetworkConfiguration doc;
  doc.NamedConnections["a"].Connection.ID = "wrong";
  doc.NamedConnections["b"].GSM = NMGSM{};
  doc.AddDefaults();
  EXPECT_EQ(doc.NamedConnections.at("a").Connection.ID, "a");
  EXPECT_EQ(doc.NamedConnections.at("b").Connection.ID, "b");
  EXPECT_EQ(doc.NamedConnections.at("b").Connection.Type, "gsm");
  // Both entries pass validation after defaults; the message is shown on failure.
  EXPECT_TRUE(doc.Validate().has_value()) << doc.Validate().error().Message();
}

// ---- validation ---------------------------------------------------------------------

TEST(NetworkConfigurationTest, ValidDocumentsPass) {
  NetworkConfiguration doc = SampleNetwork();
  ASSERT_TRUE(doc.Validate().has_value()) << doc.Validate().error().Message();

  // The region is kept in upper case once checked.
  doc.Region = "us";
  EXPECT_TRUE(doc.Validate().has_value());
  EXPECT_EQ(doc.Region, "US");
  // "00" passes because it is in the region list; an empty region passes too.
  doc.Region = "00";
  EXPECT_TRUE(doc.Validate().has_value());
  doc.Region = "";
  EXPECT_TRUE(doc.Validate().has_value());

  // A single address is not examined, and then no DNS server is needed.
  auto& ip = *doc.NamedConnections.at("eth0").IPv4;
  // A single part without commas is not parsed as an address, and then the DNS list may be empty.
  ip.Addresses = "not-an-address";
  ip.DNS.clear();
  EXPECT_TRUE(doc.Validate().has_value());
  // The mask is not checked.
  ip.Addresses = "10.0.0.2,mask,10.0.0.1";
  ip.DNS = {"fe80::1"};
  EXPECT_TRUE(doc.Validate().has_value());
  // An empty EAP method list passes.
  doc.NamedConnections.at("office").EAP->EAP.clear();
  EXPECT_TRUE(doc.Validate().has_value());
  // Security on a wired profile with a known key management passes.
  doc.NamedConnections.at("eth0").WirelessSecurity = NM80211WirelessSecurity{"k", "none"};
  EXPECT_TRUE(doc.Validate().has_value());
}

// A change applied to a fresh valid sample, the exact message it must produce, and whether the
// error is the shared kind.
struct ValidationCase {
  const char* name;
  std::function<void(NetworkConfiguration&)> change;
  const char* message;
  bool shared;  // built as the shared error, with the format as its type
};

// Shorthand for a connection; at() throws on an unknown name, which stops the test.
NetworkManagerFormat& At(NetworkConfiguration& doc, const char* name) {
  return doc.NamedConnections.at(name);
}

// Each case starts from its own SampleNetwork, so cases do not affect each other. Region errors
// are plain errors without a type; all others are shared errors whose type is their format text.
TEST(NetworkConfigurationTest, EveryRuleHasItsMessage) {
  const ValidationCase cases[] = {
      {"region of three letters", [](auto& d) { d.Region = "USA"; },
       "the wifi region must be empty or exactly two character", false},
      {"region of one letter", [](auto& d) { d.Region = "u"; },
       "the wifi region must be empty or exactly two character", false},
      {"unknown region", [](auto& d) { d.Region = "XX"; },
       "the wifi region must be a valid iso-3166 country code", false},
      {"gsm with wireless",
       [](auto& d) {
         // Two rules are broken at once. The gsm-with-wireless message wins over the wrong type,
         // showing that exclusive kinds are checked first.
         At(d, "lte").Wireless = NM80211Wireless{};
         At(d, "lte").Connection.Type = "wrong";
       },
       "cannot use gsm with wireless", true},
      {"gsm with eap", [](auto& d) { At(d, "lte").EAP = NM8021x{}; }, "cannot use gsm with eap",
       true},
      {"wireless typed as ethernet",
       [](auto& d) { At(d, "home").Connection.Type = "802-3-ethernet"; },
       "a wireless configuration must have 'connection.type' set to 802-11-wireless", true},
      {"gsm typed as wireless", [](auto& d) { At(d, "lte").Connection.Type = "802-11-wireless"; },
       "a cellular configuration must have 'connection.type' set to gsm", true},
      {"ethernet without type", [](auto& d) { At(d, "eth0").Connection.Type = ""; },
       "a configuration that is not for cellular or wireless must have connection.type set to "
       "802-3-ethernet",
       true},
      {"eap without security", [](auto& d) { At(d, "office").WirelessSecurity.reset(); },
       "EAP configuration is not valid if '802-11-wireless-security' is not specified", true},
      {"eap with wpa-psk", [](auto& d) { At(d, "office").WirelessSecurity->KeyMgmt = "wpa-psk"; },
       "for wireless EAP security, the 'eap' object must be specified and "
       "'802-11-wireless-security.key-mgmt' must be set to `wpa-eap`",
       true},
      {"eap without key management",
       [](auto& d) { At(d, "office").WirelessSecurity->KeyMgmt.reset(); },
       "for wireless EAP security, the 'eap' object must be specified and "
       "'802-11-wireless-security.key-mgmt' must be set to `wpa-eap`",
       true},
      {"wpa-eap without eap", [](auto& d) { At(d, "home").WirelessSecurity->KeyMgmt = "wpa-eap"; },
       "for wireless EAP security, the 'eap' object must be specified and "
       "'802-11-wireless-security.key-mgmt' must be set to `wpa-eap`",
       true},
      {"no ipv4", [](auto& d) { At(d, "eth0").IPv4.reset(); },
       "IPv4 configuration details are required for network configuration", true},
      {"no may-fail", [](auto& d) { At(d, "eth0").IPv4->MayFail.reset(); },
       "a boolean value for may-fail is required for IPv4 configuration", true},
      {"empty method", [](auto& d) { At(d, "eth0").IPv4->Method = ""; },
       "a valid method is required for IPv4 configuration", true},
      {"unknown method", [](auto& d) { At(d, "eth0").IPv4->Method = "dhcp"; },
       "value of ipv4.method is invalid - must be one of [auto manual link-local] but is dhcp",
       true},
      {"two address parts", [](auto& d) { At(d, "eth0").IPv4->Addresses = "192.168.0.1,8"; },
       "ip, subnet mask, and gateway is a required property when ipv4.addresses is provided", true},
      {"four address parts",
       [](auto& d) { At(d, "eth0").IPv4->Addresses = "192.168.0.1,8,10.0.0.1,x"; },
       "ip, subnet mask, and gateway is a required property when ipv4.addresses is provided", true},
      {"bad address ip", [](auto& d) { At(d, "eth0").IPv4->Addresses = "192.168.0,8,10.0.0.1"; },
       "a valid IP address is required for property ipv4.addresses.ip", true},
      {"empty address ip", [](auto& d) { At(d, "eth0").IPv4->Addresses = ",8,10.0.0.1"; },
       "a valid IP address is required for property ipv4.addresses.ip", true},
      {"bad gateway", [](auto& d) { At(d, "eth0").IPv4->Addresses = "192.168.0.1,8,gw"; },
       "a valid IP address is required for property ipv4.addresses.gateway", true},
      {"addresses without dns",
       [](auto& d) {
         // A valid three-part address with the DNS list emptied, so only the missing-DNS rule
         // fires.
         At(d, "eth0").IPv4->Addresses = "192.168.0.1,8,191.178.0.5";
         At(d, "eth0").IPv4->DNS.clear();
       },
       "ipv4.dns is a required property when ipv4.addresses is provided", true},
      {"dns of three numbers",
       [](auto& d) {
         At(d, "eth0").IPv4->Addresses = "192.168.0.1,8,191.178.0.5";
         // Three numbers are not an IPv4 address, so the DNS entry fails the address check.
         At(d, "eth0").IPv4->DNS = {"8.8.8"};
       },
       "a valid IP address is required for property ipv4.dns", true},
      {"empty dns entry",
       [](auto& d) {
         // The "home" profile has no addresses, yet its DNS entries are still checked, and an
         // empty entry fails.
         At(d, "home").IPv4->DNS = {"1.1.1.1", ""};
       },
       "a valid IP address is required for property ipv4.dns", true},
      {"id differs in case", [](auto& d) { At(d, "home").Connection.ID = "Home"; },
       "the connection ID must match the connection name; home is provided as the name, but the "
       "connection ID is Home",
       true},
      {"empty name and id",
       [](auto& d) {
         // A map key is const, so the entry is extracted, renamed and reinserted. An empty name
         // and an empty ID match each other, so the missing-ID rule fires instead of the mismatch
         // rule.
         auto node = d.NamedConnections.extract("eth0");
         node.key() = "";
         node.mapped().Connection.ID = "";
         d.NamedConnections.insert(std::move(node));
       },
       "conndection.id must be set for a valid network configuration", true},
      {"no ssid", [](auto& d) { At(d, "home").Wireless->SSID.reset(); },
       "when wireless configuration is supplied, ssid is required", true},
      {"empty ssid", [](auto& d) { At(d, "home").Wireless->SSID = ""; },
       "when wireless configuration is supplied, ssid is required", true},
      {"unknown band", [](auto& d) { At(d, "home").Wireless->Band = "n"; },
       "value of 802-11-wireless.band is invalid - must be one of [a bg] but is n", true},
      {"empty band", [](auto& d) { At(d, "home").Wireless->Band = ""; },
       "value of 802-11-wireless.band is invalid - must be one of [a bg] but is ", true},
      {"no key management", [](auto& d) { At(d, "home").WirelessSecurity->KeyMgmt.reset(); },
       "value of wireless.keyManagement is invalid - must be one of [none ieee8021x wpa-none "
       "wpa-psk wpa-eap] but is ",
       true},
      {"unknown key management", [](auto& d) { At(d, "home").WirelessSecurity->KeyMgmt = "wep"; },
       "value of wireless.keyManagement is invalid - must be one of [none ieee8021x wpa-none "
       "wpa-psk wpa-eap] but is wep",
       true},
      {"unknown eap method",
       [](auto& d) {
         // The message lists every given method joined by ", ", not only the unknown one.
         At(d, "office").EAP->EAP = {"peap", "chap"};
       },
       "at least one value from 802-1x.eap is invalid - must be one of [leap md5 tls peap ttls pwd "
       "fast] but is peap, chap",
       true},
  };
  for (const auto& c : cases) {
    NetworkConfiguration doc = SampleNetwork();
    c.change(doc);
    auto st = doc.Validate();
    ASSERT_FALSE(st.has_value()) << c.name;
    EXPECT_EQ(st.error().Message(), c.message) << c.name;
    // The error kind and the presence of a type must agree with the case's shared flag.
    EXPECT_EQ(st.error().kind() == Error::Kind::Shared, c.shared) << c.name;
    EXPECT_EQ(st.error().Type().empty(), !c.shared) << c.name;
  }
}

// For shared errors the type holds the unformatted message text with its printf-style verbs, while
// the message is the filled-in text.
TEST(NetworkConfigurationTest, MessagesCarryTheirFormatAsType) {
  NetworkConfiguration doc = SampleNetwork();
  At(doc, "eth0").IPv4->Method = "dhcp";
  auto st = doc.Validate();
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().Type(), "value of %s is invalid - must be one of %v but is %+v");
}

TEST(NetworkConfigurationTest, ValidationDoesNotApplyDefaults) {
  NetworkConfiguration doc;
  // Members in declared order are type, ID, autoconnect priority and interface name; the IPv4
  // section is left absent.
  doc.NamedConnections["eth0"].Connection = NMConnection{"802-3-ethernet", "eth0", {}, ""};
  auto st = doc.Validate();
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().Message(),
            "IPv4 configuration details are required for network configuration");
  // The failed check did not create the IPv4 section.
  EXPECT_FALSE(doc.NamedConnections.at("eth0").IPv4.has_value());
  // After defaults add the IPv4 section, the same document passes.
  doc.AddDefaults();
  EXPECT_TRUE(doc.Validate().has_value());
}

TEST(NetworkConfigurationTest, ExclusiveKindsAreCheckedBeforeTheType) {
  NetworkManagerFormat p = CellularProfile("c");
  p.Wireless = NM80211Wireless{};
  p.EAP = NM8021x{};
  // A cellular profile with both wireless and EAP sections reports only the wireless conflict, the
  // first rule checked.
  auto st = p.Validate("c");
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().Message(), "cannot use gsm with wireless");
}

// ---- addresses ------------------------------------------------------------------------

TEST(NetworkConfigurationTest, IPAddresses) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"192.168.0.1", true},
      {"0.0.0.0", true},
      {"255.255.255.255", true},
      {"::1", true},
      {"fe80::1", true},
      {"2001:db8::8a2e:370:7334", true},
      {"::ffff:192.0.2.1", true},
      {"ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255", true},
      {"", false},
      {"8.8.8", false},
      {"256.1.1.1", false},
      {"1.2.3.4.5", false},
      {" 1.2.3.4", false},
      {"1.2.3.4 ", false},
      {"1.2.3.4/24", false},
      {"fe80::1%eth0", false},
      {"1:2:3:4:5:6:7:8:9", false},
      {"example.com", false},
      {std::string("1.2.3.4\0junk", 12), false},
      {std::string(100, '1'), false},
  };
  // IsIPAddress accepts exact IPv4 dotted quads and IPv6 text, including an embedded IPv4 tail. It
  // rejects surrounding spaces, prefix lengths, zone suffixes, host names, overlong input, and a
  // text whose length of 12 includes a NUL and the bytes after it.
  for (const auto& c : cases) EXPECT_EQ(IsIPAddress(c.text), c.valid) << c.text;
}

TEST(NetworkConfigurationTest, Regions) {
  // The region list has 250 codes; "00" is one of them.
  EXPECT_EQ(Regions().size(), 250u);
  for (const char* code : {"00", "US", "DE", "AX", "SS", "ZW"}) EXPECT_TRUE(IsRegion(code)) << code;
  // Lookup is exact and case-sensitive, so "us" fails here even though Validate upper-cases the
  // region before checking.
  for (const char* code : {"us", "XX", "UK", "EU", "", "USA"}) EXPECT_FALSE(IsRegion(code)) << code;
}

}  // namespace
}  // namespace norvik::shared::configs
