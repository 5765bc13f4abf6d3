// Decoding and encoding a gateway listing through the record tables: 10,000
// gateways shaped like the service's gateway record, nested app statuses,
// interfaces, connections, metrics and pipeline health included.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/record.h"

namespace {

using namespace norvik::platform::record;

struct Tag {
  std::string Key;
  std::string Value;
  bool ForSite = false;
  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "Tag";
  static constexpr auto kFields =
      std::tuple{F("Key", "key", &Tag::Key), F("Value", "value", &Tag::Value),
                 F("ForSite", "forSite", &Tag::ForSite, Omit::Empty)};
};

struct AppRefresh {
  std::string Version;
  std::string Revision;
  std::int64_t DownloadSize = 0;
  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "GatewayAppRefresh";
  static constexpr auto kFields =
      std::tuple{F("Version", "version", &AppRefresh::Version),
                 F("Revision", "revision", &AppRefresh::Revision),
                 F("DownloadSize", "downloadSize", &AppRefresh::DownloadSize)};
};

struct AppHealth {
  std::string Timestamp;
  std::string Status;
  std::string Message;
  std::string Code;
  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "AppHealth";
  static constexpr auto kFields =
      std::tuple{F("Timestamp", "timestamp", &AppHealth::Timestamp, Omit::Empty),
                 F("Status", "status", &AppHealth::Status, Omit::Empty),
                 F("Message", "message", &AppHealth::Message, Omit::Empty),
                 F("Code", "code", &AppHealth::Code, Omit::Empty)};
};

struct AppStatus {
  std::string Name;
  std::string Revision;
  std::string InstallState;
  std::string Version;
  std::string Channel;
  AppRefresh Refresh;
  std::string Status;
  AppHealth Health;
  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "GatewayAppStatus";
  static constexpr auto kFields =
      std::tuple{F("Name", "name", &AppStatus::Name),
                 F("Revision", "revision", &AppStatus::Revision),
                 F("InstallState", "installState", &AppStatus::InstallState, Omit::Empty),
                 F("Version", "version", &AppStatus::Version),
                 F("Channel", "channel", &AppStatus::Channel),
                 F("Refresh", "refresh", &AppStatus::Refresh),
                 F("Status", "status", &AppStatus::Status),
                 F("Health", "health", &AppStatus::Health)};
};

struct CellMetadata {
  std::string IMEI;
  std::string SIM;
  std::string PhoneNumber;
  std::string APN;
  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "GatewayCellMetadata";
  static constexpr auto kFields =
      std::tuple{F("IMEI", "imei", &CellMetadata::IMEI, Omit::Empty),
                 F("SIM", "sim", &CellMetadata::SIM, Omit::Empty),
                 F("PhoneNumber", "phoneNumber", &CellMetadata::PhoneNumber, Omit::Empty),
                 F("APN", "apn", &CellMetadata::APN, Omit::Empty)};
};

struct NetworkInterface {
  std::string Name;
  std::string InterfaceType;
  std::vector<std::string> IPs;
  std::string MAC;
  int MTU = 0;
  std::optional<CellMetadata> Cell;
  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "GatewayNetworkInterface";
  static constexpr auto kFields =
      std::tuple{F("Name", "name", &NetworkInterface::Name),
                 F("InterfaceType", "interfaceType", &NetworkInterface::InterfaceType),
                 F("IPs", "ips", &NetworkInterface::IPs),
                 F("MAC", "mac", &NetworkInterface::MAC),
                 F("MTU", "mtu", &NetworkInterface::MTU),
                 F("Cell", "cell", &NetworkInterface::Cell, Omit::Absent)};
};

struct NetworkConnection {
  std::string Name;
  std::string IP;
  bool Active = false;
  bool Primary = false;
  std::string Interface;
  std::string SSID;
  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "GatewayNetworkConnection";
  static constexpr auto kFields =
      std::tuple{F("Name", "name", &NetworkConnection::Name),
                 F("IP", "ip", &NetworkConnection::IP),
                 F("Active", "active", &NetworkConnection::Active),
                 F("Primary", "primary", &NetworkConnection::Primary),
                 F("Interface", "interface", &NetworkConnection::Interface),
                 F("SSID", "ssid", &NetworkConnection::SSID)};
};

struct PipelineHealth {
  std::string Health;
  std::optional<std::map<std::string, nlohmann::json>> Pipelines;
  std::optional<std::map<std::string, nlohmann::json>> CloudConnectors;
  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "GatewayPipelineHealth";
  static constexpr auto kFields = std::tuple{
      F("Health", "health", &PipelineHealth::Health),
      F("Pipelines", "pipelines", &PipelineHealth::Pipelines, Omit::Absent),
      F("CloudConnectors", "cloudConnectors", &PipelineHealth::CloudConnectors, Omit::Absent)};
};

struct CPUMetrics {
  double Percent = 0;
  std::string Load1Min;
  std::string Load15Min;
  std::string Load1Hr;
  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "CPUMetrics";
  static constexpr auto kFields = std::tuple{F("Percent", "percent", &CPUMetrics::Percent),
                                             F("Load1Min", "load1min", &CPUMetrics::Load1Min),
                                             F("Load15Min", "load15min", &CPUMetrics::Load15Min),
                                             F("Load1Hr", "load1hr", &CPUMetrics::Load1Hr)};
};

struct DiskMetrics {
  std::int64_t Available = 0;
  std::int64_t Used = 0;
  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "DiskMetrics";
  static constexpr auto kFields = std::tuple{F("Available", "available", &DiskMetrics::Available),
                                             F("Used", "used", &DiskMetrics::Used)};
};

struct MemoryMetrics {
  std::int64_t Total = 0;
  std::int64_t Free = 0;
  std::int64_t Cached = 0;
  std::int64_t Buffers = 0;
  std::int64_t Available = 0;
  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "MemoryMetrics";
  static constexpr auto kFields = std::tuple{
      F("Total", "total", &MemoryMetrics::Total), F("Free", "free", &MemoryMetrics::Free),
      F("Cached", "cached", &MemoryMetrics::Cached),
      F("Buffers", "buffers", &MemoryMetrics::Buffers),
      F("Available", "available", &MemoryMetrics::Available)};
};

struct NetworkMetrics {
  std::string Interface;
  std::int64_t Sent = 0;
  std::int64_t Received = 0;
  std::vector<std::string> IPs;
  int RSSI = 0;
  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "NetworkMetrics";
  static constexpr auto kFields =
      std::tuple{F("Interface", "interface", &NetworkMetrics::Interface),
                 F("Sent", "sent", &NetworkMetrics::Sent),
                 F("Received", "received", &NetworkMetrics::Received),
                 F("IPs", "ips", &NetworkMetrics::IPs), F("RSSI", "rssi", &NetworkMetrics::RSSI)};
};

struct GatewayMetrics {
  std::string Timestamp;
  std::string Serial;
  CPUMetrics CPU;
  DiskMetrics Disk;
  MemoryMetrics Memory;
  std::vector<NetworkMetrics> Network;
  std::string UpSince;
  int Frequency = 0;
  std::string Received;
  std::string StartedAt;
  std::string EndedAt;
  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "GatewayMetrics";
  static constexpr auto kFields =
      std::tuple{F("Timestamp", "timestamp", &GatewayMetrics::Timestamp),
                 F("Serial", "serial", &GatewayMetrics::Serial),
                 F("CPU", "cpu", &GatewayMetrics::CPU),
                 F("Disk", "disk", &GatewayMetrics::Disk),
                 F("Memory", "memory", &GatewayMetrics::Memory),
                 F("Network", "interfaces", &GatewayMetrics::Network),
                 F("UpSince", "upSince", &GatewayMetrics::UpSince),
                 F("Frequency", "freq", &GatewayMetrics::Frequency),
                 F("Received", "received", &GatewayMetrics::Received),
                 F("StartedAt", "startedAt", &GatewayMetrics::StartedAt),
                 F("EndedAt", "endedAt", &GatewayMetrics::EndedAt)};
};

struct ConfigurationState {
  std::string Type;
  std::string State;
  nlohmann::json Settings;
  std::string Updated;
  std::int64_t Version = 0;
  static constexpr std::string_view kFmtPackage = "model";
  static constexpr std::string_view kFmtName = "ConfigurationState";
  static constexpr auto kFields = std::tuple{
      F("Type", "type", &ConfigurationState::Type), F("State", "state", &ConfigurationState::State),
      F("Settings", "settings", &ConfigurationState::Settings, Omit::Empty),
      F("Updated", "updated", &ConfigurationState::Updated, Omit::Empty),
      F("Version", "version", &ConfigurationState::Version)};
};

struct DockerImageManifest {
  std::string Architecture;
  std::string Timestamp;
  std::string BuildCommit;
  std::string AgentCommit;
  std::string ContainerVersion;
  static constexpr std::string_view kFmtPackage = "model";
  static constexpr std::string_view kFmtName = "DockerImageManifest";
  static constexpr auto kFields =
      std::tuple{F("Architecture", "arch", &DockerImageManifest::Architecture, Omit::Empty),
                 F("Timestamp", "timestamp", &DockerImageManifest::Timestamp),
                 F("BuildCommit", "build-commit", &DockerImageManifest::BuildCommit, Omit::Empty),
                 F("AgentCommit", "agent-commit", &DockerImageManifest::AgentCommit, Omit::Empty),
                 F("ContainerVersion", "container-version", &DockerImageManifest::ContainerVersion,
                   Omit::Empty)};
};

struct Gateway {
  std::string Serial;
  bool LikelyUp = false;
  bool Health = false;
  std::optional<bool> InterfaceHealth;
  std::vector<Tag> Tags;
  std::vector<AppStatus> AppStatuses;
  std::optional<PipelineHealth> Pipeline;
  std::string StoreID;
  bool Pivoted = false;
  std::optional<GatewayMetrics> LastMetrics;
  std::vector<std::string> Users;
  std::string OrganizationID;
  std::string OrganizationName;
  std::string Location;
  std::vector<NetworkConnection> Connections;
  std::vector<NetworkInterface> Interfaces;
  std::map<std::string, std::string> Metadata;
  std::string LastCheckedIn;
  std::string EAPModeChannel;
  std::optional<std::vector<ConfigurationState>> CurrentConfigurations;
  std::optional<bool> SupportsStatefulConfigs;
  std::vector<std::string> StatefulConfigTypes;
  std::string SiteName;
  std::vector<Tag> SiteTags;
  std::string Type;
  DockerImageManifest Manifest;
  std::string Cloud;
  std::string HealthStatus;
  std::string HealthChangedAt;
  int IssueCount = 0;
  std::string Alias;
  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "Gateway";
  static constexpr auto kFields = std::tuple{
      F("Serial", "serial", &Gateway::Serial),
      F("LikelyUp", "alive", &Gateway::LikelyUp),
      F("Health", "health", &Gateway::Health),
      F("InterfaceHealth", "interfaceHealth", &Gateway::InterfaceHealth, Omit::Absent),
      F("Tags", "tags", &Gateway::Tags),
      F("AppStatuses", "appsStatus", &Gateway::AppStatuses),
      F("PipelineHealth", "pipelineHealth", &Gateway::Pipeline, Omit::Absent),
      F("StoreID", "storeId", &Gateway::StoreID, Omit::Empty),
      F("Pivoted", "storeAccess", &Gateway::Pivoted),
      F("LastMetrics", "lastMetrics", &Gateway::LastMetrics, Omit::Absent),
      F("Users", "users", &Gateway::Users),
      F("OrganizationID", "organization", &Gateway::OrganizationID),
      F("OrganizationName", "orgName", &Gateway::OrganizationName, Omit::Empty),
      F("Location", "location", &Gateway::Location, Omit::Empty),
      F("Connections", "connections", &Gateway::Connections),
      F("Interfaces", "interfaces", &Gateway::Interfaces),
      F("Metadata", "metadata", &Gateway::Metadata, Omit::Empty),
      F("LastCheckedIn", "lastCheckedIn", &Gateway::LastCheckedIn, Omit::Empty),
      F("EAPModeChannel", "eapModeChannel", &Gateway::EAPModeChannel, Omit::Empty),
      F("CurrentConfigurations", "configurations", &Gateway::CurrentConfigurations, Omit::Absent),
      F("SupportsStatefulConfigs", "supportsStatefulConfig", &Gateway::SupportsStatefulConfigs,
        Omit::Absent),
      F("StatefulConfigTypes", "statefulConfigTypes", &Gateway::StatefulConfigTypes, Omit::Empty),
      F("SiteName", "site", &Gateway::SiteName, Omit::Empty),
      F("SiteTags", "siteTags", &Gateway::SiteTags, Omit::Empty),
      F("Type", "type", &Gateway::Type, Omit::Empty),
      F("Manifest", "manifest", &Gateway::Manifest),
      F("Cloud", "cloud", &Gateway::Cloud),
      F("HealthStatus", "healthStatus", &Gateway::HealthStatus),
      F("HealthChangedAt", "healthChangedAt", &Gateway::HealthChangedAt),
      F("IssueCount", "issueCount", &Gateway::IssueCount),
      F("Alias", "alias", &Gateway::Alias, Omit::Empty)};
};

struct GatewaysList {
  std::vector<Gateway> Gateways;
  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "GatewaysList";
  static constexpr auto kFields = std::tuple{F("Gateways", "gateways", &GatewaysList::Gateways)};
};

Gateway MakeGateway(int i) {
  const std::string n = std::to_string(i);
  Gateway g;
  g.Serial = "GW" + std::string(8 - std::min<std::size_t>(8, n.size()), '0') + n;
  g.LikelyUp = i % 3 != 0;
  g.Health = i % 5 != 0;
  g.InterfaceHealth = true;
  g.Tags = {{"env", i % 2 ? "prod" : "staging", false},
            {"rack", "r" + std::to_string(i % 40), false}};
  for (int a = 0; a < 4; ++a) {
    AppStatus app;
    app.Name = "app-" + std::to_string(a);
    app.Revision = std::to_string(100 + a);
    app.Version = "1." + std::to_string(a) + ".0";
    app.Channel = "stable";
    app.Status = "enabled";
    if (a == 0) app.Refresh = {"1.1.0", "105", 12345678};
    app.Health = {"2024-03-01T10:00:00Z", "okay", "", ""};
    g.AppStatuses.push_back(std::move(app));
  }
  g.Pipeline = PipelineHealth{
      "OK", std::map<std::string, nlohmann::json>{{"ingest", {{"state", "running"}, {"lag", 3}}}},
      std::nullopt};
  g.StoreID = "store-" + std::to_string(i % 7);
  g.Pivoted = true;
  GatewayMetrics m;
  m.Timestamp = "2024-03-01T10:00:00Z";
  m.Serial = g.Serial;
  m.CPU = {12.5 + i % 50, "0.52", "0.48", "0.40"};
  m.Disk = {8000000000LL, 4000000000LL + i};
  m.Memory = {2000000000LL, 500000000LL, 300000000LL, 100000000LL, 900000000LL};
  m.Network = {{"eth0", 123456789LL + i, 987654321LL, {"10.0.0." + std::to_string(i % 250)}, 0},
               {"wwan0", 555, 666, {}, -71}};
  m.UpSince = "2024-02-28T08:00:00Z";
  m.Frequency = 300;
  m.Received = "2024-03-01T10:00:05Z";
  g.LastMetrics = std::move(m);
  g.Users = {"ops@example.com"};
  g.OrganizationID = "org-" + std::to_string(i % 13);
  g.OrganizationName = "Organization " + std::to_string(i % 13);
  g.Location = "Hall " + std::to_string(i % 9) + " <north>";
  g.Connections = {{"Wired 1", "10.0.0.5", true, true, "eth0", ""},
                   {"Cell", "100.64.0.9", true, false, "wwan0", ""}};
  g.Interfaces = {
      {"eth0", "ethernet", {"10.0.0.5", "fe80::1"}, "00:11:22:33:44:55", 1500, {}},
      {"wwan0",
       "cellular",
       {"100.64.0.9"},
       "",
       1430,
       CellMetadata{"356938035643809", "8944500000000000000", "+15550100", "internet"}}};
  g.Metadata = {{"owner", "team-" + std::to_string(i % 4)}, {"note", "line\nbreak"}};
  g.LastCheckedIn = "2024-03-01T09:59:00Z";
  g.CurrentConfigurations = std::vector<ConfigurationState>{
      {"TIME",
       "APPLIED",
       {{"timezone", "Europe/Oslo"}, {"ntp", {{"server", "pool.ntp.org"}}}},
       "2024-02-01T00:00:00Z",
       3}};
  g.SupportsStatefulConfigs = true;
  g.StatefulConfigTypes = {"TIME", "NETWORK"};
  g.SiteName = "site-" + std::to_string(i % 100);
  g.Type = "docker-v1";
  g.Manifest = {"arm64", "2024-01-01T00:00:00Z", "abc123", "def456", "2.3.1"};
  g.Cloud = "AWS";
  g.HealthStatus = "OK";
  g.HealthChangedAt = "2024-02-29T12:00:00Z";
  g.IssueCount = i % 4;
  return g;
}

const std::string& ListingJson() {
  static const std::string text = [] {
    GatewaysList list;
    for (int i = 0; i < 10000; ++i) list.Gateways.push_back(MakeGateway(i));
    return *TryToJson(list);
  }();
  return text;
}

void BM_DecodeGatewayListing(benchmark::State& state) {
  std::string body = ListingJson();
  const PaddedJson input = Padded(body);
  for (auto _ : state) {
    auto list = FromJson<GatewaysList>(input);
    if (!list || list->Gateways.size() != 10000) state.SkipWithError("decoding failed");
    benchmark::DoNotOptimize(list);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(body.size()));
  state.counters["json_MB"] = static_cast<double>(body.size()) / 1e6;
}
BENCHMARK(BM_DecodeGatewayListing)->Unit(benchmark::kMillisecond);

// The same text given as a view that cannot be read past its end.
void BM_DecodeGatewayListingUnpadded(benchmark::State& state) {
  const std::string& body = ListingJson();
  for (auto _ : state) {
    auto list = FromJson<GatewaysList>(std::string_view(body));
    benchmark::DoNotOptimize(list);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(body.size()));
}
BENCHMARK(BM_DecodeGatewayListingUnpadded)->Unit(benchmark::kMillisecond);

void BM_EncodeGatewayListing(benchmark::State& state) {
  auto list = *FromJson<GatewaysList>(ListingJson());
  std::size_t size = 0;
  for (auto _ : state) {
    auto text = TryToJson(list);
    if (!text) state.SkipWithError("encoding failed");
    size = text->size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(size));
}
BENCHMARK(BM_EncodeGatewayListing)->Unit(benchmark::kMillisecond);

// The writer alone: appending to a buffer that already has room, without the
// page faults of a fresh 30 MB allocation.
void BM_EncodeGatewayListingReusedBuffer(benchmark::State& state) {
  auto list = *FromJson<GatewaysList>(ListingJson());
  std::string out;
  for (auto _ : state) {
    out.clear();
    if (!TryAppendJson(out, list)) state.SkipWithError("encoding failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(out.size()));
}
BENCHMARK(BM_EncodeGatewayListingReusedBuffer)->Unit(benchmark::kMillisecond);

// For comparison: a DOM of nlohmann/json over the same text.
void BM_NlohmannParseGatewayListing(benchmark::State& state) {
  const std::string& body = ListingJson();
  for (auto _ : state) {
    auto doc = nlohmann::json::parse(body);
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(body.size()));
}
BENCHMARK(BM_NlohmannParseGatewayListing)->Unit(benchmark::kMillisecond);

}  // namespace
