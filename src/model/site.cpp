/*
 * Implements site validation, partial updates, maintenance-window identifiers, conversion to a
 * site with associated data, the comparison of such sites and sorting by name. Validate checks in
 * a fixed order and returns only the first failure. BadRequest gives most failures status 400, but
 * not a missing gateway behaviour. ApplyUpdate copies present fields without checking them, and
 * SiteUpdate::Validate is the check for the same fields.
 */
#include "model/site.h"

#include <algorithm>

#include "model/constants/cloud.h"
#include "model/names.h"
#include "platform/log.h"
#include "shared/errors/error.h"
#include "util/alphabetical.h"

namespace norvik::model {

using platform::Sprintf;
using shared::comparison::Equality;
using shared::comparison::Fields;
using shared::errors::Newf;

namespace {

constexpr int kBadRequest = 400;
constexpr std::string_view kRequiredFormat = "%v is required";

// Takes the error by value, sets HTTP 400 on the copy and returns it, so calls can wrap Newf
// directly.
Error BadRequest(Error e) {
  e.WithStatusCode(kBadRequest);
  return e;
}

Status ValidateCloud(std::string_view cloud) {
  if (!constants::IsValidCloud(cloud)) {
    return Fail(BadRequest(Newf("site cloud value must be AWS, Azure, or Unmanaged")));
  }
  return {};
}

// The empty zone means UTC; "Local" would depend on the machine that reads it.
Status ValidateTimezone(const std::string& zone) {
  // "Local" is rejected before the empty test. An empty zone succeeds without any load, while any
  // other name must load, e.g. "Europe/Oslo".
  if (zone == "Local") return Fail(BadRequest(Newf("unsupported timezone name Local")));
  if (zone.empty()) return {};
  auto loaded = platform::Location::Load(zone);
  if (!loaded) return Fail(BadRequest(Newf("invalid timezone location: %v", loaded.error())));
  return {};
}

}  // namespace

bool Equal(const std::optional<SiteGatewayBehavior>& a,
           const std::optional<SiteGatewayBehavior>& b) {
  return a == b;
}

bool SiteUpdate::IsEmpty() const {
  // An update carrying only a cloud reports empty, yet ApplyUpdate still copies that cloud.
  return !Description && !GatewayBehavior && !Location && !TimezoneLocation;
}

Status SiteUpdate::Validate() const {
  // The time zone is checked before the cloud, so an update bad in both reports only the zone.
  if (TimezoneLocation) {
    if (auto s = ValidateTimezone(*TimezoneLocation); !s) return s;
  }
  if (Cloud) return ValidateCloud(*Cloud);
  return {};
}

Status Site::Validate() const {
  // Name and organization presence come before the name rule, since validateNameForHV passes the
  // empty name.
  if (Name.empty()) return Fail(BadRequest(Newf(kRequiredFormat, "name")));
  if (OrganizationID.empty()) return Fail(BadRequest(Newf(kRequiredFormat, "organizationID")));
  if (auto s = validateNameForHV(Name); !s) return s;
  if (auto s = ValidateCloud(Cloud); !s) return s;
  if (auto s = ValidateTimezone(TimezoneLocation); !s) return s;
  // This failure alone carries no 400 status.
  if (!GatewayBehavior) return Fail(Newf(kRequiredFormat, "gatewayBehavior"));
  return {};
}

bool Site::Valid() const {
  auto s = Validate();
  if (s) return true;
  // The failure is logged, not returned; callers get only false.
  platform::log::Warningf("error validating site '%s' for org '%s': %v", Name, OrganizationID,
                          s.error());
  return false;
}

void Site::ApplyUpdate(const SiteUpdate& update) {
  // Present values are copied even when empty, so "" clears the field. GatewayBehavior is assigned
  // as the whole optional, which is present here.
  if (update.Description) Description = *update.Description;
  if (update.GatewayBehavior) GatewayBehavior = update.GatewayBehavior;
  if (update.Location) Location = *update.Location;
  if (update.TimezoneLocation) TimezoneLocation = *update.TimezoneLocation;
  if (update.Cloud) Cloud = *update.Cloud;
}

Result<std::string> Site::GetMaintenanceWindowID() const {
  return mwIDFromOrgAndSiteName(OrganizationID, Name);
}

Result<platform::Time> Site::LocalTime(const platform::Time& t) const {
  auto zone = platform::Location::Load(TimezoneLocation);
  // A zone that fails to load returns its load error instead of an instant.
  if (!zone) return Fail(zone.error());
  return t.In(*zone);
}

SiteMarshal Site::ToMarshal(const std::optional<model::MaintenanceWindow>& window) const {
  SiteMarshal out;
  // The assignment through the Site base copies only the site part. Gateways, summaries, variables
  // and the other added fields keep their defaults.
  static_cast<Site&>(out) = *this;
  out.MaintenanceWindow = window;
  return out;
}

std::string Site::String() const { return Sprintf("<Site %s (%s)>", Name, OrganizationID); }

Equality SiteMarshal::IsEqualTo(const shared::comparison::Value& other) const {
  auto [b, answer] = shared::comparison::Expect(*this, other);
  if (b == nullptr) return answer;
  return Fields()
      .Values(Created, b->Created, "site 'created' doesn't match. A: %s B: %s")
      .Values(Description, b->Description, "site 'description' doesn't match. A: %s B: %s")
      .General(GatewayBehavior, b->GatewayBehavior)
      .Values(Location, b->Location, "site 'location' doesn't match. A: %s B: %s")
      .Then([&] {
        // The windows are compared only when both exist. A window present on just one side passes
        // this step and is caught by the later presence check.
        if (!MaintenanceWindow || !b->MaintenanceWindow) return Equality::Equal();
        return shared::comparison::IsEqual(*MaintenanceWindow, *b->MaintenanceWindow);
      })
      .Values(Name, b->Name, "site 'name' doesn't match. A: %s B: %s")
      .General(Tags, b->Tags)
      .Values(TimezoneLocation, b->TimezoneLocation, "site 'timezone' doesn't match. A: %s B: %s")
      .Values(Updated, b->Updated, "site 'updated' doesn't match. A: %s B: %s")
      .Values(UpdatedBy, b->UpdatedBy, "site 'updatedBy' doesn't match. A: %s B: %s")
      .Check(MaintenanceWindow.has_value() == b->MaintenanceWindow.has_value(),
             "site 'Maintenance Window' doesn't match.")
      .Then([&] {
        // Only the cloud text is compared; status and the applied and pending gateway lists are
        // ignored.
        if (!CloudSettings && !b->CloudSettings) return Equality::Equal();
        if (!CloudSettings || !b->CloudSettings) {
          return Equality::Differ(Newf("site 'cloud' doesn't match."));
        }
        if (CloudSettings->Cloud == b->CloudSettings->Cloud) return Equality::Equal();
        return Equality::Differ(Newf("site 'cloud' doesn't match. A: %s B: %s",
                                     CloudSettings->Cloud, b->CloudSettings->Cloud));
      })
      .Then([&] {
        // The contacts' own mismatch reason is dropped in favour of a fixed message.
        if (shared::comparison::IsEqual(SiteContacts, b->SiteContacts).equal) {
          return Equality::Equal();
        }
        return Equality::Differ(Newf("site 'SiteContacts' doesn't match"));
      })
      .Result();
}

void SitesList::Sort() {
  // std::sort is not stable, so sites whose names compare equal may end in any order.
  std::sort(Sites.begin(), Sites.end(), [](const SiteMarshal& a, const SiteMarshal& b) {
    return util::Alphabetical(a.Name, b.Name);
  });
}

Result<std::string> mwIDFromOrgAndSiteName(std::string_view organizationID,
                                           std::string_view siteName) {
  // The organization is checked first. For example, "org1" and "Main Street" give "org1-Main
  // Street".
  if (organizationID.empty()) return Fail("site has no organization ID");
  if (siteName.empty()) return Fail("site has no name");
  return Sprintf("%s-%s", organizationID, siteName);
}

}  // namespace norvik::model
