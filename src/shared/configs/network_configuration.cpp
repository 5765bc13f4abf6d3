/*
 * Handles the network configuration document: an optional wireless region code plus a table of
 * named connection profiles in NetworkManager's layout. AddDefaults fills each profile through
 * WithDefaults, which also sets the profile ID to its name and the link type from the sections
 * present. Validate then checks the region and each profile against its name. Decoding accepts the
 * current object form or an older bare table of connections. Redacted rebuilds a copy from
 * redacted JSON, and RegisterNetworkConfiguration adds the type to the settings factory.
 */
#include "shared/configs/network_configuration.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <array>
#include <utility>

#include "shared/errors/error.h"

namespace norvik::shared::configs {

using comparison::Equality;
using comparison::Fields;
using errors::Newf;

namespace {

// ISO 3166-1 alpha-2, officially assigned codes, and "00"; ascending byte
// order so that IsRegion can search it.
constexpr std::array<std::string_view, 250> kRegions = {
    "00", "AD", "AE", "AF", "AG", "AI", "AL", "AM", "AO", "AQ", "AR", "AS", "AT", "AU", "AW", "AX",
    "AZ", "BA", "BB", "BD", "BE", "BF", "BG", "BH", "BI", "BJ", "BL", "BM", "BN", "BO", "BQ", "BR",
    "BS", "BT", "BV", "BW", "BY", "BZ", "CA", "CC", "CD", "CF", "CG", "CH", "CI", "CK", "CL", "CM",
    "CN", "CO", "CR", "CU", "CV", "CW", "CX", "CY", "CZ", "DE", "DJ", "DK", "DM", "DO", "DZ", "EC",
    "EE", "EG", "EH", "ER", "ES", "ET", "FI", "FJ", "FK", "FM", "FO", "FR", "GA", "GB", "GD", "GE",
    "GF", "GG", "GH", "GI", "GL", "GM", "GN", "GP", "GQ", "GR", "GS", "GT", "GU", "GW", "GY", "HK",
    "HM", "HN", "HR", "HT", "HU", "ID", "IE", "IL", "IM", "IN", "IO", "IQ", "IR", "IS", "IT", "JE",
    "JM", "JO", "JP", "KE", "KG", "KH", "KI", "KM", "KN", "KP", "KR", "KW", "KY", "KZ", "LA", "LB",
    "LC", "LI", "LK", "LR", "LS", "LT", "LU", "LV", "LY", "MA", "MC", "MD", "ME", "MF", "MG", "MH",
    "MK", "ML", "MM", "MN", "MO", "MP", "MQ", "MR", "MS", "MT", "MU", "MV", "MW", "MX", "MY", "MZ",
    "NA", "NC", "NE", "NF", "NG", "NI", "NL", "NO", "NP", "NR", "NU", "NZ", "OM", "PA", "PE", "PF",
    "PG", "PH", "PK", "PL", "PM", "PN", "PR", "PS", "PT", "PW", "PY", "QA", "RE", "RO", "RS", "RU",
    "RW", "SA", "SB", "SC", "SD", "SE", "SG", "SH", "SI", "SJ", "SK", "SL", "SM", "SN", "SO", "SR",
    "SS", "ST", "SV", "SX", "SY", "SZ", "TC", "TD", "TF", "TG", "TH", "TJ", "TK", "TL", "TM", "TN",
    "TO", "TR", "TT", "TV", "TW", "TZ", "UA", "UG", "UM", "US", "UY", "UZ", "VA", "VC", "VE", "VG",
    "VI", "VN", "VU", "WF", "WS", "YE", "YT", "ZA", "ZM", "ZW",
};

// If the initializer holds fewer than 250 codes, the trailing entries are empty views, and the
// ascending check fails at the first of them. A wrong count therefore also breaks the build.
consteval bool StrictlyAscending(const std::array<std::string_view, 250>& codes) {
  for (std::size_t i = 1; i < codes.size(); ++i) {
    if (!(codes[i - 1] < codes[i])) return false;
  }
  return true;
}
// IsRegion's binary search is only correct on sorted data, so an out-of-order or repeated code
// stops compilation.
static_assert(StrictlyAscending(kRegions), "the region table must be sorted and without repeats");

// The longest textual IPv6 address ("ffff:...:255.255.255.255") has 45 bytes;
// anything longer is not an address and is not copied to be parsed.
constexpr std::size_t kMaxAddressText = 64;

// A linear search. The value sets here have at most seven entries.
bool Contains(const std::vector<std::string>& set, std::string_view value) {
  return std::find(set.begin(), set.end(), value) != set.end();
}

// Only a to z are changed, with no locale involved. For example, "gb" becomes "GB".
std::string AsciiUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

constexpr std::string_view kInvalidValueFormat =
    "value of %s is invalid - must be one of %v but is %+v";
constexpr std::string_view kRequiredWhenFormat = "%s is a required property when %s is provided";
constexpr std::string_view kEAPKeyMgmtFormat =
    "for wireless EAP security, the 'eap' object must be specified and "
    "'802-11-wireless-security.key-mgmt' must be set to `%s`";

std::unexpected<Error> AddressError(std::string_view property) {
  return Fail(Newf("a valid IP address is required for property %s", property));
}

// Step by step, the rules of "ipv4".
norvik::Status ValidateIPv4(const std::optional<NMIPv4>& ip) {
  // An absent ipv4 section fails. WithDefaults creates one, so profiles that went through it pass
  // this check.
  if (!ip) return Fail(Newf("IPv4 configuration details are required for network configuration"));
  // Fails when MayFail tests false. WithDefaults sets it to true in that case.
  if (!ip->MayFail) {
    return Fail(Newf("a boolean value for may-fail is required for IPv4 configuration"));
  }
  if (ip->Method.empty()) return Fail(Newf("a valid method is required for IPv4 configuration"));
  // The method must match one of the listed methods exactly.
  if (!Contains(IPv4Methods(), ip->Method)) {
    return Fail(Newf(kInvalidValueFormat, "ipv4.method", IPv4Methods(), ip->Method));
  }
  // "ip,mask,gateway": a single value (the empty one included) is left alone.
  const std::string_view addresses = ip->Addresses;
  const auto commas = std::count(addresses.begin(), addresses.end(), ',');
  if (commas > 0) {
    if (commas != 2) {
      return Fail(Newf(kRequiredWhenFormat, "ip, subnet mask, and gateway", "ipv4.addresses"));
    }
    const std::size_t first = addresses.find(',');
    const std::size_t second = addresses.find(',', first + 1);
    // Only the first and last parts are checked as addresses.
    if (!IsIPAddress(addresses.substr(0, first))) return AddressError("ipv4.addresses.ip");
    if (!IsIPAddress(addresses.substr(second + 1))) return AddressError("ipv4.addresses.gateway");
    // The full three-part form needs at least one DNS server.
    if (ip->DNS.empty()) return Fail(Newf(kRequiredWhenFormat, "ipv4.dns", "ipv4.addresses"));
  }
  // DNS entries are checked even when addresses is empty or a single value.
  for (const auto& server : ip->DNS) {
    if (!IsIPAddress(server)) return AddressError("ipv4.dns");
  }
  return {};
}

// For example, {"tls", "foo"} gives "tls, foo" for the error message.
std::string JoinEntries(const std::vector<std::string>& entries) {
  std::string out;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) out += ", ";
    out += entries[i];
  }
  return out;
}

}  // namespace

