// The network document (stored type "NETWORK"): the connections a gateway sets
// up, each a NetworkManager connection profile keyed by the connection's name,
// plus an optional Wi-Fi regulatory region.
//
// The profile keeps NetworkManager's setting and property names in its JSON
// form ("connection", "ipv4", "802-11-wireless", "802-11-wireless-security",
// "802-1x", "gsm"), so a document reads like the profile the gateway builds
// from it. Optional members are std::optional: an absent member and a present
// empty text are different states, and the rules tell them apart.
//
// The Wi-Fi pre-shared key, the 802.1X password and the cellular password are
// secrets: the records that hold them print with those values redacted, and
// Redacted() replaces them in a copy of the document.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/format.h"
#include "platform/record.h"
#include "shared/comparison/comparison.h"
#include "shared/configs/config_types.h"
#include "shared/configs/settings.h"
#include "shared/errors/error.h"
#include "shared/secrets/redactor.h"

namespace norvik::shared::configs {

// ---- value sets -----------------------------------------------------------------

inline constexpr std::string_view kEthernetType = "802-3-ethernet";
inline constexpr std::string_view kWirelessType = "802-11-wireless";
inline constexpr std::string_view kGSMType = "gsm";
inline constexpr std::string_view kWirelessSecuritySetting = "802-11-wireless-security";
inline constexpr std::string_view kWiredInterface = "eth0";
inline constexpr std::string_view kWirelessInterface = "wlan0";
inline constexpr std::string_view kKeyMgmtWPAPSK = "wpa-psk";
inline constexpr std::string_view kKeyMgmtWPAEAP = "wpa-eap";
inline constexpr std::string_view kIPv4MethodAuto = "auto";

// The allowed values, in the order messages list them.
const std::vector<std::string>& IPv4Methods();     // auto, manual, link-local
const std::vector<std::string>& WirelessBands();   // a, bg
const std::vector<std::string>& KeyManagements();  // none, ieee8021x, wpa-none, wpa-psk, wpa-eap
const std::vector<std::string>& EAPMethods();      // leap, md5, tls, peap, ttls, pwd, fast

// The Wi-Fi regulatory regions: the officially assigned ISO 3166-1 alpha-2
// country codes and "00" (the world domain), upper case, in ascending order.
std::span<const std::string_view> Regions();
// Whether `code` is one of Regions(), matched exactly (upper case).
bool IsRegion(std::string_view code);

// Whether `text` is an IPv4 dotted quad or an IPv6 address, read by the
// system's address parser (inet_pton). Every address rule of the document uses
// this one check; the empty text is not an address.
bool IsIPAddress(std::string_view text);

// ---- connection profile --------------------------------------------------------

// "connection": what kind of link the profile is and how it is named.
struct NMConnection {
  std::string Type;
  std::string ID;
  std::optional<std::int32_t> AutoconnectPriority;
  std::string InterfaceName;

  // The connection is held by value in its profile, so it has no absent
  // reference to check; any other value, a reference to a connection included,
  // is of the wrong type.
  static constexpr std::string_view kWrongTypeFormat =
      "comparing configs.NMConnection to non-configs.NMConnection: %T";
  // Type, id, interface name, autoconnect priority.
  comparison::Equality IsEqualTo(const comparison::Value& other) const;

  static constexpr std::string_view kFmtPackage = "configs";
  static constexpr std::string_view kFmtName = "NMConnection";
  static constexpr auto kFields = std::tuple{
      platform::record::F("Type", "type", &NMConnection::Type),
      platform::record::F("ID", "id", &NMConnection::ID),
      platform::record::F("AutoconnectPriority", "autoconnect-priority",
                          &NMConnection::AutoconnectPriority, platform::record::Omit::Absent),
      platform::record::F("InterfaceName", "interface-name", &NMConnection::InterfaceName,
                          platform::record::Omit::Empty)};
  bool operator==(const NMConnection&) const = default;
};

// "ipv4": how the connection gets its address.
struct NMIPv4 {
  // One value, or "ip,mask,gateway".
  std::string Addresses;
  std::vector<std::string> DNS;
  std::string Method;
  std::optional<bool> MayFail;
  std::optional<std::int64_t> RouteMetric;  // negative values are allowed
  std::optional<bool> IgnoreAutoDNS;

  static constexpr std::string_view kWrongTypeFormat =
      "comparing pointer of configs.NMIPv4 to non-configs.NMIPv4: %T";
  // Addresses, method, may-fail, route metric, DNS servers (in any order, as
  // many times each), ignore-auto-dns.
  comparison::Equality IsEqualTo(const comparison::Value& other) const;

