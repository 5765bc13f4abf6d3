/*
 * Builds the demo organization's gateways and moves them into the shared State's fleet while
 * holding its mutex. Five hand-built builders each fill a marshal::Gateway with fixed values.
 * SeedFleet derives a health record and, where there are last metrics, an eight-sample history
 * from each built gateway before handing them over. GenerateFleet instead derives every varying
 * field of a gateway from a Variety generator seeded by the gateway's index, so a given index
 * always yields the same gateway. Times are written as literal RFC 3339 texts, and At turns them
 * into platform::Time.
 */
#include "sim/demo_fleet.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "shared/configs/config_types.h"
#include "sim/demo.h"

namespace norvik::sim::demo {
namespace {

using marshal::Gateway;
using marshal::GatewayAppStatus;
using marshal::GatewayMetrics;
using marshal::GatewayNetworkConnection;
using marshal::GatewayNetworkInterface;
using marshal::Tag;

// Text that fails to parse becomes a default-constructed platform::Time instead of an error, so a
// mistyped literal quietly turns into that default.
platform::Time At(std::string_view rfc3339) {
  return platform::Time::ParseRFC3339(rfc3339).value_or(platform::Time());
}

// The RFC 3339 text (UTC) of `base` plus `seconds`.
std::string TextAt(std::string_view base, std::int64_t seconds) {
  // Goes through Unix seconds so the offset may be negative. For example, a base of
  // 2024-04-10T08:15:00Z with -10800 gives 2024-04-10T05:15:00Z.
  return platform::Time::Unix(At(base).Unix() + seconds).UTC().FormatRFC3339();
}

// Only Health.Status is set on the app's health; message, code and timestamp are left for callers
// to fill afterwards.
GatewayAppStatus App(std::string name, std::string revision, std::string version,
                     std::string channel, std::string status, std::string health) {
  GatewayAppStatus app;
  app.Name = std::move(name);
  app.Revision = std::move(revision);
  app.Version = std::move(version);
  app.Channel = std::move(channel);
  app.Status = std::move(status);
  app.Health.Status = std::move(health);
  return app;
}

GatewayNetworkInterface Interface(std::string name, std::vector<std::string> ips, std::string mac,
                                  int mtu) {
  GatewayNetworkInterface iface;
  // The kind is derived from the name before the name is moved out; in the other order it would be
  // derived from a moved-from string.
  iface.InterfaceType = marshal::InterfaceKind(name);
  iface.Name = std::move(name);
  iface.IPs = std::move(ips);
  iface.MAC = std::move(mac);
  iface.MTU = mtu;
  return iface;
}

GatewayMetrics Metrics(const std::string& serial, const std::string& timestamp, double cpu,
                       std::array<const char*, 3> load, std::int64_t diskAvailable,
                       std::int64_t diskUsed, std::int64_t memTotal, std::int64_t memAvailable,
                       const std::string& upSince) {
  GatewayMetrics m;
  m.Timestamp = timestamp;
  m.Serial = serial;
  m.CPU = {cpu, load[0], load[1], load[2]};
  m.Disk = {diskAvailable, diskUsed};
  // The middle three memory figures are fixed fractions of the total. A total of 4'000'000'000
  // gives 800'000'000, 400'000'000 and 80'000'000, and a total of zero, as the early-access
  // gateway passes, makes them all zero.
  m.Memory = {memTotal, memTotal / 5, memTotal / 10, memTotal / 50, memAvailable};
  m.UpSince = upSince;
  m.Frequency = 300;
  m.Received = timestamp;
  return m;
}

// Copies organization, site and serial from the gateway, so the gateway must be fully built first.
// PreviousStatus stays unset when `previous` is nullopt.
model::GatewayHealth Health(const Gateway& gw, std::string_view status, std::string_view created,
                            std::optional<std::string_view> previous, std::string_view changed) {
  model::GatewayHealth h;
  h.OrgID = gw.OrganizationID;
  h.SiteName = gw.SiteName;
  h.GatewaySerial = gw.Serial;
  h.Status = shared::health::Status(status);
  h.CreatedAt = At(created);
  if (previous) h.PreviousStatus = shared::health::Status(*previous);
  h.StatusChangedAt = At(changed);
  return h;
}

// Eight samples, three hours apart, the last at `last`; `vary` makes each
// sample's figures differ a little.
std::vector<GatewayMetrics> History(const GatewayMetrics& last) {
  std::vector<GatewayMetrics> out;
  // i runs from 7 down to 0, so the result is oldest first and the i = 0 sample keeps `last`'s
  // time, CPU and disk. With `last` at 08:15:00Z, the first sample is 21 hours earlier, at
  // 11:15:00Z the day before.
  for (int i = 7; i >= 0; --i) {
    GatewayMetrics m = last;
    m.Timestamp = TextAt(last.Timestamp, -3 * 3600 * i);
    m.Received = m.Timestamp;
    // Capped at 100 only. For 97.0: at i = 4 this gives 97 + 2.25 = 99.25, and at i = 5 it gives
    // 97 + 4.5 - 1.5 = 100.
    m.CPU.Percent = std::min(100.0, last.CPU.Percent + 2.25 * (i % 3) - 1.5 * (i % 2));
    // Used shrinks and available grows by the same 150'000'000 per step, so their sum stays
    // constant. For the faulty gateway at i = 7, used is 30'500'000'000 - 1'050'000'000 =
    // 29'450'000'000.
    m.Disk.Used = last.Disk.Used - std::int64_t{150'000'000} * i;
    m.Disk.Available = last.Disk.Available + std::int64_t{150'000'000} * i;
    m.Memory.Available = last.Memory.Available + std::int64_t{40'000'000} * (i % 4);
    out.push_back(std::move(m));
  }
  return out;
}

Gateway FullGateway(const std::string& org) {
  Gateway gw;
  gw.Serial = std::string(kFullGateway);
  gw.LikelyUp = true;
  gw.Health = true;
  gw.InterfaceHealth = true;
  gw.Tags = {Tag{"floor", "2", false}, Tag{"line", "packaging", false}};
  gw.AppStatuses = {
      App("halvora-agent", "212", "2.14.0", "stable", "enabled", "OK"),
      App("data-pipeline", "87", "1.9.3", "stable", "enabled", "OK"),
      App("modbus-bridge", "14", "0.4.1", "candidate", "enabled", "Warn"),
      App("log-shipper", "5", "1.0.0", "edge", "disabled", ""),
  };
  // These indexes follow the order of the app list just above: 1 is data-pipeline and 2 is
  // modbus-bridge. Reordering that list moves these details onto other apps.
  gw.AppStatuses[1].Refresh = {"1.10.0", "91", 2483712};
  gw.AppStatuses[2].Health.Message = "2 of 3 registers unreachable";
  gw.AppStatuses[2].Health.Code = "MB-REG";
  gw.AppStatuses[2].Health.Timestamp = "2024-04-10T08:10:00Z";
  marshal::GatewayPipelineHealth pipeline;
  pipeline.Health = "OK";
  // Pipeline and connector values are free-form JSON, so one connector is a plain string and
  // another is an object.
  pipeline.Pipelines = std::map<std::string, nlohmann::json>{
      {"ingest", {{"state", "running"}, {"lag", 12}, {"dropped", 0}}},
      {"modbus", {{"state", "running"}, {"lag", 0}, {"dropped", 3}}},
  };
  pipeline.CloudConnectors = std::map<std::string, nlohmann::json>{
      {"archive", "idle"},
      {"aws-iot", {{"connected", true}, {"queued", 0}}},
  };
  gw.PipelineHealth = std::move(pipeline);
  gw.StoreID = "demo-org-store";
  gw.Pivoted = true;
  gw.LastMetrics =
      Metrics(gw.Serial, "2024-04-10T08:15:00Z", 12.5, {"0.42", "0.37", "0.30"}, 24'000'000'000,
              8'000'000'000, 4'000'000'000, 2'500'000'000, "2024-04-02T06:00:00Z");
  // Metrics does not fill Network, so it is set here through the optional that was just assigned.
  gw.LastMetrics->Network = {{"eth0", 81'234'567, 912'345'678, {"10.20.0.15"}, 0},
                             {"wlan0", 1'234'567, 7'654'321, {"10.30.0.22"}, -61}};
  gw.Users = {"ops@demo-org.example", std::string(kAdminEmail)};
  gw.OrganizationID = org;
  gw.OrganizationName = std::string(kOrganizationName);
  gw.Location = "Harbor, building 2";
  gw.Connections = {
      GatewayNetworkConnection{"Wired connection 1", "10.20.0.15", true, true, "eth0", ""},
      GatewayNetworkConnection{"harbor-ops", "10.30.0.22", true, false, "wlan0", "harbor-ops"},
      GatewayNetworkConnection{"cellular", "", false, false, "wwan0", ""},
  };
  gw.Interfaces = {
      Interface("eth0", {"10.20.0.15", "fe80::a8c1:4ff:fe20:15"}, "a8:c1:04:20:00:15", 1500),
      Interface("wlan0", {"10.30.0.22"}, "a8:c1:04:30:00:22", 1500),
      Interface("wwan0", {}, "", 1430),
  };
  // Index 2 is the wwan0 interface in the list above.
  gw.Interfaces[2].Cell = marshal::GatewayCellMetadata{"356938035643809", "8946204604400010795",
                                                       "+4670123456", "iot.demo"};
  gw.Metadata = {{"owner", "operations"}, {"rack", "B4"}};
  gw.LastCheckedIn = "2024-04-10T08:16:02Z";
  gw.CurrentConfigurations = std::vector<marshal::ConfigurationState>{};
  gw.SupportsStatefulConfigs = true;
  gw.StatefulConfigTypes = {shared::configs::kAppSets, shared::configs::kTime};
  gw.SiteName = "Harbor";
  gw.SiteTags = std::vector<Tag>{Tag{"region", "eu-north", true}, Tag{"tier", "production", true}};
  gw.Type = shared::model::kDockerV1;
  gw.Manifest.Architecture = "arm64";
  gw.Manifest.Timestamp = At("2024-03-28T12:00:00Z");
  gw.Manifest.BuildCommit = "4f2a9c1";
  gw.Manifest.AgentCommit = "b81d003";
  gw.Manifest.ContainerVersion = "3.2.0";
  gw.Cloud = "AWS";
  gw.HealthStatus = shared::health::kOK;
  gw.HealthChangedAt = At("2024-04-09T22:41:00Z");
  return gw;
}

// Every field not set here keeps Gateway's default value, which is what leaves this gateway with
// no site, apps, metrics or health.
Gateway BareGateway(const std::string& org) {
  Gateway gw;
  gw.Serial = std::string(kBareGateway);
  gw.OrganizationID = org;
  gw.Interfaces = {Interface("wwan0", {}, "", 1500)};
  gw.Interfaces[0].Cell = marshal::GatewayCellMetadata{"356938035643811", "", "", ""};
  gw.Connections = {GatewayNetworkConnection{"default", "", false, false, "", ""}};
  gw.CurrentConfigurations = std::vector<marshal::ConfigurationState>{};
  gw.Cloud = "Unmanaged";
  return gw;
}

Gateway EAPGateway(const std::string& org) {
  Gateway gw;
  gw.Serial = std::string(kEAPGateway);
  gw.LikelyUp = true;
  gw.Health = true;
  gw.Tags = {Tag{"bench", "7", false}};
  gw.AppStatuses = {
      App("halvora-agent", "219", "2.15.0-rc1", "candidate", "enabled", "OK"),
      App("vision-inspect", "33", "0.9.0", "beta", "enabled", "OK"),
  };
  // Memory total and available are both zero, so every memory figure Metrics derives is zero as
  // well.
  gw.LastMetrics = Metrics(gw.Serial, "2024-04-10T08:12:30Z", 48.25, {"1.75", "1.20", "0.95"},
                           10'000'000'000, 6'000'000'000, 0, 0, "2024-04-09T17:45:10Z");
  gw.Users = {"lab@demo-org.example"};
  gw.OrganizationID = org;
  gw.OrganizationName = std::string(kOrganizationName);
  gw.Location = "Lab North, bench 7";
  gw.Connections = {
      GatewayNetworkConnection{"Wired connection 1", "192.168.50.7", true, true, "eth0", ""},
      GatewayNetworkConnection{"lab-guest", "192.168.60.31", false, false, "wlan0", "lab-guest"},
  };
  gw.Interfaces = {
      Interface("eth0", {"192.168.50.7"}, "a8:c1:04:50:00:07", 1500),
      Interface("wlan0", {"192.168.60.31"}, "a8:c1:04:60:00:31", 1500),
  };
  gw.Metadata = {{"purpose", "early access trials"}};
  gw.LastCheckedIn = "2024-04-10T08:13:00Z";
  gw.EAPModeChannel = "candidate";
  gw.CurrentConfigurations = std::vector<marshal::ConfigurationState>{};
  gw.SupportsStatefulConfigs = false;
  gw.SiteName = "Lab North";
  gw.Type = shared::model::kPellion;
  gw.Cloud = "AWS";
  gw.HealthStatus = shared::health::kWarn;
  gw.HealthChangedAt = At("2024-04-10T07:02:00Z");
  gw.IssueCount = 1;
  return gw;
}

// LikelyUp and Health are never set and keep their defaults. The pipeline health sets cloud
// connectors but no pipelines.
Gateway FaultyGateway(const std::string& org) {
  Gateway gw;
  gw.Serial = std::string(kFaultyGateway);
  gw.InterfaceHealth = false;
  gw.Tags = {Tag{"floor", "1", false}};
  gw.AppStatuses = {
      App("halvora-agent", "212", "2.14.0", "stable", "enabled", "OK"),
      App("data-pipeline", "80", "1.8.0", "stable", "enabled", "Error"),
  };
  // Index 1 is the data-pipeline app whose health is Error; it has the same waiting update as on
  // the full gateway.
  gw.AppStatuses[1].Refresh = {"1.10.0", "91", 2483712};
  gw.AppStatuses[1].Health.Message = "cloud connector rejected credentials";
  marshal::GatewayPipelineHealth pipeline;
  pipeline.Health = "Error";
  pipeline.CloudConnectors = std::map<std::string, nlohmann::json>{
      {"aws-iot", {{"connected", false}, {"error", "credentials rejected"}, {"queued", 1532}}},
  };
  gw.PipelineHealth = std::move(pipeline);
  gw.LastMetrics =
      Metrics(gw.Serial, "2024-04-08T23:55:00Z", 97.0, {"3.9", "3.1", "2.8"}, 1'500'000'000,
              30'500'000'000, 2'000'000'000, 150'000'000, "2024-04-01T09:30:00Z");
  gw.Users = {"ops@demo-org.example"};
  gw.OrganizationID = org;
  gw.OrganizationName = std::string(kOrganizationName);
  gw.Connections = {
      GatewayNetworkConnection{"Wired connection 1", "10.20.1.40", false, true, "eth0", ""},
  };
  gw.Interfaces = {Interface("eth0", {"10.20.1.40"}, "a8:c1:04:20:01:40", 1500)};
  gw.LastCheckedIn = "2024-04-08T23:56:41Z";
  gw.CurrentConfigurations = std::vector<marshal::ConfigurationState>{};
  gw.SupportsStatefulConfigs = true;
  gw.SiteName = "Harbor";
  gw.SiteTags = std::vector<Tag>{Tag{"region", "eu-north", true}, Tag{"tier", "production", true}};
  gw.Type = shared::model::kDockerV1;
  gw.Manifest.Architecture = "arm64";
  gw.Manifest.Timestamp = At("2024-02-14T09:00:00Z");
  gw.Manifest.ContainerVersion = "3.1.4";
  gw.Cloud = "AWS";
  gw.HealthStatus = shared::health::kError;
  gw.HealthChangedAt = At("2024-04-09T00:05:00Z");
  gw.IssueCount = 2;
  return gw;
}

// Leaves SiteName, site tags and metrics unset. HealthChangedAt is the same instant as
// LastCheckedIn.
Gateway NewGateway(const std::string& org) {
  Gateway gw;
  gw.Serial = std::string(kNewGateway);
  gw.LikelyUp = true;
  gw.Health = true;
  gw.AppStatuses = {App("halvora-agent", "212", "2.14.0", "stable", "enabled", "OK")};
  gw.OrganizationID = org;
  gw.OrganizationName = std::string(kOrganizationName);
  gw.Connections = {
      GatewayNetworkConnection{"Wired connection 1", "172.16.4.2", true, true, "eth0", ""},
  };
  gw.Interfaces = {Interface("eth0", {"172.16.4.2"}, "a8:c1:04:16:04:02", 1500)};
  gw.LastCheckedIn = "2024-04-10T08:14:19Z";
  gw.CurrentConfigurations = std::vector<marshal::ConfigurationState>{};
  gw.Type = shared::model::kPellion;
  gw.Cloud = "Azure";
  gw.HealthStatus = shared::health::kInactive;
  gw.HealthChangedAt = At("2024-04-10T08:14:19Z");
  return gw;
}

// ---- the generated fleet ------------------------------------------------------

// A small, fast, deterministic source of variety (splitmix64).
class Variety {
 public:
  explicit Variety(std::uint64_t seed) : state_(seed) {}
  // Adds a fixed constant to the state and scrambles the sum with shifts and multiplies; unsigned
  // overflow wraps, which is defined behavior. Below reduces the result modulo n, so n must not be
  // zero.
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // [0, n)
  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }

 private:
  std::uint64_t state_;
};

std::string Number(std::uint64_t n) {
  // 24 bytes hold the longest uint64 (20 digits). to_chars writes no terminator, so the string is
  // built from [buf, end).
  char buf[24];
  auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
  return std::string(buf, end);
}

// Pads with zeros on the left and never truncates: Padded(7, 2) is "07", and Padded(123, 2) stays
// "123".
std::string Padded(std::uint64_t n, std::size_t width) {
  std::string digits = Number(n);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

// Only the low byte of n counts: Hex2(0x1234) is "34".
std::string Hex2(std::uint64_t n) {
  constexpr char kHex[] = "0123456789abcdef";
  return {kHex[(n >> 4) & 15], kHex[n & 15]};
}

// A fixed first pair, the port byte, then the low three bytes of id. For example, id 5 on port 1
// gives a8:c1:01:00:00:05. Ids that differ only above their low 24 bits share an address.
std::string MAC(std::uint64_t id, int port) {
  return "a8:c1:" + Hex2(static_cast<std::uint64_t>(port)) + ":" + Hex2(id >> 16) + ":" +
         Hex2(id >> 8) + ":" + Hex2(id);
}

std::string IPv4(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d) {
  return Number(a) + "." + Number(b) + "." + Number(c) + "." + Number(d);
}

struct AppKind {
  const char* name;
  const char* version;
  const char* revision;
};
constexpr std::array<AppKind, 8> kApps = {{
    {"halvora-agent", "2.14.0", "212"},
    {"data-pipeline", "1.9.3", "87"},
    {"modbus-bridge", "0.4.1", "14"},
    {"log-shipper", "1.0.0", "5"},
    {"opcua-gateway", "3.2.7", "120"},
    {"vision-inspect", "0.9.0", "33"},
    {"mqtt-broker", "2.0.18", "61"},
    {"edge-rules", "1.4.2", "44"},
}};
// "stable" appears twice, so a uniform pick chooses it half the time.
constexpr std::array<const char*, 4> kChannels = {"stable", "stable", "candidate", "beta"};
constexpr std::array<const char*, 6> kTagKeys = {"floor", "line", "zone", "owner", "shift", "cell"};
constexpr std::array<const char*, 5> kUsers = {"ops@demo-org.example", "lab@demo-org.example",
                                               "field@demo-org.example", "night@demo-org.example",
                                               "admin@demo-org.example"};
// Half the picks are OK, a quarter Warn and a quarter Error.
constexpr std::array<const char*, 4> kHealth = {"OK", "OK", "Warn", "Error"};

// The seed depends only on index, so each gateway depends on its index and on the order of the
// v.Below draws below. Adding, removing or reordering any draw changes every later field of every
// generated gateway, while fields computed from index alone (serial, addresses, site name) stay
// put.
Gateway Generated(const std::string& org, std::uint64_t index) {
  Variety v(index * 7919 + 17);
  Gateway gw;
  gw.Serial = "HV" + Padded(index, 12);
  // LikelyUp is false about one time in ten, and Health is false about one time in eight;
  // InterfaceHealth always copies Health.
  gw.LikelyUp = v.Below(10) != 0;
  gw.Health = v.Below(8) != 0;
  gw.InterfaceHealth = gw.Health;
  // n is drawn once, giving 0 to 3 tags. Their keys are consecutive in kTagKeys starting at index
  // % 6, so the keys on one gateway never repeat.
  for (std::size_t t = 0, n = v.Below(4); t < n; ++t) {
    gw.Tags.push_back(Tag{kTagKeys[(index + t) % kTagKeys.size()], Number(v.Below(40)), false});
  }
  std::size_t first = v.Below(kApps.size());
  // Takes 2 to 5 consecutive app kinds starting at `first` and wrapping. With eight kinds, one
  // gateway never gets the same app twice.
  for (std::size_t a = 0, n = 2 + v.Below(4); a < n; ++a) {
    const AppKind& kind = kApps[(first + a) % kApps.size()];
    // App takes revision before version, the reverse of AppKind's field order.
    GatewayAppStatus app = App(kind.name, kind.revision, kind.version,
                               kChannels[v.Below(kChannels.size())], "enabled", "OK");
    // About one app in six gets a waiting update to 9.9.9, with a revision from 300 to 399 and a
    // size from 1'000'000 to 9'999'999.
    if (v.Below(6) == 0)
      app.Refresh = {"9.9.9", Number(300 + v.Below(100)),
                     1'000'000 + static_cast<std::int64_t>(v.Below(9'000'000))};
    gw.AppStatuses.push_back(std::move(app));
  }
  gw.StoreID = "demo-org-store";
  gw.Pivoted = true;
  // About nine gateways in ten get metrics. The draws inside happen only on this branch, so
  // skipping it shifts every later draw.
  if (v.Below(10) != 0) {
    GatewayMetrics m;
    m.Timestamp = "2024-04-10T08:" + Padded(v.Below(60), 2) + ":00Z";
    m.Serial = gw.Serial;
    // CPU percent ranges from 0.00 to 99.99, and each load is a text from "0.00" to "0.99".
    m.CPU = {static_cast<double>(v.Below(10000)) / 100, "0." + Padded(v.Below(100), 2),
             "0." + Padded(v.Below(100), 2), "0." + Padded(v.Below(100), 2)};
    m.Disk = {static_cast<std::int64_t>(v.Below(30'000'000'000)), 4'000'000'000};
    m.Memory = {4'000'000'000, 1'000'000'000, 400'000'000, 80'000'000,
                static_cast<std::int64_t>(v.Below(4'000'000'000))};
    m.Network = {{"eth0",
                  static_cast<std::int64_t>(v.Below(1'000'000'000)),
                  static_cast<std::int64_t>(v.Below(1'000'000'000)),
                  {},
                  0}};
    // The day is 1 to 9 and unpadded, which yields a valid single-digit date such as 2024-04-07.
    m.UpSince = "2024-04-0" + Number(1 + v.Below(9)) + "T06:00:00Z";
    m.Frequency = 300;
    m.Received = m.Timestamp;
    gw.LastMetrics = std::move(m);
  }
  for (std::size_t u = 0, n = v.Below(3); u < n; ++u) {
    gw.Users.emplace_back(kUsers[(index + u) % kUsers.size()]);
  }
  gw.OrganizationID = org;
  gw.OrganizationName = std::string(kOrganizationName);
  std::uint64_t subnet = index % 250;
  std::string wired = IPv4(10, subnet, (index / 250) % 250, 10 + index % 200);
  gw.Interfaces.push_back(Interface("eth0", {wired}, MAC(index, 0), 1500));
  gw.Connections.push_back(
      GatewayNetworkConnection{"Wired connection 1", wired, true, true, "eth0", ""});
  if (v.Below(3) == 0) {
    // About one gateway in three gets Wi-Fi; index 1 gives 192.168.1.21.
    std::string wifi = IPv4(192, 168, subnet, 20 + index % 200);
    gw.Interfaces.push_back(Interface("wlan0", {wifi}, MAC(index, 1), 1500));
    gw.Connections.push_back(
        GatewayNetworkConnection{"plant-wifi", wifi, true, false, "wlan0", "plant-wifi"});
  }
  // About one gateway in four gets a cellular interface with no addresses and an MTU of 1430.
  if (v.Below(4) == 0) {
    GatewayNetworkInterface cell = Interface("wwan0", {}, "", 1430);
    cell.Cell = marshal::GatewayCellMetadata{"35693803" + Padded(index, 7), "", "", "iot.demo"};
    gw.Interfaces.push_back(std::move(cell));
  }
  gw.Metadata = {{"rack", "R" + Number(v.Below(64))}};
  // Minute and second are drawn independently of the metrics timestamp, so the check-in may fall
  // before the last sample.
  gw.LastCheckedIn = "2024-04-10T08:" + Padded(v.Below(60), 2) + ":" + Padded(v.Below(60), 2) + "Z";
  gw.CurrentConfigurations = std::vector<marshal::ConfigurationState>{};
  // About four gateways in five get a site. Indexes 1 and 201 both land on "Plant 2", and because
  // 200 is even, gateways that share a site also share a region.
  if (v.Below(5) != 0) {
    gw.SiteName = "Plant " + Number(1 + index % 200);
    gw.SiteTags = std::vector<Tag>{Tag{"region", index % 2 == 0 ? "eu-north" : "us-east", true}};
  }
  gw.Type = v.Below(2) == 0 ? shared::model::kDockerV1 : shared::model::kPellion;
  gw.Cloud = "AWS";
  gw.HealthStatus = shared::health::Status(kHealth[v.Below(kHealth.size())]);
  gw.HealthChangedAt = At("2024-04-09T22:41:00Z");
  return gw;
}

}  // namespace

// Holds state.mu for the whole seeding. Health records and histories are built from the local
// gateways before the loop below moves them away.
void SeedFleet(State& state) {
  std::lock_guard lock(state.mu);
  const std::string org(kOrganizationID);
  Fleet& fleet = state.fleet;

  Gateway full = FullGateway(org);
  Gateway bare = BareGateway(org);
  Gateway eap = EAPGateway(org);
  Gateway faulty = FaultyGateway(org);
  Gateway fresh = NewGateway(org);

  fleet.health[full.Serial] =
      Health(full, "OK", "2024-03-01T10:00:00Z", "Warn", "2024-04-09T22:41:00Z");
  fleet.health[bare.Serial] =
      Health(bare, "Unknown", "2024-04-05T14:20:00Z", std::nullopt, "2024-04-05T14:20:00Z");
  fleet.health[eap.Serial] =
      Health(eap, "Warn", "2024-03-15T08:00:00Z", "OK", "2024-04-10T07:02:00Z");
  fleet.health[faulty.Serial] =
      Health(faulty, "Error", "2024-02-20T11:30:00Z", "Warn", "2024-04-09T00:05:00Z");
  fleet.health[fresh.Serial] =
      Health(fresh, "Inactive", "2024-04-10T08:14:19Z", std::nullopt, "2024-04-10T08:14:19Z");

  // History dereferences LastMetrics, which these three builders set. The bare and new gateways
  // have none and get no history.
  fleet.metrics[full.Serial] = History(*full.LastMetrics);
  fleet.metrics[eap.Serial] = History(*eap.LastMetrics);
  // Index 5 of the oldest-first history is the i = 2 sample, six hours before the last one, at
  // 2024-04-08T17:55:00Z.
  std::vector<GatewayMetrics> faultyHistory = History(*faulty.LastMetrics);
  // A sample taken while the data partition was not mounted.
  faultyHistory[5].Disk = {0, 0};
  fleet.metrics[faulty.Serial] = std::move(faultyHistory);

  // Iterating over pointers lets one loop move all five locals into the fleet; they must not be
  // read after this.
  for (Gateway* gw : {&full, &bare, &eap, &faulty, &fresh}) fleet.Put(std::move(*gw));

  // Organization tag keys with empty values. The keys flagged true are the ones the gateways carry
  // as site tags.
  fleet.tags[org] = {Tag{"bench", "", false}, Tag{"floor", "", false}, Tag{"line", "", false},
                     Tag{"region", "", true}, Tag{"tier", "", true}};
  fleet.features[org] = {
      {"configuration-states", {{"enabled", true}}},
      {"WIFI_AUTOCONNECT", {{"enabled", false}}},
      {"site-maintenance",
       {{"enabled", true}, {"maxWindowHours", 6}, {"weekdays", {"Sat", "Sun"}}}},
  };
}

// All gateways are built before the lock is taken, so the mutex is held only while moving them in.
// Indexes start at 1, and a count of zero adds nothing.
void GenerateFleet(State& state, std::size_t count) {
  const std::string org(kOrganizationID);
  std::vector<Gateway> gateways;
  gateways.reserve(count);
  for (std::size_t i = 1; i <= count; ++i) gateways.push_back(Generated(org, i));
  std::lock_guard lock(state.mu);
  for (auto& gw : gateways) state.fleet.Put(std::move(gw));
}

}  // namespace norvik::sim::demo
