// Field-by-field comparison of the network document and its records.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/format.h"
#include "shared/comparison/comparison.h"
#include "shared/configs/network_configuration.h"
#include "shared/configs/settings.h"
#include "unit/network_fixtures.h"

namespace norvik::shared::configs {
namespace {

using comparison::IsEqual;
using testfakes::SampleNetwork;

// Returns the named connection for editing. at() throws std::out_of_range on a missing name, so
// the cases rely on SampleNetwork holding eth0, home, office and lte.
NetworkManagerFormat& At(NetworkConfiguration& doc, const char* name) {
  return doc.NamedConnections.at(name);
}

// A difference inside a connection is reported wrapped in this sentence, which names the
// connection and then carries the record-level reason.
std::string InConnection(const char* name, const std::string& reason) {
  return std::string("the configured connections for connection ") + name +
         " in the network configuration don't match: " + reason;
}

// change edits a fresh copy of the sample, and reason is the exact text the comparison must give
// for that edit.
struct DiffCase {
  const char* name;
  std::function<void(NetworkConfiguration&)> change;
  std::string reason;
};

// Each case changes one or two fields and expects the reason to name only the first difference
// met. At document level the checks run region first, then the number of connections, then their
// names, then each connection's records.
TEST(NetworkComparisonTest, NamesTheFirstDifferingField) {
  // Prefixes for a difference inside one record kind; each goes inside InConnection's wrapper,
  // before the field's own text.
  const std::string ipv4 = "IPv4 configs for NetworkManagerFormat don't match: ";
  const std::string conn = "connection configs for NetworkManagerFormat don't match: ";
  const std::string wifi = "wireless configs for NetworkManagerFormat don't match: ";
  const std::string sec = "wireless security configs for NetworkManagerFormat don't match: ";
  const std::string eap = "EAP configs for NetworkManagerFormat don't match: ";
  const std::string gsm = "cellular configs for NetworkManagerFormat don't match: ";
  const DiffCase cases[] = {
      {"region", [](auto& d) { d.Region = "FR"; },
       "the region for network configuration doesn't match"},
      {"region before connections",
       [](auto& d) {
         // Clearing the connections also changes their count, yet the region is what gets
         // reported.
         d.Region = "";
         d.NamedConnections.clear();
       },
       "the region for network configuration doesn't match"},
      {"count", [](auto& d) { d.NamedConnections.erase("lte"); },
       "the number of configured connections for network configuration don't match"},
      {"renamed",
       [](auto& d) {
         // extract and insert move the "lte" entry under a new key, so the count still matches and
         // only the names differ.
         auto node = d.NamedConnections.extract("lte");
         node.key() = "wwan";
         d.NamedConnections.insert(std::move(node));
       },
       "the configured connections for network configuration don't match"},
      // ipv4, in field order; a later difference is not reported first.
      {"addresses",
       [](auto& d) {
         // The method differs too, but addresses are compared first, so only addresses are
         // reported.
         At(d, "eth0").IPv4->Addresses = "10.0.0.2,8,10.0.0.1";
         At(d, "eth0").IPv4->Method = "auto";
       },
       InConnection("eth0", ipv4 + "addresses configurations for IPv4 don't match")},
      {"method",
       [](auto& d) {
         At(d, "eth0").IPv4->Method = "auto";
         // Dropping a DNS entry would also differ, but the method comes earlier in field order.
         At(d, "eth0").IPv4->DNS.pop_back();
       },
       InConnection("eth0", ipv4 + "method configurations for IPv4 don't match")},
      {"may-fail", [](auto& d) { At(d, "eth0").IPv4->MayFail.reset(); },
       InConnection("eth0", ipv4 + "may fail configurations for IPv4 don't match")},
      {"route metric", [](auto& d) { At(d, "eth0").IPv4->RouteMetric = 5; },
       InConnection("eth0", ipv4 + "route metric configurations for IPv4 don't match")},
      {"dns length", [](auto& d) { At(d, "eth0").IPv4->DNS.push_back("1.1.1.1"); },
       InConnection("eth0", ipv4 + "DNS configurations for IPv4 don't match")},
      {"dns repeats",
       [](auto& d) {
         auto& dns = At(d, "eth0").IPv4->DNS;
         // A list made only of the sample's first entry, repeated, is still told apart from the
         // sample's list.
         dns = {dns[0], dns[0]};
       },
       InConnection("eth0", ipv4 + "DNS configurations for IPv4 don't match")},
      {"ignore auto dns", [](auto& d) { At(d, "eth0").IPv4->IgnoreAutoDNS.reset(); },
       InConnection("eth0", ipv4 + "ignore auto DNS configurations for IPv4 don't match")},
      {"ipv4 missing", [](auto& d) { At(d, "home").IPv4.reset(); },
       InConnection("home", ipv4 + "comparing a non-nil with a nil: &{Addresses: DNS:[] "
                                   "Method:auto MayFail:true RouteMetric:<nil> "
                                   "IgnoreAutoDNS:false}")},
      // connection
      {"type", [](auto& d) { At(d, "eth0").Connection.Type = "gsm"; },
       InConnection("eth0", conn + "type configurations for Connection don't match")},
      {"id", [](auto& d) { At(d, "eth0").Connection.ID = "ETH0"; },
       InConnection("eth0", conn + "ID configurations for Connection don't match")},
      {"interface", [](auto& d) { At(d, "eth0").Connection.InterfaceName = ""; },
       InConnection("eth0", conn + "interface name configurations for Connection don't match")},
      {"priority", [](auto& d) { At(d, "eth0").Connection.AutoconnectPriority.reset(); },
       InConnection("eth0",
                    conn + "autoconnect priority configurations for Connection don't match")},
      // wireless
      {"channel", [](auto& d) { At(d, "home").Wireless->Channel = 11; },
       InConnection("home", wifi + "channel configurations for wireless don't match")},
      {"band", [](auto& d) { At(d, "home").Wireless->Band = "a"; },
       InConnection("home", wifi + "band configurations for wireless don't match")},
      {"ssid", [](auto& d) { At(d, "home").Wireless->SSID = "guest"; },
       InConnection("home", wifi + "SSID configurations for wireless don't match")},
      {"security", [](auto& d) { At(d, "home").Wireless->Security.reset(); },
       InConnection("home", wifi + "security configurations for wireless don't match")},
      {"wireless added", [](auto& d) { At(d, "eth0").Wireless = NM80211Wireless{}; },
       InConnection("eth0", wifi + "comparing nil with a non-nil: &{Channel:<nil> Band:<nil> "
                                   "SSID:<nil> Security:<nil>}")},
      // wireless security
      {"psk", [](auto& d) { At(d, "home").WirelessSecurity->PSK.reset(); },
       InConnection("home", sec + "psk configurations for wireless security don't match")},
      {"key management", [](auto& d) { At(d, "home").WirelessSecurity->KeyMgmt = "none"; },
       InConnection("home",
                    sec + "key management configurations for wireless security don't match")},
      // 802.1X
      {"eap methods",
       [](auto& d) {
         // Two equal methods in place of the sample's list differ from it, even though order alone
         // does not matter.
         At(d, "office").EAP->EAP = {"peap", "peap"};
       },
       InConnection("office", eap + "eap list configurations for eap don't match")},
      {"identity", [](auto& d) { At(d, "office").EAP->Identity = "bob"; },
       InConnection("office", eap + "identity configurations for eap don't match")},
      {"phase 2", [](auto& d) { At(d, "office").EAP->Phase2Auth = "gtc"; },
       InConnection("office", eap + "phase 2 auth configurations for eap don't match")},
      {"eap password", [](auto& d) { At(d, "office").EAP->Password = "changed"; },
       InConnection("office", eap + "password configurations for eap don't match")},
      {"phase 1", [](auto& d) { At(d, "office").EAP->Phase1FastProvisioning.reset(); },
       InConnection("office", eap + "phase 1 fast provisioning for eap don't match")},
      // gsm
      {"username", [](auto& d) { At(d, "lte").GSM->Username = "other"; },
       InConnection("lte", gsm + "username configurations for gsm don't match")},
      {"gsm password", [](auto& d) { At(d, "lte").GSM->Password.reset(); },
       InConnection("lte", gsm + "password configurations for gsm don't match")},
      {"apn", [](auto& d) { At(d, "lte").GSM->APN = "other"; },
       InConnection("lte", gsm + "APN configurations for gsm don't match")},
      // Parts are compared in the order ipv4, connection, wireless, security,
      // 802.1X, gsm.
      {"connection before gsm",
       [](auto& d) {
         At(d, "lte").GSM->APN = "other";
         At(d, "lte").Connection.ID = "x";
       },
       InConnection("lte", conn + "ID configurations for Connection don't match")},
      {"ipv4 before connection",
       [](auto& d) {
         At(d, "lte").Connection.ID = "x";
         At(d, "lte").IPv4->RouteMetric.reset();
       },
       InConnection("lte", ipv4 + "route metric configurations for IPv4 don't match")},
  };
  // a stays unchanged, and every case starts from its own copy b.
  const NetworkConfiguration a = SampleNetwork();
  for (const auto& c : cases) {
    NetworkConfiguration b = a;
    c.change(b);
    // a is the reference side, and that sets the wording when one side lacks a record. A record
    // present in a and absent in b gives "comparing a non-nil with a nil" followed by a's record.
    // A record only in b gives "comparing nil with a non-nil" followed by b's record, with <nil>
    // for each absent field.
    auto answer = a.IsEqualTo(b);
    EXPECT_FALSE(answer.equal) << c.name;
    EXPECT_EQ(answer.ReasonText(), c.reason) << c.name;
    // Through the general comparison, as an envelope compares its document.
    auto general = IsEqual(AnySettings::Of(a).AsValue(), AnySettings::Of(b).AsValue());
    EXPECT_EQ(general.ReasonText(), c.reason) << c.name;
  }
}

// A document equals itself with no reason. Swapping two DNS entries or two EAP methods keeps the
// documents equal, and two default documents, with no region and no connections, are equal too.
TEST(NetworkComparisonTest, EqualDocuments) {
  const NetworkConfiguration a = SampleNetwork();
  EXPECT_TRUE(a.IsEqualTo(a).equal);
  EXPECT_FALSE(a.IsEqualTo(a).reason.has_value());

  // Name lists compare without regard to order.
  NetworkConfiguration b = a;
  auto& dns = At(b, "eth0").IPv4->DNS;
  std::swap(dns[0], dns[1]);
  auto& methods = At(b, "office").EAP->EAP;
  std::swap(methods[0], methods[1]);
  EXPECT_TRUE(a.IsEqualTo(b).equal) << a.IsEqualTo(b).ReasonText();

  EXPECT_TRUE(NetworkConfiguration{}.IsEqualTo(NetworkConfiguration{}).equal);
}

// Every IsEqualTo takes an argument of any type. Anything but its own record type makes the result
// unequal, with a reason naming both types: a number prints as its value, a map or string by its
// type name, an empty std::optional as a pointer type and nullptr as <nil>.
TEST(NetworkComparisonTest, WrongTypeMessages) {
  const NetworkConfiguration doc = SampleNetwork();
  const NetworkManagerFormat profile = doc.NamedConnections.at("home");
  const std::string text = "x";
  struct Case {
    const char* name;
    comparison::Equality answer;
    const char* reason;
  };
  const Case cases[] = {
      {"document", doc.IsEqualTo(5),
       "comparing pointer of configs.NetworkConnections to non-configs.NetworkConnections: 5"},
      {"profile", profile.IsEqualTo(doc.NamedConnections),
       "comparing pointer of configs.NetworkManagerFormat to non-configs.NetworkManagerFormat : "
       "map[string]configs.NetworkManagerFormat"},
      {"connection", profile.Connection.IsEqualTo(text),
       "comparing configs.NMConnection to non-configs.NMConnection: string"},
      {"connection reference", profile.Connection.IsEqualTo(std::optional<NMConnection>()),
       "comparing configs.NMConnection to non-configs.NMConnection: *configs.NMConnection"},
      {"ipv4", profile.IPv4->IsEqualTo(profile.Connection),
       "comparing pointer of configs.NMIPv4 to non-configs.NMIPv4: configs.NMConnection"},
      {"wireless", profile.Wireless->IsEqualTo(text),
       "comparing pointer of configs.NM80211Wireless to non-configs.NM80211Wireless: string"},
      {"wireless security", profile.WirelessSecurity->IsEqualTo(profile.Wireless),
       "comparing pointer of configs.NM80211WirelessSecurity to "
       "non-configs.NM80211WirelessSecurity: *configs.NM80211Wireless"},
      {"802.1x", NM8021x{}.IsEqualTo(NMGSM{}),
       "comparing pointer of configs.NM8021x to non-configs.NM8021x: configs.NMGSM"},
      {"gsm", NMGSM{}.IsEqualTo(nullptr),
       "comparing pointer of configs.NMGSM to non-configs.NMGSM: <nil>"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(c.answer.equal) << c.name;
    EXPECT_EQ(c.answer.ReasonText(), c.reason) << c.name;
  }
}

// Two absent records are equal. Only the start of each reason is checked, up to the password,
// because rfind from position 0 just tests for that prefix.
TEST(NetworkComparisonTest, AbsentReferences) {
  const std::optional<NMGSM> none;
  // Username "u", with the later fields left absent.
  const std::optional<NMGSM> some = NMGSM{"u", std::nullopt, std::nullopt};
  EXPECT_TRUE(IsEqual(none, none).equal);
  // A present record against an absent one of its type.
  auto answer = some->IsEqualTo(none);
  EXPECT_FALSE(answer.equal);
  EXPECT_EQ(answer.ReasonText().rfind("comparing a non-nil with a nil: {Username:u Password:", 0),
            0u);
  // With the absent side first, the wording turns around to nil with a non-nil.
  answer = IsEqual(none, some);
  EXPECT_FALSE(answer.equal);
  EXPECT_EQ(answer.ReasonText().rfind("comparing nil with a non-nil: {Username:u Password:", 0),
            0u);
}

}  // namespace
}  // namespace norvik::shared::configs