// ---- value sets -----------------------------------------------------------------

const std::vector<std::string>& IPv4Methods() {
  // Each set is a function-local static, built once on first use and shared by every caller.
  static const std::vector<std::string> methods = {"auto", "manual", "link-local"};
  return methods;
}

const std::vector<std::string>& WirelessBands() {
  static const std::vector<std::string> bands = {"a", "bg"};
  return bands;
}

const std::vector<std::string>& KeyManagements() {
  static const std::vector<std::string> kinds = {"none", "ieee8021x", "wpa-none", "wpa-psk",
                                                 "wpa-eap"};
  return kinds;
}

const std::vector<std::string>& EAPMethods() {
  static const std::vector<std::string> methods = {"leap", "md5", "tls", "peap",
                                                   "ttls", "pwd", "fast"};
  return methods;
}

std::span<const std::string_view> Regions() { return kRegions; }

// Case-sensitive, so callers must uppercase first: "gb" is not found while "GB" is.
bool IsRegion(std::string_view code) {
  return std::binary_search(kRegions.begin(), kRegions.end(), code);
}

bool IsIPAddress(std::string_view text) {
  // inet_pton reads a C string: a text with a NUL inside would be cut short
  // and could pass on its first part alone.
  if (text.empty() || text.size() > kMaxAddressText || text.find('\0') != std::string_view::npos) {
    return false;
  }
  // The copy supplies the NUL terminator that inet_pton needs.
  const std::string s(text);
  // An in6_addr holds 16 bytes, which is enough for the 4 bytes an IPv4 parse writes.
  in6_addr buffer{};
  return inet_pton(AF_INET, s.c_str(), &buffer) == 1 ||
         inet_pton(AF_INET6, s.c_str(), &buffer) == 1;
}

