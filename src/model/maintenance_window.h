// A site's maintenance window: the recurring stretch of time in which the
// service may change the site's gateways. A window lasts DurationMinutes and
// opens as its cadence says; all times are UTC.
//
// Openings are computed from an instant given by the caller or from a clock
// (timecalc::Clock), so that tests can fix "now".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "internal/timecalc/timecalc.h"
#include "model/cadence.h"
#include "platform/record.h"
#include "platform/time.h"
#include "shared/comparison/comparison.h"
#include "shared/errors/error.h"

namespace norvik::model {

struct SiteMarshal;

// Shortest and longest window, in minutes.
inline constexpr std::int64_t kMinWindowMinutes = 480;
inline constexpr std::int64_t kMaxWindowMinutes = 1440;

struct MaintenanceWindow {
  // The site's GetMaintenanceWindowID: organization and site name joined by a
  // hyphen.
  std::string ID;
  std::optional<model::Cadence> Cadence;
  std::int64_t DurationMinutes = 0;
  std::string CreatedAt;
  std::string UpdatedAt;
  std::string LastTriggered;
  std::string UpdatedBy;
  std::string OrgID;
  std::string SiteName;
  // As the service computed and formatted it.
  std::string NextOpening;
  // Whether the window was open when the service answered.
  bool OpenNow = false;

  // The duration (480 to 1440 minutes), then the cadence's rules by its type.
  Status ValidateContent() const;
  // ValidateContent, then the identifier, organization, updated-by, the two
  // times and the site name must be set ("%v is required").
  Status Validate() const;
  Status validateDuration() const;

  // No positive duration, and no cadence or an empty one.
  bool IsEmpty() const;

  // Takes the other window's duration when it is not 0, and its cadence, as a
  // whole, when it has one.
  void ApplyUpdate(const MaintenanceWindow& other);

  // Replaces this window by one holding only the site window's duration and
  // cadence (ongoing when it has none) and the site's name.
  Status FromSiteMarshal(const SiteMarshal& site);

  // The next opening at or after now ("ongoing": now itself).
  Result<platform::Time> NextStartTime(const internal::timecalc::Clock& clock = {}) const;
  // Whether the window is open now; "ongoing" is always open. The window is
  // closed at the exact instant of its end and of its opening.
  Result<bool> IsOpenNow(const internal::timecalc::Clock& clock = {}) const;
  // Open now and for at least 8 more hours; "ongoing" always.
  bool OpenForMinimumDuration(const internal::timecalc::Clock& clock = {}) const;

  // The next and previous opening relative to any instant.
  Result<platform::Time> nextStartFrom(const platform::Time& t) const;
  Result<platform::Time> previousStartFrom(const platform::Time& t) const;

  static constexpr std::string_view kWrongTypeFormat =
      "comparing marshal.MaintenanceWindow to non-marshal.MaintenanceWindow: %v";
  // The duration, then the cadence; nothing else.
  shared::comparison::Equality IsEqualTo(const shared::comparison::Value& other) const;

  // The service names the type marshal.MaintenanceWindow in its messages.
  static constexpr std::string_view kFmtPackage = "marshal";
  static constexpr std::string_view kFmtName = "MaintenanceWindow";
  static constexpr auto kFields = std::tuple{
      platform::record::F("ID", "ID", &MaintenanceWindow::ID),
      platform::record::F("Cadence", "cadence", &MaintenanceWindow::Cadence),
      platform::record::F("DurationMinutes", "durationMinutes",
                          &MaintenanceWindow::DurationMinutes),
      platform::record::F("CreatedAt", "CreatedAt", &MaintenanceWindow::CreatedAt),
      platform::record::F("UpdatedAt", "UpdatedAt", &MaintenanceWindow::UpdatedAt),
      platform::record::F("LastTriggered", "LastTriggered", &MaintenanceWindow::LastTriggered),
      platform::record::F("UpdatedBy", "UpdatedBy", &MaintenanceWindow::UpdatedBy),
      platform::record::F("OrgID", "OrgID", &MaintenanceWindow::OrgID),
      platform::record::F("SiteName", "SiteName", &MaintenanceWindow::SiteName),
      platform::record::F("NextOpening", "nextOpening", &MaintenanceWindow::NextOpening),
      platform::record::F("OpenNow", "openNow", &MaintenanceWindow::OpenNow),
  };
  bool operator==(const MaintenanceWindow&) const = default;

 private:
  bool IsOngoing() const;
  // The end of the window that opened at `start`.
  Result<platform::Time> EndFrom(const platform::Time& start) const;
};

}  // namespace norvik::model
