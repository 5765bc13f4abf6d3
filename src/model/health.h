// Health records of sites, gateways and devices, and the health issues behind
// their statuses.
//
// These records are what the service sends; the fields that the service keeps
// to itself (UpdatedAt, an issue's OrgID) are members without a JSON key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/record.h"
#include "platform/time.h"
#include "shared/errors/error.h"
#include "shared/health/health_status.h"

namespace norvik::model {

// One open problem of a site, gateway or device.
struct HealthIssue {
  std::int64_t ID = 0;
  std::string OrgID;      // not in JSON
  std::string IssueType;  // "site", "gateway" or "device"
  shared::health::Status IssueStatus;
  std::optional<std::string> SiteName;
  std::optional<std::string> Gateway;
  std::optional<std::string> DeviceID;
  std::optional<std::string> ConfigType;
  platform::Time CreatedAt;
  bool Muted = false;
  std::optional<platform::Time> MutedAt;
  std::optional<std::string> MutedBy;
  std::string Category;
  std::string Description;
  int IssueCode = 0;
  std::string CodeSubject;

  // The first rule the issue breaks, as a shared error record.
  norvik::Status Validate() const;
  // The gateway serial, empty when absent.
  std::string Serial() const { return Gateway.value_or(""); }
  int Code() const { return IssueCode; }
  const std::string& Subject() const { return CodeSubject; }
  HealthIssue WithCodeSubject(std::string subject) const;
  HealthIssue IntoModel() const { return *this; }
  // Identifies the issue among the others: its site, gateway and device,
  // then its code and subject (or, without a code, its description).
  std::string MapKey() const;
  // Equal in description, organization, category, type, site, device,
  // gateway, muted flag and muted-by; identifiers, times and codes aside.
  bool Matches(const HealthIssue& other) const;
  std::string String() const;

  static constexpr std::string_view kFmtPackage = "model";
  static constexpr std::string_view kFmtName = "HealthIssue";
  static constexpr auto kFields = std::tuple{
      platform::record::F("ID", "id", &HealthIssue::ID),
      platform::record::F("IssueType", "type", &HealthIssue::IssueType),
      platform::record::F("IssueStatus", "status", &HealthIssue::IssueStatus),
      platform::record::F("SiteName", "siteName", &HealthIssue::SiteName,
                          platform::record::Omit::Absent),
      platform::record::F("Gateway", "gateway", &HealthIssue::Gateway,
                          platform::record::Omit::Absent),
      platform::record::F("DeviceID", "deviceId", &HealthIssue::DeviceID,
                          platform::record::Omit::Absent),
      platform::record::F("ConfigType", "configType", &HealthIssue::ConfigType,
                          platform::record::Omit::Absent),
      platform::record::F("CreatedAt", "createdAt", &HealthIssue::CreatedAt),
      platform::record::F("Muted", "muted", &HealthIssue::Muted),
      platform::record::F("MutedAt", "mutedAt", &HealthIssue::MutedAt,
                          platform::record::Omit::Absent),
      platform::record::F("MutedBy", "mutedBy", &HealthIssue::MutedBy,
                          platform::record::Omit::Absent),
      platform::record::F("Category", "category", &HealthIssue::Category),
      platform::record::F("Description", "description", &HealthIssue::Description),
      platform::record::F("IssueCode", "code", &HealthIssue::IssueCode),
      platform::record::F("CodeSubject", "codeSubject", &HealthIssue::CodeSubject),
  };
  bool operator==(const HealthIssue&) const = default;
};

// The health of one site: its own status and those of its gateways and
// devices.
struct SiteHealth {
  std::string OrgID;
  std::string SiteName;
  shared::health::Status Status;
  shared::health::Status GatewayStatus;
  int ActiveGatewayCount = 0;
  shared::health::IssueCount GatewayIssueCount;
  shared::health::Status DeviceStatus;
  int ActiveDeviceCount = 0;
  shared::health::IssueCount DeviceIssueCount;
  platform::Time CreatedAt;
  platform::Time UpdatedAt;  // not in JSON
  std::optional<shared::health::Status> PreviousStatus;
  platform::Time StatusChangedAt;
  std::vector<HealthIssue> Issues;
  bool InMaintenanceWindow = false;

  norvik::Status Validate() const;
  // True when both the organization and the site name are empty.
  bool IsEmpty() const { return OrgID.empty() && SiteName.empty(); }
  SiteHealth WithStatus(shared::health::Status status) const;
  SiteHealth IntoModel() const { return *this; }
  // The first issue with that identifier.
  std::optional<HealthIssue> GetIssueById(std::int64_t id) const;

