// The demo organization the simulator starts with: what a user needs to try
// the client without an account. Its API key pair is a demo credential of a
// local stand-in, printed by the executable; it opens nothing real.
#pragma once

#include <string>
#include <string_view>

#include "sim/state.h"

namespace norvik::sim::demo {

inline constexpr std::string_view kOrganizationID = "5d1c9a3e-7b2f-4e8a-9c61-0f3b2a7d4e18";
inline constexpr std::string_view kOrganizationName = "Demo Org";
inline constexpr std::string_view kAdminEmail = "admin@demo-org.example";
inline constexpr std::string_view kAdminName = "Demo Admin";
inline constexpr std::string_view kAPIToken = "demo-api-token";
inline constexpr std::string_view kAPISecret = "demo-api-secret-for-the-local-simulator";
inline constexpr std::string_view kAdminCreated = "2024-01-10T09:00:00Z";
inline constexpr std::string_view kAPIKeyCreated = "2024-01-15T09:00:00Z";

// The bundle that every gateway of the demo organization runs.
inline constexpr std::string_view kDefaultBundle = "default";
// The ids of the demo organization's provisioning tokens: one for the whole
// organization, one for a gateway.
inline constexpr std::string_view kOrganizationProvisionToken =
    "7d3e0c2a-1f4b-4c6d-9e8f-0a1b2c3d4e01";
inline constexpr std::string_view kGatewayProvisionToken = "7d3e0c2a-1f4b-4c6d-9e8f-0a1b2c3d4e02";

// The permissions of the demo administrator and of the demo API key.
std::vector<std::string> AdminPermissions();

// Adds the demo organization, its administrator and its API key pair.
void Seed(State& state, const std::string& apiToken, const std::string& apiSecret);

// Adds the demo organization's apps and their revisions. Caller holds the
// state's mutex.
void SeedApps(State& state);
// The demo organization's bundles and provisioning tokens (demo_bundles.cpp,
// demo_provision.cpp).
void SeedBundles(State& state);
void SeedProvisionTokens(State& state);

// Adds the demo organization's other users, with their site access, and its
// provisioner key (demo_users.cpp).
void SeedUsers(State& state);

}  // namespace norvik::sim::demo
