/*
 * Seeds the demo organization under the state's mutex. It adds the organization, its administrator
 * keyed by email, and an API key keyed by its token that carries the admin role and permissions,
 * then adds the organization's apps.
 */
#include "sim/demo.h"

#include <mutex>

namespace norvik::sim::demo {

std::vector<std::string> AdminPermissions() { return RolePermissions(kRoleAdmin); }

void Seed(State& state, const std::string& apiToken, const std::string& apiSecret) {
  std::lock_guard lock(state.mu);
  std::string org(kOrganizationID);
  state.organizations[org] = Organization{org, std::string(kOrganizationName)};
  User admin{std::string(kAdminEmail), std::string(kAdminName), org, std::string(kRoleAdmin),
             AdminPermissions()};
  admin.creationTime = std::string(kAdminCreated);
  state.users[admin.email] = admin;
  APIKey key{apiToken, apiSecret, Identity{"", org, std::string(kRoleAdmin), AdminPermissions()}};
  key.created = key.updated = std::string(kAPIKeyCreated);
  state.apiKeys[apiToken] = std::move(key);
  // SeedApps takes no lock of its own, so it must run here, while the lock is held.
  SeedApps(state);
}

}  // namespace norvik::sim::demo
