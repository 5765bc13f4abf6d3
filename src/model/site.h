// Sites: the gateways at one place and what applies to all of them (time
// zone, maintenance window, gateway behaviour, tags, configuration variables
// and site configurations).
//
// A site with its associated data (SiteMarshal) is the site extended by what
// the service adds to it. It derives from Site, so every operation of a site
// acts on its site part, and its record table starts with the site's fields,
// which therefore travel in the same JSON object.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "marshal/configuration_state.h"
#include "marshal/configuration_variables.h"
#include "model/health.h"
#include "model/maintenance_window.h"
#include "model/tag.h"
#include "platform/record.h"
#include "platform/time.h"
#include "shared/comparison/comparison.h"
#include "shared/errors/error.h"

namespace norvik::model {

// Whether a gateway that was offline for a whole maintenance window and comes
// online after it closed receives that window's changes at once (true) or
// waits for the next window (false).
struct SiteGatewayBehavior {
  bool ConfigureAfterMaintenanceWindow = false;

  static constexpr std::string_view kFmtPackage = "model";
  static constexpr std::string_view kFmtName = "SiteGatewayBehavior";
  static constexpr auto kFields = std::tuple{
      platform::record::F("ConfigureAfterMaintenanceWindow", "configureAfterMaintenanceWindow",
                          &SiteGatewayBehavior::ConfigureAfterMaintenanceWindow)};
  bool operator==(const SiteGatewayBehavior&) const = default;
};

// Both absent, or both present with the same flag.
bool Equal(const std::optional<SiteGatewayBehavior>& a,
           const std::optional<SiteGatewayBehavior>& b);

// How the site's gateways stand: online and offline, and with the site's
// configurations applied, pending or failed.
struct SiteGatewaysSummary {
  int Online = 0;
  int Offline = 0;
  int Applied = 0;
  int Pending = 0;
  int Errored = 0;
  // The site's gateways are healthy.
  bool Health = false;
  // Serials of the unhealthy gateways.
  std::vector<std::string> Unhealthy;

  static constexpr std::string_view kFmtPackage = "model";
  static constexpr std::string_view kFmtName = "SiteGatewaysSummary";
  static constexpr auto kFields = std::tuple{
      platform::record::F("Online", "online", &SiteGatewaysSummary::Online),
      platform::record::F("Offline", "offline", &SiteGatewaysSummary::Offline),
      platform::record::F("Applied", "applied", &SiteGatewaysSummary::Applied),
      platform::record::F("Pending", "pending", &SiteGatewaysSummary::Pending),
      platform::record::F("Errored", "errored", &SiteGatewaysSummary::Errored),
      platform::record::F("Health", "health", &SiteGatewaysSummary::Health),
      platform::record::F("Unhealthy", "unhealthy", &SiteGatewaysSummary::Unhealthy),
  };
  bool operator==(const SiteGatewaysSummary&) const = default;
};

// The cloud of a site's gateways and how far they have moved to it. The
// client only ever sets the cloud.
struct CloudSettings {
  struct Status {
    int Applied = 0;
    int Pending = 0;

    static constexpr std::string_view kFmtPackage = "model";
    static constexpr std::string_view kFmtName = "Status";
    static constexpr auto kFields =
        std::tuple{platform::record::F("Applied", "applied", &Status::Applied),
                   platform::record::F("Pending", "pending", &Status::Pending)};
    bool operator==(const Status&) const = default;
  };

  std::string Cloud;
  struct Status Status;
  std::vector<std::string> AppliedGWs;
  std::vector<std::string> PendingGWs;