// ---- connection profile --------------------------------------------------------

NetworkManagerFormat& NetworkManagerFormat::WithDefaults(std::string_view name) {
  // Security defaults apply only when both wireless sections exist. A missing or empty key
  // management becomes WPA-PSK.
  if (Wireless && WirelessSecurity) {
    if (!WirelessSecurity->KeyMgmt || WirelessSecurity->KeyMgmt->empty()) {
      WirelessSecurity->KeyMgmt = std::string(kKeyMgmtWPAPSK);
    }
    Wireless->Security = std::string(kWirelessSecuritySetting);
  }
  // After this, IPv4 always exists with a method, so ValidateIPv4 sees a section.
  if (!IPv4) IPv4.emplace();
  if (IPv4->Method.empty()) IPv4->Method = std::string(kIPv4MethodAuto);
  if (!IPv4->MayFail) IPv4->MayFail = true;
  if (!IPv4->IgnoreAutoDNS) IPv4->IgnoreAutoDNS = false;
  // Setting the ID to the table key makes the later Validate(name) ID check pass.
  Connection.ID = std::string(name);
  // The kind of link decides the interface and type, whatever they held.
  if (Wireless) {
    Connection.InterfaceName = std::string(kWirelessInterface);
    Connection.Type = std::string(kWirelessType);
  } else if (GSM) {
    // A cellular profile is bound to no interface name.
    Connection.InterfaceName.clear();
    Connection.Type = std::string(kGSMType);
  } else {
    Connection.InterfaceName = std::string(kWiredInterface);
    Connection.Type = std::string(kEthernetType);
  }
  return *this;
}

norvik::Status NetworkManagerFormat::Validate(std::string_view name) const {
  // One kind of link per profile.
  if (GSM && Wireless) return Fail(Newf("cannot use gsm with wireless"));
  if (GSM && EAP) return Fail(Newf("cannot use gsm with eap"));

  // The type names the kind.
  constexpr std::string_view kKindTypeFormat = "a %s configuration must have '%s' set to %v";
  if (Wireless) {
    if (Connection.Type != kWirelessType) {
      return Fail(Newf(kKindTypeFormat, "wireless", "connection.type", kWirelessType));
    }
  } else if (GSM) {
    if (Connection.Type != kGSMType) {
      return Fail(Newf(kKindTypeFormat, "cellular", "connection.type", kGSMType));
    }
  } else if (Connection.Type != kEthernetType) {
    return Fail(Newf("a configuration that is not for cellular or wireless must have %s set to %s",
                     "connection.type", kEthernetType));
  }

  // 802.1X goes with WPA-Enterprise key management, and only with it.
  if (EAP && !WirelessSecurity) {
    return Fail(
        Newf("EAP configuration is not valid if '802-11-wireless-security' is not specified"));
  }
  // Absent security or absent key management reads as an empty view, which never equals WPA-EAP.
  const std::string_view keyMgmt = WirelessSecurity && WirelessSecurity->KeyMgmt
                                       ? std::string_view(*WirelessSecurity->KeyMgmt)
                                       : std::string_view();
  // The two must agree both ways. An eap section with "wpa-psk" fails, and "wpa-eap" without an
  // eap section also fails.
  if (EAP.has_value() != (keyMgmt == kKeyMgmtWPAEAP)) {
    return Fail(Newf(kEAPKeyMgmtFormat, kKeyMgmtWPAEAP));
  }

  if (auto st = ValidateIPv4(IPv4); !st) return st;

  // This runs before the empty checks, so an empty name with an empty ID passes here and fails on
  // the next line.
  if (Connection.ID != name) {
    return Fail(Newf(
        "the connection ID must match the connection name; %s is provided as the name, but the "
        "connection ID is %s",
        name, Connection.ID));
  }
  constexpr std::string_view kMustBeSetFormat = "%s must be set for a valid network configuration";
  if (Connection.ID.empty()) return Fail(Newf(kMustBeSetFormat, "conndection.id"));
  if (Connection.Type.empty()) return Fail(Newf(kMustBeSetFormat, "conndection.type"));

  if (Wireless) {
    if (!Wireless->SSID || Wireless->SSID->empty()) {
      return Fail(Newf("when wireless configuration is supplied, ssid is required"));
    }
    // A band is optional, but when present it must be "a" or "bg".
    if (Wireless->Band && !Contains(WirelessBands(), *Wireless->Band)) {
      return Fail(
          Newf(kInvalidValueFormat, "802-11-wireless.band", WirelessBands(), *Wireless->Band));
    }
  }

  // Security present with an empty or unknown key management fails. WithDefaults replaces an empty
  // one with WPA-PSK.
  if (WirelessSecurity && (keyMgmt.empty() || !Contains(KeyManagements(), keyMgmt))) {
    return Fail(Newf(kInvalidValueFormat, "wireless.keyManagement", KeyManagements(), keyMgmt));
  }

  if (EAP) {
    // all_of is true on an empty list, so an eap section that lists no methods passes this check.
    const bool allKnown = std::all_of(EAP->EAP.begin(), EAP->EAP.end(), [](const std::string& m) {
      return Contains(EAPMethods(), m);
    });
    if (!allKnown) {
      return Fail(Newf("at least one value from %s is invalid - must be one of %v but is %+v",
                       "802-1x.eap", EAPMethods(), JoinEntries(EAP->EAP)));
    }
  }
  return {};
}

