// The wire gateway record and its sub-records: what the service sends for a
// gateway and what `gateway info`, `gateway list` and the tag commands
// decode.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "marshal/configuration_state.h"
#include "marshal/tags.h"
#include "platform/record.h"
#include "platform/time.h"
#include "shared/configs/config_types.h"
#include "shared/health/health_status.h"
#include "shared/model/gateway_model.h"

namespace norvik::marshal {

namespace rec = platform::record;

// An update waiting on the gateway for one app.
struct GatewayAppRefresh {
  std::string Version;
  std::string Revision;
  std::int64_t DownloadSize = 0;  // bytes

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "GatewayAppRefresh";
  // None of the three fields carries an Omit option, unlike the AppHealth table below, where all
  // four do.
  static constexpr auto kFields =
      std::tuple{rec::F("Version", "version", &GatewayAppRefresh::Version),
                 rec::F("Revision", "revision", &GatewayAppRefresh::Revision),
                 rec::F("DownloadSize", "downloadSize", &GatewayAppRefresh::DownloadSize)};
  // Defaulted, so it compares every member; a field added here also joins the test made by
  // GatewayAppStatus::Refreshable.
  bool operator==(const GatewayAppRefresh&) const = default;
};

// What an app reports about its own health.
struct AppHealth {
  // Kept as text and not parsed into a time here.
  std::string Timestamp;
  std::string Status;
  std::string Message;
  std::string Code;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "AppHealth";
  static constexpr auto kFields =
      std::tuple{rec::F("Timestamp", "timestamp", &AppHealth::Timestamp, rec::Omit::Empty),
                 rec::F("Status", "status", &AppHealth::Status, rec::Omit::Empty),
                 rec::F("Message", "message", &AppHealth::Message, rec::Omit::Empty),
                 rec::F("Code", "code", &AppHealth::Code, rec::Omit::Empty)};
  bool operator==(const AppHealth&) const = default;
};

// One app deployed on a gateway.
struct GatewayAppStatus {
  std::string Name;
  std::string Revision;
  // This is the only GatewayAppStatus member marked Omit::Empty in the table below.
  std::string InstallState;
  std::string Version;
  std::string Channel;  // a release channel's name
  // Held by value rather than as an optional, so "no update waiting" is represented only by a
  // default-built record.
  GatewayAppRefresh Refresh;
  std::string Status;
  // Held by value like Refresh, with no separate absent state.
  AppHealth Health;