  static constexpr std::string_view kFmtPackage = "model";
  static constexpr std::string_view kFmtName = "CloudSettings";
  static constexpr auto kFields = std::tuple{
      platform::record::F("Cloud", "cloud", &CloudSettings::Cloud),
      platform::record::F("Status", "status", &CloudSettings::Status),
      platform::record::F("AppliedGWs", "appliedGateways", &CloudSettings::AppliedGWs),
      platform::record::F("PendingGWs", "pendingGateways", &CloudSettings::PendingGWs),
  };
  bool operator==(const CloudSettings&) const = default;
};

// A partial change of a site: an absent field leaves the site's value alone,
// a present empty text clears it.
struct SiteUpdate {
  std::optional<std::string> Description;
  std::optional<SiteGatewayBehavior> GatewayBehavior;
  std::optional<std::string> Location;
  std::optional<std::string> TimezoneLocation;
  std::optional<std::string> Cloud;

  // Description, gateway behaviour, location and time zone all absent (the
  // cloud does not count).
  bool IsEmpty() const;
  // The present time zone and cloud, as a site validates them.
  Status Validate() const;

  static constexpr std::string_view kFmtPackage = "model";
  static constexpr std::string_view kFmtName = "SiteUpdate";
  static constexpr auto kFields = std::tuple{
      platform::record::F("Description", "description", &SiteUpdate::Description,
                          platform::record::Omit::Absent),
      platform::record::F("GatewayBehavior", "gatewayBehavior", &SiteUpdate::GatewayBehavior,
                          platform::record::Omit::Absent),
      platform::record::F("Location", "location", &SiteUpdate::Location,
                          platform::record::Omit::Absent),
      platform::record::F("TimezoneLocation", "timezone", &SiteUpdate::TimezoneLocation,
                          platform::record::Omit::Absent),
      platform::record::F("Cloud", "cloud", &SiteUpdate::Cloud, platform::record::Omit::Absent),
  };
  bool operator==(const SiteUpdate&) const = default;
};

// A tag to put on a site: its key under "tag", and its value.
struct SiteTagRequest {
  std::string Tag;
  std::string Value;

  static constexpr std::string_view kFmtPackage = "model";
  static constexpr std::string_view kFmtName = "SiteTagRequest";
  static constexpr auto kFields =
      std::tuple{platform::record::F("Tag", "tag", &SiteTagRequest::Tag),
                 platform::record::F("Value", "value", &SiteTagRequest::Value)};
  bool operator==(const SiteTagRequest&) const = default;
};

struct SiteMarshal;

struct Site {
  std::string Created;
  std::string Description;
  std::optional<SiteGatewayBehavior> GatewayBehavior;
  // Free text about the physical location.
  std::string Location;
  // Unique within the organization; obeys the name rule.
  std::string Name;
  std::string OrganizationID;  // not in JSON
  std::vector<Tag> Tags;
  // An IANA zone name; empty means UTC.
  std::string TimezoneLocation;
  std::string Updated;
  std::string UpdatedBy;
  // "AWS", "Azure" or "Unmanaged", any case; not in JSON.
  std::string Cloud;

  // Name and organization, the name rule, the cloud, the time zone, then the
  // gateway behaviour; the first failure as a shared error record.
  Status Validate() const;
  // Validate, logging a failure as a warning.
  bool Valid() const;
  // Copies every present field of the update.
  void ApplyUpdate(const SiteUpdate& update);
  // mwIDFromOrgAndSiteName of the organization and the name.
  Result<std::string> GetMaintenanceWindowID() const;
  // The instant in the site's zone (UTC when none is set).
  Result<platform::Time> LocalTime(const platform::Time& t) const;
  // A site with associated data holding a copy of this site (only its site
  // part, on a SiteMarshal) and of the window; nothing else.
  SiteMarshal ToMarshal(const std::optional<MaintenanceWindow>& window) const;
  // The site part, copied.
  Site IntoModel() const { return *this; }
  // "<Site %s (%s)>" with name and organization.
  std::string String() const;

