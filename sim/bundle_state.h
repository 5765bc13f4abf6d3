// The simulator's bundles: per organization, in the order they were created,
// kept as the records the client decodes. Part of State, guarded by its
// mutex.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "marshal/bundle.h"

namespace norvik::sim {

// The most bundles an organization may hold, so that a long-running
// simulator does not grow without bound.
inline constexpr std::size_t kMaxBundlesPerOrganization = 1000;
// The most apps, and the most tags, one bundle may hold.
inline constexpr std::size_t kMaxBundleEntries = 200;

struct BundleState {
  // By organization id; each list in creation order.
  std::map<std::string, std::vector<marshal::Bundle>> byOrganization;
  // The number behind the last bundle id handed out.
  std::uint64_t lastID = 0;

  // The bundle of that name in that organization, or null.
  marshal::Bundle* Find(const std::string& organization, const std::string& name);
  // A new bundle id: a UUID made from the counter, the same on every run.
  std::string NextID();
};

}  // namespace norvik::sim
