// The demo organization's gateways: a small deterministic fleet with every
// kind of gateway the views tell apart, or a large generated one for
// benchmarks.
#pragma once

#include <cstddef>
#include <string_view>

#include "sim/state.h"

namespace norvik::sim::demo {

// Serials of the demo fleet, by what each gateway shows.
// Everything: site with site tags, tags, apps (one with an update waiting),
// pipelines and cloud connectors, metrics, three interfaces (one cellular),
// connections with an SSID, users, metadata, a container image.
inline constexpr std::string_view kFullGateway = "C100AB2112-00001";
// Nothing much: offline, no site, no apps, no metrics, no users, an
// interface without addresses that has only an IMEI, a connection without
// IP or interface, no model, no health status.
inline constexpr std::string_view kBareGateway = "C100AB2112-00002";
// In early-access mode on a site without site tags; its metrics report no
// memory total.
inline constexpr std::string_view kEAPGateway = "C100AB2112-00003";
// Offline with errors: old metrics, one sample of its history without disk
// figures, pipeline health with cloud connectors only.
inline constexpr std::string_view kFaultyGateway = "C100AB2112-00004";
// Newly provisioned, online, not yet assigned to a site.
inline constexpr std::string_view kNewGateway = "C100AB2112-00005";

// Adds the demo fleet to the demo organization: gateways, their health
// records and metrics history, the organization's tags and features.
// Current configurations are left empty.
void SeedFleet(State& state);

// Adds `count` generated gateways to the demo organization, with serials
// "HV" and twelve digits from 1 on: sites, tags, apps, interfaces,
// connections, users, metadata and, for most of them, last metrics, varied
// but the same on every run.
void GenerateFleet(State& state, std::size_t count);

}  // namespace norvik::sim::demo
