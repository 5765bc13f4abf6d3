// The demo organization's sites: one of every kind of maintenance window,
// with the demo fleet's gateways on them.
#pragma once

#include "sim/state.h"

namespace norvik::sim::demo {

// Names of the demo sites, by their windows.
// Weekly, Monday 23:00 UTC, 8 hours: the full and the faulty gateway, site
// tags, a current and a scheduled configuration, catch-up on.
inline constexpr std::string_view kWeeklySite = "Harbor";
// Monthly on the second Thursday, 01:00 UTC, 10 hours: the early-access
// gateway, no tags.
inline constexpr std::string_view kMonthlySite = "Lab North";
// Monthly on the 21st, 00:00 UTC, 24 hours; no gateways.
inline constexpr std::string_view kMonthlyDaySite = "Warehouse East";
// Quarterly on the 3rd of January, April, July and October, 05:00 UTC.
inline constexpr std::string_view kQuarterlySite = "Depot South";
// Quarterly on the third Monday of March, June, September and December,
// 22:00 UTC, in Azure.
inline constexpr std::string_view kQuarterlyWeekdaySite = "Plant West";
// Ongoing, in UTC, nothing else.
inline constexpr std::string_view kOngoingSite = "Office";

// Adds the demo sites to the demo organization, and an ongoing site for
// every other site name its gateways carry (those of a generated fleet), so
// that every gateway's site exists. Call after the fleet is seeded.
void SeedSites(State& state);

}  // namespace norvik::sim::demo
