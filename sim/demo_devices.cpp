/*
 * Builds the demo organization's six devices, each as a TrackedDevice. Each holds the device
 * record and, for some, sightings by other gateways, properties and a health record. Prop and
 * Health copy the gateway, site and organization from the device they are given, so those records
 * match it. Times are given as RFC 3339 text and parsed by At. SeedDevices stores all six under
 * the state's mutex, keyed by device id.
 */
#include "sim/demo_devices.h"

#include <chrono>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "sim/demo.h"
#include "sim/demo_fleet.h"

namespace norvik::sim::demo {
namespace {

using namespace std::chrono_literals;
using shared::devices::ErrorWithTime;

// Text that does not parse yields a default Time rather than failing.
platform::Time At(std::string_view rfc3339) {
  return platform::Time::ParseRFC3339(rfc3339).value_or(platform::Time());
}

struct Where {
  std::string_view gateway;
  std::string_view site;
};

// Sets only identity and placement; the builders below fill in times, signal, health and errors.
model::Device Device(std::string_view id, std::string_view type, std::string_view mac, Where where,
                     bool assigned) {
  model::Device d;
  d.ID = std::string(id);
  d.Type = std::string(type);
  d.MAC = std::string(mac);
  d.Gateway = std::string(where.gateway);
  d.Site = std::string(where.site);
  d.Org = std::string(kOrganizationID);
  d.Assigned = assigned;
  return d;
}

// The device as another gateway sees it: not assigned there, with its own
// signal and sighting times.
model::Device SeenBy(const model::Device& device, Where where, int rssi,
                     std::string_view lastSeen) {
  // Starting from a copy keeps the type, MAC, groups and intervals. Health is reset and errors are
  // dropped, so only the assigned record carries them.
  model::Device seen = device;
  seen.Gateway = std::string(where.gateway);
  seen.Site = std::string(where.site);
  seen.Assigned = false;
  seen.LastRSSI = rssi;
  seen.SmoothedRSSI = rssi;
  seen.LastSeen = At(lastSeen);
  seen.Health = {};
  seen.Errors.clear();
  return seen;
}

// The gateway and organization come from the device passed in, so the properties below, all made
// from the assigned record, name the assigned gateway.
model::DeviceProp Prop(const model::Device& device, std::string name, nlohmann::json value,
                       std::string_view updated) {
  model::DeviceProp p;
  p.Name = std::move(name);
  p.Value = std::move(value);
  p.LastUpdated = At(updated);
  p.DeviceID = device.ID;
  p.Gateway = device.Gateway;
  p.Org = device.Org;
  return p;
}

// When previous is empty, PreviousStatus keeps its default.
model::DeviceHealth Health(const model::Device& device, std::string_view status,
                           std::string_view created, std::optional<std::string_view> previous,
                           std::string_view changed) {
  model::DeviceHealth h;
  h.OrgID = device.Org;
  h.SiteName = device.Site;
  h.DeviceID = device.ID;
  h.PrimaryGateway = device.Gateway;
  h.Status = shared::health::Status(status);
  h.CreatedAt = At(created);
  if (previous) h.PreviousStatus = shared::health::Status(*previous);
  h.StatusChangedAt = At(changed);
  return h;
}

TrackedDevice TemperatureSensor() {
  model::Device d = Device(kTemperatureSensor, "temperature", "c4:7c:8d:7f:21:a0",
                           {kFullGateway, "Harbor"}, true);
  d.LastSeen = At("2024-04-10T08:15:42Z");
  d.FirstSeen = At("2024-01-22T10:03:11Z");
  d.LastUpdated = At("2024-04-10T08:15:00Z");
  d.LastRSSI = -58;
  d.SmoothedRSSI = -61;
  d.AdvInterval = 1000;
  d.SnapshotInterval = platform::Duration(5min);
  d.Groups = {"harbor-cold-room", "cold-chain"};
  d.LastAdv = {{"temperature", 4.5}, {"humidity", 81}, {"battery", 92}};
  d.Health = shared::health::kOK;
  d.Presence = shared::health::kOK;

  TrackedDevice t;
  t.device = d;
  // The same sensor is also seen by the faulty gateway, with a weaker signal and an older
  // sighting.
  t.sightings = {SeenBy(d, {kFaultyGateway, "Harbor"}, -84, "2024-04-08T23:50:12Z")};
  t.props = {Prop(d, "temperature", 4.5, "2024-04-10T08:15:00Z"),
             Prop(d, "humidity", 81, "2024-04-10T08:15:00Z"),
             Prop(d, "battery", 92, "2024-04-10T06:00:00Z")};
  // OK now, previously Warn: the status changed at the last time given.
  t.health = Health(d, "OK", "2024-01-22T10:05:00Z", "Warn", "2024-03-30T14:12:00Z");
  return t;
}

TrackedDevice DoorSensor() {
  model::Device d =
      Device(kDoorSensor, "door", "c4:7c:8d:0b:9e:42", {kFullGateway, "Harbor"}, true);
  d.LastSeen = At("2024-04-10T08:14:57Z");
  d.FirstSeen = At("2024-02-05T09:41:30Z");
  d.LastUpdated = At("2024-04-10T08:14:30Z");
  d.LastRSSI = -72;
  d.SmoothedRSSI = -70;
  d.AdvInterval = 2000;
  d.SnapshotInterval = platform::Duration(90s);
  d.Groups = {"harbor-dock"};
  d.Health = shared::health::kWarn;
  d.Presence = shared::health::kOK;
  d.Errors = {ErrorWithTime{"battery", "battery below 15%", At("2024-04-10T07:58:20Z")}};

  TrackedDevice t;
  t.device = d;
  t.props = {Prop(d, "open", false, "2024-04-10T08:02:11Z"),
             Prop(d, "battery", 14, "2024-04-10T07:58:20Z")};
  // Warn now, from OK, changed when the low-battery error was logged, the same time as the error
  // and the battery property.
  t.health = Health(d, "Warn", "2024-02-05T09:45:00Z", "OK", "2024-04-10T07:58:20Z");
  return t;
}

TrackedDevice VibrationSensor() {
  model::Device d =
      Device(kVibrationSensor, "vibration", "c4:7c:8d:55:30:c1", {kEAPGateway, "Lab North"}, true);
  d.LastSeen = At("2024-04-10T08:12:03Z");
  d.FirstSeen = At("2024-03-18T13:20:00Z");
  d.LastUpdated = At("2024-04-10T08:12:00Z");
  d.LastRSSI = -66;
  d.SmoothedRSSI = -67;
  d.AdvInterval = 500;
  d.SnapshotInterval = platform::Duration(1min);
  d.Health = shared::health::kError;
  d.Presence = shared::health::kWarn;
  d.Errors = {
      ErrorWithTime{"sensor", "peak acceleration above limit", At("2024-04-10T08:11:40Z")},
      ErrorWithTime{"", "missed 3 advertisements", At("2024-04-10T07:30:05Z")},
  };

  TrackedDevice t;
  t.device = d;
  t.props = {Prop(d, "rms", 0.82, "2024-04-10T08:12:00Z"),
             Prop(d, "axes", {{"x", 0.2}, {"y", 0.4}, {"z", 1.1}}, "2024-04-10T08:12:00Z")};
  // Error now, from Warn, at the time of the acceleration error.
  t.health = Health(d, "Error", "2024-03-18T13:25:00Z", "Warn", "2024-04-10T08:11:40Z");
  return t;
}

// No signal, health, properties or health record are set, so these stay at their defaults.
TrackedDevice AssetTag() {
  model::Device d =
      Device(kAssetTag, "asset-tag", "c4:7c:8d:00:00:a7", {kFaultyGateway, "Harbor"}, true);
  d.LastSeen = At("2024-04-08T23:41:18Z");
  d.FirstSeen = At("2024-04-01T09:35:00Z");
  d.LastUpdated = At("2024-04-08T23:45:00Z");
  d.AdvInterval = 10000;
  d.SnapshotInterval = platform::Duration(2h);
  d.Groups = {"forklifts"};

  TrackedDevice t;
  t.device = d;
  return t;
}

TrackedDevice Beacon() {
  // Not assigned and with an empty site: seen only by the new gateway.
  model::Device d = Device(kBeacon, "beacon", "e2:11:3f:10:d2:07", {kNewGateway, ""}, false);
  d.LastSeen = At("2024-04-10T08:13:51Z");
  d.FirstSeen = At("2024-04-10T08:13:51Z");
  d.LastUpdated = At("2024-04-10T08:14:00Z");
  d.LastRSSI = -90;
  d.SmoothedRSSI = -90;
  d.AdvInterval = 100;
  d.SnapshotInterval = platform::Duration(5min);
  d.LastAdv = {{"uuid", "f7826da6-4fa2-4e98-8024-bc5b71e0893e"}, {"major", 7}, {"minor", 12}};

  TrackedDevice t;
  t.device = d;
  return t;
}

TrackedDevice UnknownDevice() {
  model::Device d =
      Device(kUnknownDevice, "unknown", "5a:c2:e8:19:44:0b", {kFullGateway, "Harbor"}, false);
  d.LastSeen = At("2024-04-10T08:09:27Z");
  d.FirstSeen = At("2024-04-09T19:02:44Z");
  d.LastUpdated = At("2024-04-10T08:10:00Z");
  d.LastRSSI = -95;
  d.SmoothedRSSI = -93;
  d.SnapshotInterval = platform::Duration(5min);

  TrackedDevice t;
  t.device = d;
  return t;
}

}  // namespace

void SeedDevices(State& state) {
  std::lock_guard lock(state.mu);
  auto& devices = state.devices.byOrganization[std::string(kOrganizationID)];
  // Each TrackedDevice is taken by value from the list, so moving it into the map leaves the list
  // alone.
  for (TrackedDevice t : {TemperatureSensor(), DoorSensor(), VibrationSensor(), AssetTag(),
                          Beacon(), UnknownDevice()}) {
    // The id is copied first, so the key does not depend on t after it is moved.
    std::string id = t.device.ID;
    // Assigning replaces a device with the same id, so seeding again keeps six entries; other
    // devices of the organization stay.
    devices[id] = std::move(t);
  }
}

}  // namespace norvik::sim::demo