  static constexpr std::string_view kFmtPackage = "model";
  static constexpr std::string_view kFmtName = "Site";
  static constexpr auto kFields = std::tuple{
      platform::record::F("Created", "created", &Site::Created, platform::record::Omit::Empty),
      platform::record::F("Description", "description", &Site::Description,
                          platform::record::Omit::Empty),
      platform::record::F("GatewayBehavior", "gatewayBehavior", &Site::GatewayBehavior,
                          platform::record::Omit::Absent),
      platform::record::F("Location", "location", &Site::Location, platform::record::Omit::Empty),
      platform::record::F("Name", "name", &Site::Name),
      platform::record::F("Tags", "tags", &Site::Tags, platform::record::Omit::Empty),
      platform::record::F("TimezoneLocation", "timezone", &Site::TimezoneLocation,
                          platform::record::Omit::Empty),
      platform::record::F("Updated", "updated", &Site::Updated, platform::record::Omit::Empty),
      platform::record::F("UpdatedBy", "updatedBy", &Site::UpdatedBy,
                          platform::record::Omit::Empty),
  };
  bool operator==(const Site&) const = default;
};

// A site with the data the service keeps beside it. Its JSON object holds the
// site's keys followed by these.
struct SiteMarshal : Site {
  // Serials of the site's gateways.
  std::vector<std::string> Gateways;
  std::optional<SiteGatewaysSummary> GatewaysSummary;
  std::optional<model::MaintenanceWindow> MaintenanceWindow;
  // Written as null when absent, as [] when empty.
  std::optional<std::vector<marshal::SiteConfigurationVariable>> Variables;
  // Current and scheduled configurations.
  std::vector<marshal::SiteConfiguration> SiteConfigs;
  std::vector<std::string> SiteContacts;
  std::optional<model::CloudSettings> CloudSettings;
  SiteHealth HealthStatus;

  static constexpr std::string_view kWrongTypeFormat =
      "comparing model.SiteMarshal to non-model.SiteMarshal: %v";
  // The site's fields, the window and the cloud and contacts; gateways,
  // summaries, variables, configurations and health are not compared.
  shared::comparison::Equality IsEqualTo(const shared::comparison::Value& other) const;

  static constexpr std::string_view kFmtPackage = "model";
  static constexpr std::string_view kFmtName = "SiteMarshal";
  static constexpr auto kFields = std::tuple_cat(
      Site::kFields,
      std::tuple{
          platform::record::F("Gateways", "gateways", &SiteMarshal::Gateways,
                              platform::record::Omit::Empty),
          platform::record::F("GatewaysSummary", "gatewaysSummary", &SiteMarshal::GatewaysSummary,
                              platform::record::Omit::Absent),
          platform::record::F("MaintenanceWindow", "maintenanceWindow",
                              &SiteMarshal::MaintenanceWindow, platform::record::Omit::Absent),
          platform::record::F("Variables", "Variables", &SiteMarshal::Variables),
          platform::record::F("SiteConfigs", "configurations", &SiteMarshal::SiteConfigs,
                              platform::record::Omit::Empty),
          platform::record::F("SiteContacts", "siteContacts", &SiteMarshal::SiteContacts,
                              platform::record::Omit::Empty),
          platform::record::F("CloudSettings", "cloudSettings", &SiteMarshal::CloudSettings,
                              platform::record::Omit::Absent),
          platform::record::F("HealthStatus", "healthStatus", &SiteMarshal::HealthStatus),
      });
  bool operator==(const SiteMarshal&) const = default;
};

struct SitesList {
  std::vector<SiteMarshal> Sites;

  // By name, alphabetically (util::Alphabetical).
  void Sort();

  static constexpr std::string_view kFmtPackage = "model";
  static constexpr std::string_view kFmtName = "SitesList";
  static constexpr auto kFields =
      std::tuple{platform::record::F("Sites", "sites", &SitesList::Sites)};
  bool operator==(const SitesList&) const = default;
};

// The identifier of a site's maintenance window: "%s-%s" with the
// organization and the site name ("site has no organization ID", "site has no
// name" when either is empty).
Result<std::string> mwIDFromOrgAndSiteName(std::string_view organizationID,
                                           std::string_view siteName);

}  // namespace norvik::model
