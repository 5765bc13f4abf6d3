// The simulator's Bluetooth devices: each device's own record (assigned to
// its gateway, or only seen by it), the other gateways that see it, its
// properties and its health. Part of State, guarded by its mutex.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/device.h"
#include "model/health.h"

namespace norvik::sim {

struct TrackedDevice {
  // As its gateway reports it; Assigned tells whether the device belongs to
  // that gateway or is only seen by it.
  model::Device device;
  // As other gateways see it, none of them assigned.
  std::vector<model::Device> sightings;
  std::vector<model::DeviceProp> props;
  std::optional<model::DeviceHealth> health;
};

struct DevicesState {
  // By organization id, then device id.
  std::map<std::string, std::map<std::string, TrackedDevice>> byOrganization;
};

}  // namespace norvik::sim