  static constexpr std::string_view kFmtPackage = "model";
  static constexpr std::string_view kFmtName = "SiteHealth";
  static constexpr auto kFields = std::tuple{
      platform::record::F("OrgID", "orgID", &SiteHealth::OrgID),
      platform::record::F("SiteName", "siteName", &SiteHealth::SiteName),
      platform::record::F("Status", "status", &SiteHealth::Status),
      platform::record::F("GatewayStatus", "gatewayStatus", &SiteHealth::GatewayStatus,
                          platform::record::Omit::Empty),
      platform::record::F("ActiveGatewayCount", "gatewayCount", &SiteHealth::ActiveGatewayCount),
      platform::record::F("GatewayIssueCount", "gatewayIssueCount", &SiteHealth::GatewayIssueCount),
      platform::record::F("DeviceStatus", "deviceStatus", &SiteHealth::DeviceStatus,
                          platform::record::Omit::Empty),
      platform::record::F("ActiveDeviceCount", "deviceCount", &SiteHealth::ActiveDeviceCount),
      platform::record::F("DeviceIssueCount", "deviceIssueCount", &SiteHealth::DeviceIssueCount),
      platform::record::F("CreatedAt", "createdAt", &SiteHealth::CreatedAt),
      platform::record::F("PreviousStatus", "previousStatus", &SiteHealth::PreviousStatus,
                          platform::record::Omit::Absent),
      platform::record::F("StatusChangedAt", "statusChangedAt", &SiteHealth::StatusChangedAt),
      platform::record::F("Issues", "issues", &SiteHealth::Issues, platform::record::Omit::Empty),
      platform::record::F("InMaintenanceWindow", "inMaintenanceWindow",
                          &SiteHealth::InMaintenanceWindow),
  };
  bool operator==(const SiteHealth&) const = default;
};

// The health of one gateway, as `gateway health` reads it.
struct GatewayHealth {
  std::string OrgID;
  std::string SiteName;
  std::string GatewaySerial;
  shared::health::Status Status;
  platform::Time CreatedAt;
  platform::Time UpdatedAt;  // not in JSON
  std::optional<shared::health::Status> PreviousStatus;
  platform::Time StatusChangedAt;

  norvik::Status Validate() const;
  // True when both the organization and the serial are empty.
  bool IsEmpty() const { return OrgID.empty() && GatewaySerial.empty(); }
  GatewayHealth WithStatus(shared::health::Status status) const;
  GatewayHealth IntoModel() const { return *this; }

  static constexpr std::string_view kFmtPackage = "model";
  static constexpr std::string_view kFmtName = "GatewayHealth";
  static constexpr auto kFields = std::tuple{
      platform::record::F("OrgID", "orgID", &GatewayHealth::OrgID),
      platform::record::F("SiteName", "siteName", &GatewayHealth::SiteName,
                          platform::record::Omit::Empty),
      platform::record::F("GatewaySerial", "gatewaySerial", &GatewayHealth::GatewaySerial),
      platform::record::F("Status", "status", &GatewayHealth::Status),
      platform::record::F("CreatedAt", "createdAt", &GatewayHealth::CreatedAt),
      platform::record::F("PreviousStatus", "previousStatus", &GatewayHealth::PreviousStatus,
                          platform::record::Omit::Absent),
      platform::record::F("StatusChangedAt", "statusChangedAt", &GatewayHealth::StatusChangedAt),
  };
  bool operator==(const GatewayHealth&) const = default;
};

// The health of one device.
struct DeviceHealth {
  std::string OrgID;
  std::string SiteName;
  std::string DeviceID;
  std::string PrimaryGateway;  // serial of the device's primary gateway
  shared::health::Status Status;
  platform::Time CreatedAt;
  platform::Time UpdatedAt;  // not in JSON
  std::optional<shared::health::Status> PreviousStatus;
  platform::Time StatusChangedAt;

  norvik::Status Validate() const;
  // True when both the organization and the device identifier are empty.
  bool IsEmpty() const { return OrgID.empty() && DeviceID.empty(); }
  DeviceHealth WithStatus(shared::health::Status status) const;
  DeviceHealth IntoModel() const { return *this; }

  static constexpr std::string_view kFmtPackage = "model";
  static constexpr std::string_view kFmtName = "DeviceHealth";
  static constexpr auto kFields = std::tuple{
      platform::record::F("OrgID", "orgID", &DeviceHealth::OrgID),
      platform::record::F("SiteName", "siteName", &DeviceHealth::SiteName,
                          platform::record::Omit::Empty),
      platform::record::F("DeviceID", "deviceId", &DeviceHealth::DeviceID),
      platform::record::F("PrimaryGateway", "primaryGateway", &DeviceHealth::PrimaryGateway),
      platform::record::F("Status", "status", &DeviceHealth::Status),
      platform::record::F("CreatedAt", "createdAt", &DeviceHealth::CreatedAt),
      platform::record::F("PreviousStatus", "previousStatus", &DeviceHealth::PreviousStatus,
                          platform::record::Omit::Absent),
      platform::record::F("StatusChangedAt", "statusChangedAt", &DeviceHealth::StatusChangedAt),
  };
  bool operator==(const DeviceHealth&) const = default;
};

}  // namespace norvik::model