  static constexpr std::string_view kFmtPackage = "configs";
  static constexpr std::string_view kFmtName = "NMIPv4";
  static constexpr auto kFields =
      std::tuple{platform::record::F("Addresses", "addresses", &NMIPv4::Addresses,
                                     platform::record::Omit::Empty),
                 platform::record::F("DNS", "dns", &NMIPv4::DNS, platform::record::Omit::Empty),
                 platform::record::F("Method", "method", &NMIPv4::Method),
                 platform::record::F("MayFail", "may-fail", &NMIPv4::MayFail),
                 platform::record::F("RouteMetric", "route-metric", &NMIPv4::RouteMetric,
                                     platform::record::Omit::Absent),
                 platform::record::F("IgnoreAutoDNS", "ignore-auto-dns", &NMIPv4::IgnoreAutoDNS,
                                     platform::record::Omit::Absent)};
  bool operator==(const NMIPv4&) const = default;
};

// "802-11-wireless": the Wi-Fi network to join.
struct NM80211Wireless {
  std::optional<std::uint32_t> Channel;
  std::optional<std::string> Band;
  std::optional<std::string> SSID;
  // Names the security setting, normally "802-11-wireless-security".
  std::optional<std::string> Security;

  static constexpr std::string_view kWrongTypeFormat =
      "comparing pointer of configs.NM80211Wireless to non-configs.NM80211Wireless: %T";
  // Channel, band, SSID, security.
  comparison::Equality IsEqualTo(const comparison::Value& other) const;

  static constexpr std::string_view kFmtPackage = "configs";
  static constexpr std::string_view kFmtName = "NM80211Wireless";
  static constexpr auto kFields = std::tuple{
      platform::record::F("Channel", "channel", &NM80211Wireless::Channel,
                          platform::record::Omit::Absent),
      platform::record::F("Band", "band", &NM80211Wireless::Band, platform::record::Omit::Absent),
      platform::record::F("SSID", "ssid", &NM80211Wireless::SSID),
      platform::record::F("Security", "security", &NM80211Wireless::Security,
                          platform::record::Omit::Absent)};
  bool operator==(const NM80211Wireless&) const = default;
};

// "802-11-wireless-security": the Wi-Fi key. Prints with the key redacted.
struct NM80211WirelessSecurity {
  std::optional<std::string> PSK;  // secret
  std::optional<std::string> KeyMgmt;

  static constexpr std::string_view kWrongTypeFormat =
      "comparing pointer of configs.NM80211WirelessSecurity to "
      "non-configs.NM80211WirelessSecurity: %T";
  // PSK, key management.
  comparison::Equality IsEqualTo(const comparison::Value& other) const;

  platform::FmtValue ToFmtValue() const { return secrets::RedactingFmt(*this); }
  static std::string FmtTypeName() { return "configs.NM80211WirelessSecurity"; }

  static constexpr std::string_view kFmtPackage = "configs";
  static constexpr std::string_view kFmtName = "NM80211WirelessSecurity";
  static constexpr auto kFields =
      std::tuple{platform::record::F("PSK", "psk", &NM80211WirelessSecurity::PSK,
                                     platform::record::Omit::Absent),
                 platform::record::F("KeyMgmt", "key-mgmt", &NM80211WirelessSecurity::KeyMgmt,
                                     platform::record::Omit::Absent)};
  bool operator==(const NM80211WirelessSecurity&) const = default;
};

// "802-1x": WPA-Enterprise credentials. Prints with the password redacted.
struct NM8021x {
  std::vector<std::string> EAP;
  std::optional<std::string> Identity;
  std::optional<std::string> Phase2Auth;
  std::optional<std::string> Password;  // secret
  std::optional<std::string> Phase1FastProvisioning;

  static constexpr std::string_view kWrongTypeFormat =
      "comparing pointer of configs.NM8021x to non-configs.NM8021x: %T";
  // EAP methods (in any order, as many times each), identity, phase-2 auth,
  // password, phase-1 fast provisioning.
  comparison::Equality IsEqualTo(const comparison::Value& other) const;

  platform::FmtValue ToFmtValue() const { return secrets::RedactingFmt(*this); }
  static std::string FmtTypeName() { return "configs.NM8021x"; }

  static constexpr std::string_view kFmtPackage = "configs";
  static constexpr std::string_view kFmtName = "NM8021x";
  static constexpr auto kFields =
      std::tuple{platform::record::F("EAP", "eap", &NM8021x::EAP, platform::record::Omit::Empty),
                 platform::record::F("Identity", "identity", &NM8021x::Identity,
                                     platform::record::Omit::Absent),
                 platform::record::F("Phase2Auth", "phase2-auth", &NM8021x::Phase2Auth),
                 platform::record::F("Password", "password", &NM8021x::Password),
                 platform::record::F("Phase1FastProvisioning", "phase1-fast-provisioning",
                                     &NM8021x::Phase1FastProvisioning)};
  bool operator==(const NM8021x&) const = default;
};

// "gsm": the cellular access point. Prints with the password redacted.
struct NMGSM {
  std::optional<std::string> Username;
  std::optional<std::string> Password;  // secret
  std::optional<std::string> APN;

  static constexpr std::string_view kWrongTypeFormat =
      "comparing pointer of configs.NMGSM to non-configs.NMGSM: %T";
  // Username, password, APN.
  comparison::Equality IsEqualTo(const comparison::Value& other) const;

  platform::FmtValue ToFmtValue() const { return secrets::RedactingFmt(*this); }
  static std::string FmtTypeName() { return "configs.NMGSM"; }

