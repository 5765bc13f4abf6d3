/*
 * Checks and prints devices and their properties, and tallies devices into a DevicesContext for
 * gateway, site and organization views. Add puts each device in the assigned or unassigned list
 * and counts assigned ones by health. SortDevices orders both lists by ID. The To*ContextMessage
 * methods copy the whole context and stamp it with the owner's identity.
 */
#include "model/device.h"

#include <algorithm>

#include "model/gateway.h"
#include "model/organization.h"
#include "model/site.h"
#include "platform/log.h"
#include "shared/errors/error.h"

namespace norvik::model {

namespace {

using shared::errors::Newf;

// IDs are compared as plain strings. std::sort is not stable, so devices with equal IDs may end up
// in any order.
bool ByID(const Device& a, const Device& b) { return a.ID < b.ID; }

}  // namespace

Status Device::Validate() const {
  constexpr std::string_view kMissing = "device missing required property '%s'";
  // Fields are checked in this order and only the first missing one is reported.
  if (ID.empty()) return Fail(Newf(kMissing, "ID"));
  if (Gateway.empty()) return Fail(Newf(kMissing, "Gateway"));
  if (Org.empty()) return Fail(Newf(kMissing, "Org ID"));
  if (LastUpdated.IsZero()) return Fail(Newf(kMissing, "Last Update"));
  if (SnapshotInterval.IsZero()) return Fail(Newf(kMissing, "Snapshot Interval"));
  return {};
}

std::string Device::String() const {
  // An empty ID is printed as an absent device.
  if (ID.empty()) return "device was nil";
  return platform::Sprintf("Device: [%s]; Gateway: [%s]; Org: [%s]", ID, Gateway, Org);
}

Status DeviceProp::Validate() const {
  constexpr std::string_view kMissing = "device prop missing required property '%s'";
  if (DeviceID.empty()) return Fail(Newf(kMissing, "ID"));
  if (Gateway.empty()) return Fail(Newf(kMissing, "Gateway"));
  if (Org.empty()) return Fail(Newf(kMissing, "Org ID"));
  if (Name.empty()) return Fail(Newf(kMissing, "Name"));
  return {};
}

std::string DeviceProp::String() const {
  return platform::Sprintf("Prop: '%s'; Device: '%s'; Gateway: [%s]; Org: [%s]", Name, DeviceID,
                           Gateway, Org);
}

void DevicesContext::Add(const Device& device) {
  // A device without an ID is logged and dropped, and lands in no list and no count.
  if (device.ID.empty()) {
    platform::log::Error("caught attempt to add nil device to DevicesContext");
    return;
  }
  if (!device.Assigned) {
    Unassigned.push_back(device);
    ++Stats.Unassigned;
    return;
  }
  Assigned.push_back(device);
  // Any health other than OK or Warn counts as Error.
  if (device.Health == shared::health::kOK) {
    ++Stats.OK;
  } else if (device.Health == shared::health::kWarn) {
    ++Stats.Warn;
  } else {
    ++Stats.Error;
  }
}

void DevicesContext::SortDevices() {
  std::sort(Assigned.begin(), Assigned.end(), ByID);
  std::sort(Unassigned.begin(), Unassigned.end(), ByID);
}

GWDevicesContext DevicesContext::ToGatewayContextMessage(const model::Gateway& gateway) const {
  GWDevicesContext out;
  // Assigning through the base-class reference copies the lists and counts into the message, and
  // the owner's fields are filled in below.
  static_cast<DevicesContext&>(out) = *this;
  out.Gateway = gateway.Serial();
  out.OrgID = gateway.OrganizationID();
  return out;
}

SiteDevicesContext DevicesContext::ToSiteContextMessage(const model::Site& site) const {
  SiteDevicesContext out;
  static_cast<DevicesContext&>(out) = *this;
  out.Site = site.Name;
  out.OrgID = site.OrganizationID;
  return out;
}

OrgDevicesContext DevicesContext::ToOrgContextMessage(
    const model::Organization& organization) const {
  OrgDevicesContext out;
  static_cast<DevicesContext&>(out) = *this;
  out.Org = organization.Name();
  out.OrgID = organization.ID();
  return out;
}

}  // namespace norvik::model