// ---- comparison -------------------------------------------------------------------

Equality NMConnection::IsEqualTo(const comparison::Value& other) const {
  // This comparison checks the type directly with Get, unlike the others, which go through Expect.
  const NMConnection* b = other.Get<NMConnection>();
  if (b == nullptr) return comparison::WrongType(kWrongTypeFormat, other);
  return Fields()
      .Check(Type == b->Type, "type configurations for Connection don't match")
      .Check(ID == b->ID, "ID configurations for Connection don't match")
      .Check(InterfaceName == b->InterfaceName,
             "interface name configurations for Connection don't match")
      .Check(AutoconnectPriority == b->AutoconnectPriority,
             "autoconnect priority configurations for Connection don't match")
      .Result();
}

Equality NMIPv4::IsEqualTo(const comparison::Value& other) const {
  auto [b, answer] = comparison::Expect(*this, other);
  if (b == nullptr) return answer;
  return Fields()
      .Check(Addresses == b->Addresses, "addresses configurations for IPv4 don't match")
      .Check(Method == b->Method, "method configurations for IPv4 don't match")
      .Check(MayFail == b->MayFail, "may fail configurations for IPv4 don't match")
      .Check(RouteMetric == b->RouteMetric, "route metric configurations for IPv4 don't match")
      .Check(comparison::SameEntries(DNS, b->DNS), "DNS configurations for IPv4 don't match")
      .Check(IgnoreAutoDNS == b->IgnoreAutoDNS,
             "ignore auto DNS configurations for IPv4 don't match")
      .Result();
}

Equality NM80211Wireless::IsEqualTo(const comparison::Value& other) const {
  auto [b, answer] = comparison::Expect(*this, other);
  if (b == nullptr) return answer;
  return Fields()
      .Check(Channel == b->Channel, "channel configurations for wireless don't match")
      .Check(Band == b->Band, "band configurations for wireless don't match")
      .Check(SSID == b->SSID, "SSID configurations for wireless don't match")
      .Check(Security == b->Security, "security configurations for wireless don't match")
      .Result();
}

Equality NM80211WirelessSecurity::IsEqualTo(const comparison::Value& other) const {
  auto [b, answer] = comparison::Expect(*this, other);
  if (b == nullptr) return answer;
  return Fields()
      .Check(PSK == b->PSK, "psk configurations for wireless security don't match")
      .Check(KeyMgmt == b->KeyMgmt,
             "key management configurations for wireless security don't match")
      .Result();
}

Equality NM8021x::IsEqualTo(const comparison::Value& other) const {
  auto [b, answer] = comparison::Expect(*this, other);
  if (b == nullptr) return answer;
  return Fields()
      .Check(comparison::SameEntries(EAP, b->EAP), "eap list configurations for eap don't match")
      .Check(Identity == b->Identity, "identity configurations for eap don't match")
      .Check(Phase2Auth == b->Phase2Auth, "phase 2 auth configurations for eap don't match")
      .Check(Password == b->Password, "password configurations for eap don't match")
      .Check(Phase1FastProvisioning == b->Phase1FastProvisioning,
             "phase 1 fast provisioning for eap don't match")
      .Result();
}

Equality NMGSM::IsEqualTo(const comparison::Value& other) const {
  auto [b, answer] = comparison::Expect(*this, other);
  if (b == nullptr) return answer;
  return Fields()
      .Check(Username == b->Username, "username configurations for gsm don't match")
      .Check(Password == b->Password, "password configurations for gsm don't match")
      .Check(APN == b->APN, "APN configurations for gsm don't match")
      .Result();
}