  static constexpr std::string_view kFmtPackage = "configs";
  static constexpr std::string_view kFmtName = "NMGSM";
  static constexpr auto kFields = std::tuple{
      platform::record::F("Username", "username", &NMGSM::Username, platform::record::Omit::Absent),
      platform::record::F("Password", "password", &NMGSM::Password, platform::record::Omit::Absent),
      platform::record::F("APN", "apn", &NMGSM::APN)};
  bool operator==(const NMGSM&) const = default;
};

// One connection profile. Only "connection" is always present.
struct NetworkManagerFormat {
  std::optional<NMIPv4> IPv4;
  NMConnection Connection;
  std::optional<NM80211Wireless> Wireless;
  std::optional<NM80211WirelessSecurity> WirelessSecurity;
  std::optional<NM8021x> EAP;
  std::optional<NMGSM> GSM;

  // Completes the profile of the connection called `name`, in place: the
  // Wi-Fi key management and security link, an "ipv4" with method "auto",
  // may-fail on and ignore-auto-dns off where missing, the id, and the
  // interface and type that the profile's kind dictates.
  NetworkManagerFormat& WithDefaults(std::string_view name);

  // The rules one connection must follow, checked in order; the first broken
  // one is returned. Validate of the document calls it for every connection.
  norvik::Status Validate(std::string_view name) const;

  static constexpr std::string_view kWrongTypeFormat =
      "comparing pointer of configs.NetworkManagerFormat to non-configs.NetworkManagerFormat : %T";
  // ipv4, connection, wireless, wireless security, 802.1X, gsm.
  comparison::Equality IsEqualTo(const comparison::Value& other) const;

  static constexpr std::string_view kFmtPackage = "configs";
  static constexpr std::string_view kFmtName = "NetworkManagerFormat";
  static constexpr auto kFields = std::tuple{
      platform::record::F("IPv4", "ipv4", &NetworkManagerFormat::IPv4,
                          platform::record::Omit::Absent),
      platform::record::F("Connection", "connection", &NetworkManagerFormat::Connection),
      platform::record::F("Wireless", "802-11-wireless", &NetworkManagerFormat::Wireless,
                          platform::record::Omit::Absent),
      platform::record::F("WirelessSecurity", "802-11-wireless-security",
                          &NetworkManagerFormat::WirelessSecurity, platform::record::Omit::Absent),
      platform::record::F("EAP", "802-1x", &NetworkManagerFormat::EAP,
                          platform::record::Omit::Absent),
      platform::record::F("GSM", "gsm", &NetworkManagerFormat::GSM,
                          platform::record::Omit::Absent)};
  bool operator==(const NetworkManagerFormat&) const = default;
};

// Connection name to profile.
using NetworkConnections = std::map<std::string, NetworkManagerFormat>;

// ---- the document ----------------------------------------------------------------

class NetworkConfiguration : public RecordSettings<NetworkConfiguration> {
 public:
  // Validate keeps the region it checked in upper case, and validation is a
  // read-only operation of every document; the region is the one member it
  // may normalise.
  mutable std::string Region;
  NetworkConnections NamedConnections;

  Type ConfigType() const override { return kNetwork; }

  // Reads the document in its JSON form; when that fails, reads the text as
  // a bare table of connections (the older form, without "region" and
  // "connections"). When neither form reads, the failure of the current form
  // is returned and the document is left as it was. Either way the document
  // read replaces the one there.
  norvik::Status DecodeJson(std::string_view json) override;
  // A copy with the pre-shared keys and passwords (and every other value under
  // a sensitive key) replaced by redaction markers. Fails when the redacted
  // form no longer reads as a document, which happens when a connection is
  // itself named like a secret ("psk", "token", ...).
  Result<std::unique_ptr<Settings>> Redacted() const override;
  // The region, then every connection; the first broken rule is returned.
  // Defaults are not applied here (see AddDefaults).
  norvik::Status Validate() const override;

  // WithDefaults on every connection, with its name.
  void AddDefaults();

  static constexpr std::string_view kWrongTypeFormat =
      "comparing pointer of configs.NetworkConnections to non-configs.NetworkConnections: %+v";
  // Region, number of connections, then each connection of this document by
  // name.
  comparison::Equality IsEqualTo(const comparison::Value& other) const override;

  static constexpr std::string_view kFmtPackage = "configs";
  static constexpr std::string_view kFmtName = "NetworkConfiguration";
  static constexpr auto kFields =
      std::tuple{platform::record::F("Region", "region", &NetworkConfiguration::Region,
                                     platform::record::Omit::Empty),
                 platform::record::F("NamedConnections", "connections",
                                     &NetworkConfiguration::NamedConnections)};

  bool operator==(const NetworkConfiguration& other) const {
    return Region == other.Region && NamedConnections == other.NamedConnections;
  }
};

// An empty network document: no region, no connections.
std::unique_ptr<Settings> MakeNetworkConfiguration();

// Adds the network document to a factory under "NETWORK".
void RegisterNetworkConfiguration(SettingsFactory& factory);

}  // namespace norvik::shared::configs