  // An update is waiting: any of the refresh's version, revision or size set.
  bool Refreshable() const { return Refresh != GatewayAppRefresh{}; }

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "GatewayAppStatus";
  static constexpr auto kFields = std::tuple{
      rec::F("Name", "name", &GatewayAppStatus::Name),
      rec::F("Revision", "revision", &GatewayAppStatus::Revision),
      rec::F("InstallState", "installState", &GatewayAppStatus::InstallState, rec::Omit::Empty),
      rec::F("Version", "version", &GatewayAppStatus::Version),
      rec::F("Channel", "channel", &GatewayAppStatus::Channel),
      rec::F("Refresh", "refresh", &GatewayAppStatus::Refresh),
      rec::F("Status", "status", &GatewayAppStatus::Status),
      rec::F("Health", "health", &GatewayAppStatus::Health)};
  bool operator==(const GatewayAppStatus&) const = default;
};

// The cellular modem behind an interface.
struct GatewayCellMetadata {
  std::string IMEI;
  std::string SIM;
  std::string PhoneNumber;
  std::string APN;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "GatewayCellMetadata";
  // All four keys use Omit::Empty, as in AppHealth.
  static constexpr auto kFields = std::tuple{
      rec::F("IMEI", "imei", &GatewayCellMetadata::IMEI, rec::Omit::Empty),
      rec::F("SIM", "sim", &GatewayCellMetadata::SIM, rec::Omit::Empty),
      rec::F("PhoneNumber", "phoneNumber", &GatewayCellMetadata::PhoneNumber, rec::Omit::Empty),
      rec::F("APN", "apn", &GatewayCellMetadata::APN, rec::Omit::Empty)};
  bool operator==(const GatewayCellMetadata&) const = default;
};

// The kind of an interface by its name: "cellular", "wi-fi", "ethernet" or
// "custom".
std::string InterfaceKind(std::string_view name);

struct GatewayNetworkInterface {
  std::string Name;
  // Taken as sent. InterfaceKind derives a kind from Name alone and never reads this field.
  std::string InterfaceType;
  std::vector<std::string> IPs;
  std::string MAC;
  int MTU = 0;
  // Optional and paired with Omit::Absent, so a missing cell record stays distinct from one whose
  // four texts are all empty.
  std::optional<GatewayCellMetadata> Cell;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "GatewayNetworkInterface";
  static constexpr auto kFields =
      std::tuple{rec::F("Name", "name", &GatewayNetworkInterface::Name),
                 rec::F("InterfaceType", "interfaceType", &GatewayNetworkInterface::InterfaceType),
                 rec::F("IPs", "ips", &GatewayNetworkInterface::IPs),
                 rec::F("MAC", "mac", &GatewayNetworkInterface::MAC),
                 rec::F("MTU", "mtu", &GatewayNetworkInterface::MTU),
                 rec::F("Cell", "cell", &GatewayNetworkInterface::Cell, rec::Omit::Absent)};
  bool operator==(const GatewayNetworkInterface&) const = default;
};

struct GatewayNetworkConnection {
  std::string Name;
  std::string IP;
  // Active and Primary are independent flags; nothing here ties Primary to Active or limits how
  // many connections set either one.
  bool Active = false;
  bool Primary = false;
  std::string Interface;
  std::string SSID;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "GatewayNetworkConnection";
  static constexpr auto kFields =
      std::tuple{rec::F("Name", "name", &GatewayNetworkConnection::Name),
                 rec::F("IP", "ip", &GatewayNetworkConnection::IP),
                 rec::F("Active", "active", &GatewayNetworkConnection::Active),
                 rec::F("Primary", "primary", &GatewayNetworkConnection::Primary),
                 rec::F("Interface", "interface", &GatewayNetworkConnection::Interface),
                 rec::F("SSID", "ssid", &GatewayNetworkConnection::SSID)};
  bool operator==(const GatewayNetworkConnection&) const = default;
};

// Health of the gateway's data-pipeline app; the entries' shapes belong to
// that app.
struct GatewayPipelineHealth {
  std::string Health;
  // Entries stay raw nlohmann::json values under string keys, and the optional separates an absent
  // map from an empty one.
  std::optional<std::map<std::string, nlohmann::json>> Pipelines;
  // Has the same shape and the same absent-versus-empty rule as Pipelines.
  std::optional<std::map<std::string, nlohmann::json>> CloudConnectors;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "GatewayPipelineHealth";
  static constexpr auto kFields = std::tuple{
      rec::F("Health", "health", &GatewayPipelineHealth::Health),
      rec::F("Pipelines", "pipelines", &GatewayPipelineHealth::Pipelines, rec::Omit::Absent),
      rec::F("CloudConnectors", "cloudConnectors", &GatewayPipelineHealth::CloudConnectors,
             rec::Omit::Absent)};
  bool operator==(const GatewayPipelineHealth&) const = default;
};

struct CPUMetrics {
  // A double with no range enforced by this type.
  double Percent = 0;
  // Load averages as decimal text.
  std::string Load1Min;
  std::string Load15Min;
  std::string Load1Hr;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "CPUMetrics";
  static constexpr auto kFields =
      std::tuple{rec::F("Percent", "percent", &CPUMetrics::Percent),
                 rec::F("Load1Min", "load1min", &CPUMetrics::Load1Min),
                 rec::F("Load15Min", "load15min", &CPUMetrics::Load15Min),
                 rec::F("Load1Hr", "load1hr", &CPUMetrics::Load1Hr)};
  bool operator==(const CPUMetrics&) const = default;
};

struct DiskMetrics {
  // Both counts are signed 64-bit. PercentUsed adds them as doubles, so their sum cannot overflow
  // an integer.
  std::int64_t Available = 0;
  std::int64_t Used = 0;

  // used ÷ (available + used) × 100; −1 when both are 0.
  double PercentUsed() const;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "DiskMetrics";
  static constexpr auto kFields =
      std::tuple{rec::F("Available", "available", &DiskMetrics::Available),
                 rec::F("Used", "used", &DiskMetrics::Used)};
  bool operator==(const DiskMetrics&) const = default;
};

struct MemoryMetrics {
  // Only Total and Available feed PercentUsed; Free, Cached and Buffers are carried but not read
  // by it.
  std::int64_t Total = 0;
  std::int64_t Free = 0;
  std::int64_t Cached = 0;
  std::int64_t Buffers = 0;
  std::int64_t Available = 0;

