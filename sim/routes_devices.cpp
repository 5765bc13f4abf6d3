// Bluetooth devices: listed for the organization, a site or a gateway, and
// one device with its properties and health. Lists are made with the
// client's own device context, so their counters follow its rules.
#include <functional>

#include "model/device.h"
#include "platform/format.h"
#include "platform/record.h"
#include "sim/service.h"

namespace norvik::sim {
namespace {

using platform::Sprintf;

// The organization every lookup in these routes is limited to.
const std::string& CallerOrganization(const RouteContext& ctx) {
  return ctx.caller->identity.organization;
}

using Devices = std::map<std::string, TrackedDevice>;

// For an organization without devices, a reference to a static empty map is returned. The
// reference stays valid after the lock is released, and callers never need a null check.
const Devices& DevicesOf(const State& state, const std::string& organization) {
  static const Devices kNone;
  auto it = state.devices.byOrganization.find(organization);
  return it == state.devices.byOrganization.end() ? kNone : it->second;
}

// The devices whose records `wanted` picks (each device's own record, and,
// with `sightings`, other gateways' views of it), counted and sorted.
model::DevicesContext ListDevices(const Devices& devices,
                                  const std::function<bool(const model::Device&)>& wanted,
                                  bool sightings) {
  // Each record that passes the filter is added and counted by its own type. With sightings on,
  // one device can therefore be counted several times.
  model::DevicesContext context;
  auto add = [&](const model::Device& d) {
    if (!wanted(d)) return;
    context.Add(d);
    ++context.Stats.DeviceTypes[d.Type];
  };
  for (const auto& [id, tracked] : devices) {
    add(tracked.device);
    if (sightings) {
      for (const auto& seen : tracked.sightings) add(seen);
    }
  }
  // Sorting runs once, after every record has been added.
  context.SortDevices();
  return context;
}

// A site is known while a gateway or a device of the organization is there.
bool KnownSite(const State& state, const std::string& organization, const std::string& site) {
  // Gateways are searched across the whole fleet and matched by organization ID and site name.
  // Devices are searched only within the organization.
  for (const auto& [serial, gw] : state.fleet.Gateways()) {
    if (gw.OrganizationID == organization && gw.SiteName == site) return true;
  }
  for (const auto& [id, tracked] : DevicesOf(state, organization)) {
    if (tracked.device.Site == site) return true;
  }
  return false;
}

Answer DeviceNotFound(const std::string& id) {
  return Answer::Error(404, "not_found", Sprintf("device %s not found", id));
}

}  // namespace

void AddDeviceRoutes(Router& router, Service& service) {
  // Lists every device's own record in the organization. Other gateways' sightings are left out.
  router.Add("GET", "/v1/devices", Access::Credentials, [&service](const RouteContext& ctx) {
    const std::string& org = CallerOrganization(ctx);
    std::lock_guard lock(service.state().mu);
    const State& state = service.state();
    model::OrgDevicesContext out;
    // The assignment fills only the shared device-context part of the answer. The organization
    // fields are set afterwards, so the assignment cannot overwrite them.
    static_cast<model::DevicesContext&>(out) = ListDevices(
        DevicesOf(state, org), [](const model::Device&) { return true; }, false);
    out.Org = state.OrganizationName(org);
    out.OrgID = org;
    return Answer::Record(200, out);
  });

  // Before /v1/devices/{deviceID}/health, which the same number of segments
  // would fit.
  router.Add(
      "GET", "/v1/devices/site/{site}", Access::Credentials, [&service](const RouteContext& ctx) {
        const std::string& org = CallerOrganization(ctx);
        const std::string& site = ctx.params.at("site");
        std::lock_guard lock(service.state().mu);
        const State& state = service.state();
        // An unknown site answers 404. A known site with no matching devices answers 200 with an
        // empty list.
        if (!KnownSite(state, org, site)) {
          return Answer::Error(404, "not_found", Sprintf("site %s not found", site));
        }
        model::SiteDevicesContext out;
        static_cast<model::DevicesContext&>(out) = ListDevices(
            DevicesOf(state, org), [&](const model::Device& d) { return d.Site == site; }, false);
        out.Site = site;
        out.OrgID = org;
        return Answer::Record(200, out);
      });

  router.Add("GET", "/v1/devices/gateway/{serial}", Access::Credentials,
             [&service](const RouteContext& ctx) {
               const std::string& org = CallerOrganization(ctx);
               const std::string& serial = ctx.params.at("serial");
               std::lock_guard lock(service.state().mu);
               const State& state = service.state();
               // Only gateways of the caller's organization are found. Any other serial answers
               // 404.
               if (state.fleet.Find(org, serial) == nullptr) {
                 return Answer::Error(404, "not_found", Sprintf("gateway %s not found", serial));
               }
               model::GWDevicesContext out;
               // Sightings are included, so records in which this gateway saw a device are listed
               // too, even when the device's own record names another gateway.
               static_cast<model::DevicesContext&>(out) = ListDevices(
                   DevicesOf(state, org),
                   [&](const model::Device& d) { return d.Gateway == serial; }, true);
               out.Gateway = serial;
               out.OrgID = org;
               return Answer::Record(200, out);
             });

  router.Add("GET", "/v1/devices/{deviceID}", Access::Credentials,
             [&service](const RouteContext& ctx) {
               const std::string& id = ctx.params.at("deviceID");
               std::lock_guard lock(service.state().mu);
               const Devices& devices = DevicesOf(service.state(), CallerOrganization(ctx));
               auto it = devices.find(id);
               if (it == devices.end()) return DeviceNotFound(id);
               const TrackedDevice& tracked = it->second;
               model::DeviceContext out;
               // The answer holds the device's own record and all of its sightings. The type
               // counter is raised once, for the device's own record only.
               out.Device = tracked.device;
               out.Props = tracked.props;
               out.HealthStatus = tracked.device.Health;
               // HealthChangedAt is set only when a health record exists. Otherwise it keeps its
               // default.
               if (tracked.health) out.HealthChangedAt = tracked.health->StatusChangedAt;
               out.Add(tracked.device);
               for (const auto& seen : tracked.sightings) out.Add(seen);
               ++out.Stats.DeviceTypes[tracked.device.Type];
               return Answer::Record(200, out);
             });

  router.Add("GET", "/v1/devices/{deviceID}/health", Access::Credentials,
             [&service](const RouteContext& ctx) {
               const std::string& id = ctx.params.at("deviceID");
               std::lock_guard lock(service.state().mu);
               const Devices& devices = DevicesOf(service.state(), CallerOrganization(ctx));
               auto it = devices.find(id);
               if (it == devices.end()) return DeviceNotFound(id);
               // Two cases answer 404: a device that is unknown, and a device that is known but
               // has no health record yet.
               if (!it->second.health) {
                 return Answer::Error(404, "not_found",
                                      Sprintf("no health record for device %s", id));
               }
               return Answer::Record(200, *it->second.health);
             });
}

}  // namespace norvik::sim
