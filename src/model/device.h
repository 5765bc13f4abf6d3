// Bluetooth devices that gateways see, and the device contexts in which the
// service answers device questions: a device list split into assigned and
// unassigned devices with counters (for a gateway, a site or the whole
// organization), or one device with its properties.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/duration.h"
#include "platform/record.h"
#include "platform/time.h"
#include "shared/devices/events.h"
#include "shared/errors/error.h"
#include "shared/health/health_status.h"

namespace norvik::model {

class Gateway;
struct Site;
class Organization;
struct GWDevicesContext;
struct SiteDevicesContext;
struct OrgDevicesContext;

struct Device {
  std::string ID;
  // Serial of the gateway the device belongs to (or that saw it).
  std::string Gateway;
  std::string Site;
  std::string Org;
  // The last advertisement's decoded content.
  std::map<std::string, nlohmann::json> LastAdv;
  platform::Time LastSeen;
  platform::Time LastUpdated;
  platform::Time FirstSeen;
  std::string MAC;
  int LastRSSI = 0;
  int SmoothedRSSI = 0;
  std::string Type;
  int AdvInterval = 0;
  // How often the record is refreshed.
  platform::Duration SnapshotInterval;
  std::vector<std::string> Groups;
  shared::health::Status Health;
  shared::health::Status Presence;
  std::vector<shared::devices::ErrorWithTime> Errors;
  // Assigned to its gateway, as opposed to only seen by it.
  bool Assigned = false;

  // "device missing required property '%s'" naming the first of ID, Gateway,
  // Org ID, Last Update and Snapshot Interval that is missing.
  Status Validate() const;
  // "Device: [%s]; Gateway: [%s]; Org: [%s]", or "device was nil" without an
  // ID.
  std::string String() const;

  // The three times come first in the JSON object, each left out while it
  // was never set; reading takes the keys in any order.
  static constexpr std::string_view kFmtPackage = "model";
  static constexpr std::string_view kFmtName = "Device";
  static constexpr auto kFields = std::tuple{
      platform::record::F("LastSeen", "lastSeen", &Device::LastSeen, platform::record::Omit::Empty),
      platform::record::F("FirstSeen", "firstSeen", &Device::FirstSeen,
                          platform::record::Omit::Empty),
      platform::record::F("LastUpdated", "lastUpdated", &Device::LastUpdated,
                          platform::record::Omit::Empty),
      platform::record::F("ID", "id", &Device::ID),
      platform::record::F("Gateway", "gateway", &Device::Gateway),
      platform::record::F("Site", "site", &Device::Site),
      platform::record::F("Org", "org", &Device::Org),
      platform::record::F("LastAdv", "lastAdv", &Device::LastAdv, platform::record::Omit::Empty),
      platform::record::F("MAC", "mac", &Device::MAC),
      platform::record::F("LastRSSI", "lastRSSI", &Device::LastRSSI, platform::record::Omit::Empty),
      platform::record::F("SmoothedRSSI", "smoothedRSSI", &Device::SmoothedRSSI,
                          platform::record::Omit::Empty),
      platform::record::F("Type", "type", &Device::Type),
      platform::record::F("AdvInterval", "advInterval", &Device::AdvInterval),
      platform::record::F("SnapshotInterval", "snapshotInterval", &Device::SnapshotInterval),
      platform::record::F("Groups", "groups", &Device::Groups),
      platform::record::F("Health", "health", &Device::Health, platform::record::Omit::Empty),
      platform::record::F("Presence", "presence", &Device::Presence, platform::record::Omit::Empty),
      platform::record::F("Errors", "errors", &Device::Errors, platform::record::Omit::Empty),
      platform::record::F("Assigned", "Assigned", &Device::Assigned),
  };
  bool operator==(const Device&) const = default;
};

// One property of a device, as its gateway last reported it.
struct DeviceProp {
  std::string Name;
  nlohmann::json Value;
  platform::Time LastUpdated;
  std::string DeviceID;
  std::string Gateway;
  std::string Org;
  // The value before the last change; the service's own, never in JSON.
  nlohmann::json OldValue;

  // "device prop missing required property '%s'" naming the first of ID,
  // Gateway, Org ID and Name that is missing.
  Status Validate() const;
  // "Prop: '%s'; Device: '%s'; Gateway: [%s]; Org: [%s]".
  std::string String() const;

  static constexpr std::string_view kFmtPackage = "model";
  static constexpr std::string_view kFmtName = "DeviceProp";
  static constexpr auto kFields = std::tuple{
      platform::record::F("Name", "name", &DeviceProp::Name),
      platform::record::F("Value", "value", &DeviceProp::Value),
      platform::record::F("LastUpdated", "lastUpdated", &DeviceProp::LastUpdated),
      platform::record::F("DeviceID", "deviceId", &DeviceProp::DeviceID),
      platform::record::F("Gateway", "gateway", &DeviceProp::Gateway),
      platform::record::F("Org", "org", &DeviceProp::Org),
  };
  bool operator==(const DeviceProp&) const = default;
};

// How many devices of a list are in each state, and of each type.
struct DevicesStats {
  std::uint64_t OK = 0;
  std::uint64_t Warn = 0;
  std::uint64_t Error = 0;
  std::uint64_t Unassigned = 0;
  std::uint64_t Unknown = 0;
  std::map<std::string, std::uint64_t> DeviceTypes;