  // (total − available) × 100 ÷ total; −1 when total is 0.
  double PercentUsed() const;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "MemoryMetrics";
  static constexpr auto kFields = std::tuple{
      rec::F("Total", "total", &MemoryMetrics::Total), rec::F("Free", "free", &MemoryMetrics::Free),
      rec::F("Cached", "cached", &MemoryMetrics::Cached),
      rec::F("Buffers", "buffers", &MemoryMetrics::Buffers),
      rec::F("Available", "available", &MemoryMetrics::Available)};
  bool operator==(const MemoryMetrics&) const = default;
};

struct NetworkMetrics {
  std::string Interface;
  // Signed 64-bit counters kept exactly as sent; nothing here derives rates from them.
  std::int64_t Sent = 0;
  std::int64_t Received = 0;
  std::vector<std::string> IPs;
  int RSSI = 0;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "NetworkMetrics";
  static constexpr auto kFields = std::tuple{
      rec::F("Interface", "interface", &NetworkMetrics::Interface),
      rec::F("Sent", "sent", &NetworkMetrics::Sent),
      rec::F("Received", "received", &NetworkMetrics::Received),
      rec::F("IPs", "ips", &NetworkMetrics::IPs), rec::F("RSSI", "rssi", &NetworkMetrics::RSSI)};
  bool operator==(const NetworkMetrics&) const = default;
};

// One metrics sample of a gateway. Times are RFC 3339 text.
struct GatewayMetrics {
  std::string Timestamp;
  std::string Serial;
  CPUMetrics CPU;
  DiskMetrics Disk;
  MemoryMetrics Memory;
  // Read from and written to the key "interfaces", not "network".
  std::vector<NetworkMetrics> Network;
  std::string UpSince;
  int Frequency = 0;  // seconds between samples
  std::string Received;
  std::string StartedAt;
  std::string EndedAt;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "GatewayMetrics";
  // Frequency maps to the key "freq". No field here carries an Omit option, unlike the optional
  // members of Gateway.
  static constexpr auto kFields =
      std::tuple{rec::F("Timestamp", "timestamp", &GatewayMetrics::Timestamp),
                 rec::F("Serial", "serial", &GatewayMetrics::Serial),
                 rec::F("CPU", "cpu", &GatewayMetrics::CPU),
                 rec::F("Disk", "disk", &GatewayMetrics::Disk),
                 rec::F("Memory", "memory", &GatewayMetrics::Memory),
                 rec::F("Network", "interfaces", &GatewayMetrics::Network),
                 rec::F("UpSince", "upSince", &GatewayMetrics::UpSince),
                 rec::F("Frequency", "freq", &GatewayMetrics::Frequency),
                 rec::F("Received", "received", &GatewayMetrics::Received),
                 rec::F("StartedAt", "startedAt", &GatewayMetrics::StartedAt),
                 rec::F("EndedAt", "endedAt", &GatewayMetrics::EndedAt)};
  bool operator==(const GatewayMetrics&) const = default;
};

struct GatewayMetricsList {
  std::vector<GatewayMetrics> Metrics;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "GatewayMetricsList";
  // The list lives under the key "metrics".
  static constexpr auto kFields =
      std::tuple{rec::F("Metrics", "metrics", &GatewayMetricsList::Metrics)};
  bool operator==(const GatewayMetricsList&) const = default;
};

// A gateway as the service describes it.
struct Gateway {
  // The only value GatewaysList::Sort uses to order gateways.
  std::string Serial;
  // Read from and written to the key "alive".
  bool LikelyUp = false;
  // A plain bool beside the richer HealthStatus below; nothing here derives one from the other.
  bool Health = false;
  // Optional, so a missing value stays distinct from false; paired with Omit::Absent.
  std::optional<bool> InterfaceHealth;
  std::vector<Tag> Tags;
  std::vector<GatewayAppStatus> AppStatuses;
  std::optional<GatewayPipelineHealth> PipelineHealth;
  std::string StoreID;
  // Read from and written to the key "storeAccess".
  bool Pivoted = false;
  // An optional full metrics sample with Omit::Absent, so a gateway that has none differs from one
  // holding an all-zero sample.
  std::optional<GatewayMetrics> LastMetrics;
  // A non-empty list means the gateway is managed.
  std::vector<std::string> Users;
  // Mapped to the key "organization", while OrganizationName uses "orgName".
  std::string OrganizationID;
  std::string OrganizationName;
  std::string Location;
  std::vector<GatewayNetworkConnection> Connections;
  std::vector<GatewayNetworkInterface> Interfaces;
  std::map<std::string, std::string> Metadata;
  std::string LastCheckedIn;  // RFC 3339
  // The channel tracked in early-access mode; empty when the mode is off.
  std::string EAPModeChannel;
  // Each entry goes through the ConfigurationState codec. An entry with a missing or unknown
  // "type" therefore fails its decode, and documents come from the process-wide settings factory.
  std::optional<std::vector<ConfigurationState>> CurrentConfigurations;
  // Optional, so an absent flag stays distinct from false.
  std::optional<bool> SupportsStatefulConfigs;
  // A plain vector, unlike CurrentConfigurations, so it has no absent state of its own; marked
  // Omit::Empty.
  std::vector<shared::configs::Type> StatefulConfigTypes;
  // Mapped to the key "site".
  std::string SiteName;
  // Present when the service sent the list, even empty.
  std::optional<std::vector<Tag>> SiteTags;
  // Uses the key "type" with Omit::Empty; it is a model, not a configuration type.
  shared::model::GWModel Type;
  shared::model::DockerImageManifest Manifest;
  std::string Cloud;
  shared::health::Status HealthStatus;
  // A parsed time, unlike the text timestamps in this record such as LastCheckedIn.
  platform::Time HealthChangedAt;
  int IssueCount = 0;
  std::string Alias;

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "Gateway";
  // Several keys differ from their member names: AppStatuses is "appsStatus",
  // CurrentConfigurations is "configurations", and SupportsStatefulConfigs is
  // "supportsStatefulConfig". SiteTags is the only optional member here marked Omit::Empty rather
  // than Omit::Absent.
  static constexpr auto kFields = std::tuple{
      rec::F("Serial", "serial", &Gateway::Serial),
      rec::F("LikelyUp", "alive", &Gateway::LikelyUp),
      rec::F("Health", "health", &Gateway::Health),
      rec::F("InterfaceHealth", "interfaceHealth", &Gateway::InterfaceHealth, rec::Omit::Absent),
      rec::F("Tags", "tags", &Gateway::Tags),
      rec::F("AppStatuses", "appsStatus", &Gateway::AppStatuses),
      rec::F("PipelineHealth", "pipelineHealth", &Gateway::PipelineHealth, rec::Omit::Absent),
      rec::F("StoreID", "storeId", &Gateway::StoreID, rec::Omit::Empty),
      rec::F("Pivoted", "storeAccess", &Gateway::Pivoted),
      rec::F("LastMetrics", "lastMetrics", &Gateway::LastMetrics, rec::Omit::Absent),
      rec::F("Users", "users", &Gateway::Users),
      rec::F("OrganizationID", "organization", &Gateway::OrganizationID),
      rec::F("OrganizationName", "orgName", &Gateway::OrganizationName, rec::Omit::Empty),
      rec::F("Location", "location", &Gateway::Location, rec::Omit::Empty),
      rec::F("Connections", "connections", &Gateway::Connections),
      rec::F("Interfaces", "interfaces", &Gateway::Interfaces),
      rec::F("Metadata", "metadata", &Gateway::Metadata, rec::Omit::Empty),
      rec::F("LastCheckedIn", "lastCheckedIn", &Gateway::LastCheckedIn, rec::Omit::Empty),
      rec::F("EAPModeChannel", "eapModeChannel", &Gateway::EAPModeChannel, rec::Omit::Empty),
      rec::F("CurrentConfigurations", "configurations", &Gateway::CurrentConfigurations,
             rec::Omit::Absent),
      rec::F("SupportsStatefulConfigs", "supportsStatefulConfig", &Gateway::SupportsStatefulConfigs,
             rec::Omit::Absent),
      rec::F("StatefulConfigTypes", "statefulConfigTypes", &Gateway::StatefulConfigTypes,
             rec::Omit::Empty),
      rec::F("SiteName", "site", &Gateway::SiteName, rec::Omit::Empty),
      rec::F("SiteTags", "siteTags", &Gateway::SiteTags, rec::Omit::Empty),
      rec::F("Type", "type", &Gateway::Type, rec::Omit::Empty),
      rec::F("Manifest", "manifest", &Gateway::Manifest),
      rec::F("Cloud", "cloud", &Gateway::Cloud),
      rec::F("HealthStatus", "healthStatus", &Gateway::HealthStatus),
      rec::F("HealthChangedAt", "healthChangedAt", &Gateway::HealthChangedAt),
      rec::F("IssueCount", "issueCount", &Gateway::IssueCount),
      rec::F("Alias", "alias", &Gateway::Alias, rec::Omit::Empty)};
  // Defaulted, so it spans every member. For current configurations it uses ConfigurationState's
  // defaulted ==, which includes Version, not IsEqualTo.
  bool operator==(const Gateway&) const = default;
};

struct GatewaysList {
  // Sort reorders this vector in place.
  std::vector<Gateway> Gateways;

  // Orders the gateways by serial, alphabetically (util::Alphabetical).
  void Sort();

  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "GatewaysList";
  static constexpr auto kFields =
      std::tuple{rec::F("Gateways", "gateways", &GatewaysList::Gateways)};
  bool operator==(const GatewaysList&) const = default;
};

}  // namespace norvik::marshal
