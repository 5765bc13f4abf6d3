// The whole-gateway configuration file that `gateway configure` sends: apps'
// settings, network connections and time, in one record. The client never
// reads such a file (it is sent as it is); the record is its documented form,
// shown as the command's example, and what the simulator decodes.
//
// The parts that carry secrets (app settings, wireless security, 802.1X and
// cellular credentials) print in messages with those values redacted.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/format.h"
#include "platform/record.h"
#include "shared/secrets/redactor.h"

namespace norvik::marshal {

// The settings of one app: setting name to any JSON value.
struct AppConfig {
  // Keys are setting names in a std::map, so each name appears once and iteration follows key
  // order; each value may be any JSON type, objects and arrays included.
  std::map<std::string, nlohmann::json> Values;

  // Formatting hands the whole record to RedactingFmt, and FmtTypeName supplies the type name
  // shown for it; WirelessSecurityConfig, EAPConfig and CellularConfig repeat this same pair.
  platform::FmtValue ToFmtValue() const { return shared::secrets::RedactingFmt(*this); }
  static std::string FmtTypeName() { return "marshal.AppConfig"; }

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "AppConfig";
  // The values key carries no Omit flag, so it is written even when the map has no entries.
  static constexpr auto kFields =
      std::tuple{platform::record::F("Values", "values", &AppConfig::Values)};
  // Defaulted equality compares the maps entry by entry, using nlohmann::json's own comparison for
  // the values.
  bool operator==(const AppConfig&) const = default;
};

// A fixed address for IPv4Config; the three strings have no Omit flag, so an unset field still
// sends its key with an empty string.
struct StaticAddress {
  std::string Gateway;
  std::string IP;
  std::string SubnetMask;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "StaticAddress";
  static constexpr auto kFields =
      std::tuple{platform::record::F("Gateway", "gateway", &StaticAddress::Gateway),
                 platform::record::F("IP", "ip", &StaticAddress::IP),
                 platform::record::F("SubnetMask", "subnetMask", &StaticAddress::SubnetMask)};
  bool operator==(const StaticAddress&) const = default;
};

// Every field is optional and left out when absent, so a default-built IPv4Config writes none of
// these keys.
struct IPv4Config {
  // The type is named through marshal:: because the member has the same name; after this
  // declaration the bare name means the member, and C++ rejects a class where a name used as a
  // type changes meaning that way.
  std::optional<marshal::StaticAddress> StaticAddress;
  // Only nullopt omits the key; an engaged but empty list is still present and gets written.
  std::optional<std::vector<std::string>> DNS;
  std::optional<std::string> Method;
  std::optional<bool> MayFail;
  // Sixty-four bits wide, unlike the 32-bit AutoconnectPriority and the unsigned 32-bit wireless
  // Channel, so each of these numbers accepts a different range.
  std::optional<std::int64_t> RouteMetric;
  std::optional<bool> IgnoreAutoDNS;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "IPv4Config";
  static constexpr auto kFields = std::tuple{
      platform::record::F("StaticAddress", "staticAddress", &IPv4Config::StaticAddress,
                          platform::record::Omit::Absent),
      platform::record::F("DNS", "dns", &IPv4Config::DNS, platform::record::Omit::Absent),
      platform::record::F("Method", "method", &IPv4Config::Method, platform::record::Omit::Absent),
      platform::record::F("MayFail", "mayFail", &IPv4Config::MayFail,
                          platform::record::Omit::Absent),
      platform::record::F("RouteMetric", "routeMetric", &IPv4Config::RouteMetric,
                          platform::record::Omit::Absent),
      platform::record::F("IgnoreAutoDNS", "ignoreAutoDNS", &IPv4Config::IgnoreAutoDNS,
                          platform::record::Omit::Absent)};
  bool operator==(const IPv4Config&) const = default;
};

struct WirelessSecurityConfig {
  // The only place a wireless password is held; WirelessConfig reaches it through its Security
  // field.
  std::optional<std::string> Password;
  std::optional<std::string> KeyManagement;

  platform::FmtValue ToFmtValue() const { return shared::secrets::RedactingFmt(*this); }
  static std::string FmtTypeName() { return "marshal.WirelessSecurityConfig"; }

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "WirelessSecurityConfig";
  static constexpr auto kFields = std::tuple{
      platform::record::F("Password", "password", &WirelessSecurityConfig::Password,
                          platform::record::Omit::Absent),
      platform::record::F("KeyManagement", "keyManagement", &WirelessSecurityConfig::KeyManagement,
                          platform::record::Omit::Absent)};
  bool operator==(const WirelessSecurityConfig&) const = default;
};

struct WirelessConfig {
  // Only nullopt leaves the key out; a channel of 0 is engaged and is written.
  std::optional<std::uint32_t> Channel;
  std::optional<std::string> Band;
  std::optional<std::string> SSID;
  std::optional<WirelessSecurityConfig> Security;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "WirelessConfig";
  static constexpr auto kFields = std::tuple{
      platform::record::F("Channel", "channel", &WirelessConfig::Channel,
                          platform::record::Omit::Absent),
      platform::record::F("Band", "band", &WirelessConfig::Band, platform::record::Omit::Absent),
      platform::record::F("SSID", "ssid", &WirelessConfig::SSID, platform::record::Omit::Absent),
      platform::record::F("Security", "security", &WirelessConfig::Security,
                          platform::record::Omit::Absent)};
  bool operator==(const WirelessConfig&) const = default;
};

struct EAPConfig {
  // Holds a list of names rather than one string, so a present value is written as a JSON array.
  std::optional<std::vector<std::string>> Method;
  std::optional<std::string> Identity;
  std::optional<std::string> Phase2Auth;
  std::optional<std::string> Password;
  // Always written (null when absent).
  std::optional<std::string> Phase1FastProvisioning;