Equality NetworkManagerFormat::IsEqualTo(const comparison::Value& other) const {
  auto [b, answer] = comparison::Expect(*this, other);
  if (b == nullptr) return answer;
  // Each optional section is compared as a whole, and presence is part of what is compared.
  return Fields()
      .General(IPv4, b->IPv4, "IPv4 configs for NetworkManagerFormat don't match: %v")
      .General(Connection, b->Connection,
               "connection configs for NetworkManagerFormat don't match: %v")
      .General(Wireless, b->Wireless, "wireless configs for NetworkManagerFormat don't match: %v")
      .General(WirelessSecurity, b->WirelessSecurity,
               "wireless security configs for NetworkManagerFormat don't match: %v")
      .General(EAP, b->EAP, "EAP configs for NetworkManagerFormat don't match: %v")
      .General(GSM, b->GSM, "cellular configs for NetworkManagerFormat don't match: %v")
      .Result();
}

Equality NetworkConfiguration::IsEqualTo(const comparison::Value& other) const {
  auto [b, answer] = comparison::Expect(*this, other);
  if (b == nullptr) return answer;
  // With equal counts, finding every name of this table in the other table means both hold the
  // same names.
  return Fields()
      .Check(Region == b->Region, "the region for network configuration doesn't match")
      .Check(NamedConnections.size() == b->NamedConnections.size(),
             "the number of configured connections for network configuration don't match")
      .Then([&] {
        for (const auto& [name, profile] : NamedConnections) {
          auto it = b->NamedConnections.find(name);
          if (it == b->NamedConnections.end()) {
            return Equality::Differ(
                Newf("the configured connections for network configuration don't match"));
          }
          // The first profile that differs ends the scan, and its reason is wrapped with the
          // connection name.
          Equality e = comparison::IsEqual(profile, it->second);
          if (!e.equal) {
            return Equality::Differ(
                Newf("the configured connections for connection %s in the network configuration "
                     "don't match: %v",
                     name, e.reason ? *e.reason : Error()));
          }
        }
        return Equality::Equal();
      })
      .Result();
}

// ---- the document ----------------------------------------------------------------

norvik::Status NetworkConfiguration::Validate() const {
  // An empty region is accepted as no region.
  if (!Region.empty()) {
    if (Region.size() != 2) {
      return Fail(Error("the wifi region must be empty or exactly two character"));
    }
    // Uppercased before the lookup, so "us" is accepted as "US". "USA" fails the length check
    // first.
    Region = AsciiUpper(Region);
    if (!IsRegion(Region)) {
      return Fail(Error("the wifi region must be a valid iso-3166 country code"));
    }
  }
  // Stops at the first profile that fails, in the table's iteration order.
  for (const auto& [name, profile] : NamedConnections) {
    if (auto st = profile.Validate(name); !st) return st;
  }
  return {};
}

void NetworkConfiguration::AddDefaults() {
  // Each profile receives its own table key as its name.
  for (auto& [name, profile] : NamedConnections) profile.WithDefaults(name);
}

norvik::Status NetworkConfiguration::DecodeJson(std::string_view json) {
  // Decoding into a temporary leaves this document unchanged when both forms fail.
  NetworkConfiguration current;
  auto st = platform::record::DecodeInto(json, current);
  if (st) {
    Region = std::move(current.Region);
    NamedConnections = std::move(current.NamedConnections);
    return {};
  }
  // The older form: the table of connections on its own.
  NetworkConnections older;
  // When the older form also fails, the error from the current form is the one returned.
  if (!platform::record::DecodeInto(json, older)) return st;
  Region.clear();
  NamedConnections = std::move(older);
  return {};
}

Result<std::unique_ptr<Settings>> NetworkConfiguration::Redacted() const {
  // Sensitive values are replaced in the JSON text before the copy is built from it.
  auto json = secrets::RedactStruct(*this);
  if (!json) return Fail(json.error());
  // The redacted text is this document's own current form: it is read in
  // that form only, so a connection whose profile became a marker fails
  // instead of reading as an older-form document.
  auto copy = std::make_unique<NetworkConfiguration>();
  if (auto st = platform::record::DecodeInto(*json, *copy); !st) return Fail(st.error());
  return std::unique_ptr<Settings>(std::move(copy));
}

std::unique_ptr<Settings> MakeNetworkConfiguration() {
  return std::make_unique<NetworkConfiguration>();
}

void RegisterNetworkConfiguration(SettingsFactory& factory) {
  // Registered as a plain function pointer, which builds an empty document for kNetwork.
  factory.Register(kNetwork, &MakeNetworkConfiguration);
}

}  // namespace norvik::shared::configs