  static constexpr std::string_view kFmtPackage = "model";
  static constexpr std::string_view kFmtName = "DevicesStats";
  static constexpr auto kFields = std::tuple{
      platform::record::F("OK", "ok", &DevicesStats::OK),
      platform::record::F("Warn", "warn", &DevicesStats::Warn),
      platform::record::F("Error", "error", &DevicesStats::Error),
      platform::record::F("Unassigned", "unassigned", &DevicesStats::Unassigned),
      platform::record::F("Unknown", "unknown", &DevicesStats::Unknown),
      platform::record::F("DeviceTypes", "deviceTypes", &DevicesStats::DeviceTypes),
  };
  bool operator==(const DevicesStats&) const = default;
};

// A device list: the assigned and the unassigned devices with their
// counters. The addressed contexts below carry one, its keys after their own.
struct DevicesContext {
  DevicesStats Stats;
  std::vector<Device> Assigned;
  std::vector<Device> Unassigned;

  // Appends the device to its list and counts it: an assigned device by its
  // health (OK, Warn, anything else as Error), an unassigned one as
  // unassigned. A device without an ID is refused with an error line.
  void Add(const Device& device);
  // Each list by device ID, in ascending byte order.
  void SortDevices();

  static constexpr std::string_view kFmtPackage = "model";
  static constexpr std::string_view kFmtName = "DevicesContext";
  static constexpr auto kFields = std::tuple{
      platform::record::F("Stats", "stats", &DevicesContext::Stats),
      platform::record::F("Assigned", "assigned", &DevicesContext::Assigned,
                          platform::record::Omit::Empty),
      platform::record::F("Unassigned", "unassigned", &DevicesContext::Unassigned,
                          platform::record::Omit::Empty),
  };
  bool operator==(const DevicesContext&) const = default;

  // The same devices addressed to a gateway (its serial and organization),
  // a site (its name and organization) or an organization (its name and ID).
  GWDevicesContext ToGatewayContextMessage(const model::Gateway& gateway) const;
  SiteDevicesContext ToSiteContextMessage(const model::Site& site) const;
  OrgDevicesContext ToOrgContextMessage(const model::Organization& organization) const;
};

// The devices of one gateway.
struct GWDevicesContext : DevicesContext {
  std::string Gateway;  // serial
  std::string OrgID;

  static constexpr std::string_view kFmtPackage = "model";
  static constexpr std::string_view kFmtName = "GWDevicesContext";
  static constexpr auto kFields = std::tuple_cat(
      std::tuple{platform::record::F("Gateway", "gateway", &GWDevicesContext::Gateway),
                 platform::record::F("OrgID", "orgID", &GWDevicesContext::OrgID)},
      DevicesContext::kFields);
  bool operator==(const GWDevicesContext&) const = default;
};

// The devices of one site.
struct SiteDevicesContext : DevicesContext {
  std::string Site;  // site name
  std::string OrgID;

  static constexpr std::string_view kFmtPackage = "model";
  static constexpr std::string_view kFmtName = "SiteDevicesContext";
  static constexpr auto kFields =
      std::tuple_cat(std::tuple{platform::record::F("Site", "site", &SiteDevicesContext::Site),
                                platform::record::F("OrgID", "orgID", &SiteDevicesContext::OrgID)},
                     DevicesContext::kFields);
  bool operator==(const SiteDevicesContext&) const = default;
};

// The devices of the whole organization.
struct OrgDevicesContext : DevicesContext {
  std::string Org;  // organization name
  std::string OrgID;

  static constexpr std::string_view kFmtPackage = "model";
  static constexpr std::string_view kFmtName = "OrgDevicesContext";
  static constexpr auto kFields =
      std::tuple_cat(std::tuple{platform::record::F("Org", "org", &OrgDevicesContext::Org),
                                platform::record::F("OrgID", "orgID", &OrgDevicesContext::OrgID)},
                     DevicesContext::kFields);
  bool operator==(const OrgDevicesContext&) const = default;
};

// One device with its properties and health; its device lists hold the
// device as each gateway that knows it sees it.
struct DeviceContext : DevicesContext {
  model::Device Device;
  std::vector<DeviceProp> Props;
  shared::health::Status HealthStatus;
  platform::Time HealthChangedAt;

  static constexpr std::string_view kFmtPackage = "model";
  static constexpr std::string_view kFmtName = "DeviceContext";
  static constexpr auto kFields = std::tuple_cat(
      std::tuple{platform::record::F("Device", "device", &DeviceContext::Device),
                 platform::record::F("Props", "props", &DeviceContext::Props),
                 platform::record::F("HealthStatus", "healthStatus", &DeviceContext::HealthStatus),
                 platform::record::F("HealthChangedAt", "healthChangedAt",
                                     &DeviceContext::HealthChangedAt)},
      DevicesContext::kFields);
  bool operator==(const DeviceContext&) const = default;
};

}  // namespace norvik::model