  platform::FmtValue ToFmtValue() const { return shared::secrets::RedactingFmt(*this); }
  static std::string FmtTypeName() { return "marshal.EAPConfig"; }

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "EAPConfig";
  // The phase2auth and phase1-fast-provisioning keys break the camelCase used by every other
  // record here, and they are written exactly as spelled, so renaming either changes the JSON
  // sent.
  static constexpr auto kFields = std::tuple{
      platform::record::F("Method", "method", &EAPConfig::Method, platform::record::Omit::Absent),
      platform::record::F("Identity", "identity", &EAPConfig::Identity,
                          platform::record::Omit::Absent),
      platform::record::F("Phase2Auth", "phase2auth", &EAPConfig::Phase2Auth,
                          platform::record::Omit::Absent),
      platform::record::F("Password", "password", &EAPConfig::Password,
                          platform::record::Omit::Absent),
      platform::record::F("Phase1FastProvisioning", "phase1-fast-provisioning",
                          &EAPConfig::Phase1FastProvisioning)};
  bool operator==(const EAPConfig&) const = default;
};

// All three credentials are optional and left out when absent.
struct CellularConfig {
  std::optional<std::string> Username;
  std::optional<std::string> Password;
  std::optional<std::string> APN;

  platform::FmtValue ToFmtValue() const { return shared::secrets::RedactingFmt(*this); }
  static std::string FmtTypeName() { return "marshal.CellularConfig"; }

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "CellularConfig";
  static constexpr auto kFields = std::tuple{
      platform::record::F("Username", "username", &CellularConfig::Username,
                          platform::record::Omit::Absent),
      platform::record::F("Password", "password", &CellularConfig::Password,
                          platform::record::Omit::Absent),
      platform::record::F("APN", "apn", &CellularConfig::APN, platform::record::Omit::Absent)};
  bool operator==(const CellularConfig&) const = default;
};

// One network connection; each part is left out when absent.
struct NetworkConnection {
  // Signed 32-bit, so negative priorities can be held.
  std::optional<std::int32_t> AutoconnectPriority;
  std::optional<IPv4Config> IPv4;
  std::optional<WirelessConfig> Wireless;
  std::optional<EAPConfig> EAP;
  std::optional<CellularConfig> Cellular;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "NetworkConnection";
  static constexpr auto kFields = std::tuple{
      platform::record::F("AutoconnectPriority", "autoconnectPriority",
                          &NetworkConnection::AutoconnectPriority, platform::record::Omit::Absent),
      platform::record::F("IPv4", "ipv4", &NetworkConnection::IPv4, platform::record::Omit::Absent),
      platform::record::F("Wireless", "wireless", &NetworkConnection::Wireless,
                          platform::record::Omit::Absent),
      platform::record::F("EAP", "eap", &NetworkConnection::EAP, platform::record::Omit::Absent),
      platform::record::F("Cellular", "cellular", &NetworkConnection::Cellular,
                          platform::record::Omit::Absent)};
  bool operator==(const NetworkConnection&) const = default;
};

// Connections are keyed by connection name in a std::map, so a name appears once and iteration
// follows key order.
struct NetworkConfig {
  // Region is left out when it is the empty string; Connections has no Omit flag and is written
  // even with no entries.
  std::string Region;
  std::map<std::string, NetworkConnection> Connections;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "NetworkConfig";
  static constexpr auto kFields =
      std::tuple{platform::record::F("Region", "region", &NetworkConfig::Region,
                                     platform::record::Omit::Empty),
                 platform::record::F("Connections", "connections", &NetworkConfig::Connections)};
  bool operator==(const NetworkConfig&) const = default;
};

// Both servers have no Omit flag and are written even when empty.
struct NTPConfig {
  std::string Server;
  std::string Backup;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "NTPConfig";
  static constexpr auto kFields =
      std::tuple{platform::record::F("Server", "server", &NTPConfig::Server),
                 platform::record::F("Backup", "backup", &NTPConfig::Backup)};
  bool operator==(const NTPConfig&) const = default;
};

// Holds NTPConfig by value rather than as an optional, so the ntp object is always written
// alongside zone.
struct TimeConfig {
  NTPConfig NTP;
  std::string Zone;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "TimeConfig";
  static constexpr auto kFields =
      std::tuple{platform::record::F("NTP", "ntp", &TimeConfig::NTP),
                 platform::record::F("Zone", "zone", &TimeConfig::Zone)};
  bool operator==(const TimeConfig&) const = default;
};

// The top-level record: apps keyed by app name, then network and time, none of the three optional
// or carrying an Omit flag, so each key is written.
struct GatewayConfig {
  std::map<std::string, AppConfig> Apps;
  NetworkConfig Network;
  TimeConfig Time;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "GatewayConfig";
  static constexpr auto kFields =
      std::tuple{platform::record::F("Apps", "apps", &GatewayConfig::Apps),
                 platform::record::F("Network", "network", &GatewayConfig::Network),
                 platform::record::F("Time", "time", &GatewayConfig::Time)};
  // Defaulted equality compares members in declaration order and recurses through each nested
  // record's own defaulted operator==, so two configs are equal only when every field, optional or
  // not, matches.
  bool operator==(const GatewayConfig&) const = default;
};

}  // namespace norvik::marshal
