// The demo organization's Bluetooth devices, seen by the demo fleet's
// gateways: something of every kind the device views tell apart.
#pragma once

#include <string_view>

#include "sim/state.h"

namespace norvik::sim::demo {

// Assigned to the full gateway at Harbor, healthy, with properties, groups
// and a last advertisement; the faulty gateway sees it too.
inline constexpr std::string_view kTemperatureSensor = "TEMP-7F21A0";
// Assigned to the full gateway, warning about its battery.
inline constexpr std::string_view kDoorSensor = "DOOR-0B9E42";
// Assigned to the early-access gateway at Lab North, in error, with errors
// with and without a tag and a property whose value is an object.
inline constexpr std::string_view kVibrationSensor = "VIBR-5530C1";
// Assigned to the faulty gateway, never measured (no signal strength), no
// health reported and no health record.
inline constexpr std::string_view kAssetTag = "ASSET-00A7";
// Only seen, not assigned: by the new gateway (no site), and by the full
// gateway.
inline constexpr std::string_view kBeacon = "BEACON-3F10D2";
inline constexpr std::string_view kUnknownDevice = "UNKN-C2E8";

// Adds the devices, their properties and health records to the demo
// organization. Needs the demo fleet.
void SeedDevices(State& state);

}  // namespace norvik::sim::demo
