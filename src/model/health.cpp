/*
 * Validation and helpers for the health records. Each Validate walks its rules in a fixed order
 * and returns the first failure as a Newf error, or an empty Status when every rule holds. The
 * With… methods return edited copies and leave the original alone. For issues, MapKey builds a
 * text key from site, gateway, device and code, Matches compares a chosen subset of fields, and
 * String renders a one-line summary with a dump of every listed field.
 */
#include "model/health.h"

#include <utility>

#include "shared/errors/error.h"

namespace norvik::model {

namespace {

using shared::errors::Newf;

const std::string kIssueSite = "site";
const std::string kIssueGateway = "gateway";
const std::string kIssueDevice = "device";

}  // namespace

// ---- health issue -------------------------------------------------------------

norvik::Status HealthIssue::Validate() const {
  if (OrgID.empty()) return Fail(Newf("org id is required"));
  if (IssueType == kIssueSite && !SiteName) return Fail(Newf("site name is required"));
  // Type checks come before the status, category and description checks, so an issue with a bad
  // type reports only that.
  if (IssueType != kIssueDevice && IssueType != kIssueGateway) {
    return Fail(Newf("invalid issue type, must be one of 'device' or 'gateway'"));
  }
  if (!IssueStatus.IsValid()) {
    return Fail(Newf("issue status is required and must be a valid value (%v)",
                     shared::health::ValidStatuses()));
  }
  if (Category.empty()) return Fail(Newf("issue category is required"));
  if (Description.empty()) return Fail(Newf("issue description is required"));
  // A gateway issue needs a serial and must not name a device; it may still carry a ConfigType.
  if (IssueType == kIssueGateway) {
    if (!Gateway) {
      return Fail(Newf("invalid empty gateway serial, must be valid for gateway issue type"));
    }
    if (DeviceID) return Fail(Newf("device id cannot be populated for a gateway issue"));
  }
  // A device issue needs a device id and must not carry a ConfigType; a Gateway value is allowed
  // alongside it.
  if (IssueType == kIssueDevice) {
    if (!DeviceID) {
      return Fail(Newf("invalid empty device id, must be valid for device issue type"));
    }
    if (ConfigType) return Fail(Newf("config id cannot be populated for a device issue"));
  }
  // Muted, MutedAt and MutedBy must agree: a muted issue needs both others present, an unmuted one
  // needs both absent; for example, Muted false with MutedBy set fails.
  if (Muted) {
    if (!MutedAt) return Fail(Newf("muted at must be populated for a muted issue"));
    if (!MutedBy) return Fail(Newf("muted by must be populated for a muted issue"));
  } else {
    if (MutedAt) return Fail(Newf("muted must be true if muted at is populated"));
    if (MutedBy) return Fail(Newf("muted must be true if muted by is populated"));
  }
  return {};
}

HealthIssue HealthIssue::WithCodeSubject(std::string subject) const {
  HealthIssue copy = *this;
  copy.CodeSubject = std::move(subject);
  return copy;
}

// Each present optional adds its value and an underscore, even when that value is empty; a
// positive code then adds the code and subject, otherwise the description. Example: site north,
// gateway GW1, no device, code 12, subject fan gives north_GW1_12_fan; with code 0 and description
// Offline it gives north_GW1_Offline.
std::string HealthIssue::MapKey() const {
  std::string key;
  if (SiteName) key += *SiteName + "_";
  if (Gateway) key += *Gateway + "_";
  if (DeviceID) key += *DeviceID + "_";
  if (IssueCode > 0) {
    key += std::to_string(IssueCode) + "_" + CodeSubject;
  } else {
    key += Description;
  }
  return key;
}

// Leaves out ID, IssueStatus, ConfigType, CreatedAt, MutedAt, IssueCode and CodeSubject, so two
// copies of one issue taken at different times can still match.
bool HealthIssue::Matches(const HealthIssue& other) const {
  return Description == other.Description && OrgID == other.OrgID && Category == other.Category &&
         IssueType == other.IssueType && SiteName == other.SiteName && DeviceID == other.DeviceID &&
         Gateway == other.Gateway && Muted == other.Muted && MutedBy == other.MutedBy;
}

std::string HealthIssue::String() const {
  // The dump is the record's %#v form, built from its fields directly: the
  // general record form would ask String() for its text and never return.
  platform::FmtValue dump = [&]<std::size_t... I>(std::index_sequence<I...>) {
    // Walks kFields in order, so OrgID, which has no entry there, is missing from the dump.
    return platform::FmtValue::Record("model.HealthIssue",
                                      {std::string(std::get<I>(kFields).name)...},
                                      {platform::ToFmt(this->*(std::get<I>(kFields).member))...});
  }
  (std::make_index_sequence<platform::record::kFieldCount<HealthIssue>>{});
  // An absent MutedBy prints as empty, so the text then ends with the dump and a trailing space.
  return platform::Sprintf("Issue (%v) of type %s: %s, %#v %v", ID, IssueType, Description, dump,
                           MutedBy.value_or(""));
}

// ---- site health ----------------------------------------------------------------

norvik::Status SiteHealth::Validate() const {
  if (OrgID.empty()) return Fail(Newf("org id is required"));
  if (SiteName.empty()) return Fail(Newf("site name is required"));
  if (!Status.IsValid()) return Fail(Newf("invalid health status %s", Status));
  // The gateway status may be empty only with zero active gateways: a count of 2 with an empty
  // status fails, while a count of 0 passes with or without a valid status; the device status
  // below follows the same rules.
  if (!GatewayStatus.empty() && !GatewayStatus.IsValid()) {
    return Fail(Newf("invalid gateway status %s", GatewayStatus));
  }
  if (ActiveGatewayCount < 0) return Fail(Newf("invalid active gateway count"));
  if (ActiveGatewayCount > 0 && GatewayStatus.empty()) {
    return Fail(Newf("invalid gateway status, must be populated for a site with gateways"));
  }
  if (!DeviceStatus.empty() && !DeviceStatus.IsValid()) {
    return Fail(Newf("invalid device status %s", DeviceStatus));
  }
  if (ActiveDeviceCount < 0) return Fail(Newf("invalid active device count"));
  if (ActiveDeviceCount > 0 && DeviceStatus.empty()) {
    return Fail(Newf("invalid device status, must be populated for a site with devices"));
  }
  return {};
}

SiteHealth SiteHealth::WithStatus(shared::health::Status status) const {
  SiteHealth copy = *this;
  copy.Status = std::move(status);
  return copy;
}

// Linear scan that returns a copy of the first issue with that ID, so with duplicate IDs the later
// ones are never reached; nullopt when none matches.
std::optional<HealthIssue> SiteHealth::GetIssueById(std::int64_t id) const {
  for (const auto& issue : Issues) {
    if (issue.ID == id) return issue;
  }
  return std::nullopt;
}

// ---- gateway and device health ---------------------------------------------------

norvik::Status GatewayHealth::Validate() const {
  if (OrgID.empty()) return Fail(Newf("org id is required"));
  if (GatewaySerial.empty()) return Fail(Newf("gateway serial is required"));
  if (!Status.IsValid()) return Fail(Newf("invalid health status %s", Status));
  return {};
}

// Copy with only the status replaced; PreviousStatus and StatusChangedAt are not touched here.
GatewayHealth GatewayHealth::WithStatus(shared::health::Status status) const {
  GatewayHealth copy = *this;
  copy.Status = std::move(status);
  return copy;
}

norvik::Status DeviceHealth::Validate() const {
  if (OrgID.empty()) return Fail(Newf("org id is required"));
  if (DeviceID.empty()) return Fail(Newf("device id is required"));
  if (!Status.IsValid()) return Fail(Newf("invalid health status %s", Status));
  return {};
}

DeviceHealth DeviceHealth::WithStatus(shared::health::Status status) const {
  DeviceHealth copy = *this;
  copy.Status = std::move(status);
  return copy;
}

}  // namespace norvik::model
