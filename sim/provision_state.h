// The simulator's provisioning tokens: per organization, in the order they
// were created. Part of State, guarded by its mutex.
//
// The token texts are the simulator's own: tokens it creates are JWTs signed
// with its identity provider's key (for no audience the service's routes
// accept), demo tokens are fixed texts; neither opens anything.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "shared/provision/token.h"

namespace norvik::sim {

// How long a new token is valid.
inline constexpr std::int64_t kProvisionTokenSeconds = 7 * 24 * 3600;
// The most tokens an organization may hold.
inline constexpr std::size_t kMaxProvisionTokensPerOrganization = 1000;

// The scopes a token may have.
inline constexpr std::string_view kScopeOrganization = "organization";
inline constexpr std::string_view kScopeGateway = "gateway";

struct ProvisionState {
  // By organization id; each list in creation order. The records carry the
  // organization and, for a gateway scope, the serial.
  std::map<std::string, std::vector<shared::provision::TokenMarshal>> byOrganization;
  // The number behind the last token id handed out.
  std::uint64_t lastID = 0;

  // A new token id: a UUID made from the counter, the same on every run.
  std::string NextID();
};

}  // namespace norvik::sim
