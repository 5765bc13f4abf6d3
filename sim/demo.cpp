#include "sim/demo.h"

#include <mutex>

namespace norvik::sim::demo {

std::vector<std::string> AdminPermissions() {
  return {"apikeys:write", "apps:write",  "gateways:read", "gateways:write",
          "sites:read",    "sites:write", "users:write"};
}

void Seed(State& state, const std::string& apiToken, const std::string& apiSecret) {
  std::lock_guard lock(state.mu);
  std::string org(kOrganizationID);
  state.organizations[org] = Organization{org, std::string(kOrganizationName)};
  User admin{std::string(kAdminEmail), std::string(kAdminName), org, std::string(kRoleAdmin),
             AdminPermissions()};
  state.users[admin.email] = admin;
  state.apiKeys[apiToken] =
      APIKey{apiToken, apiSecret, Identity{"", org, std::string(kRoleAdmin), AdminPermissions()}};
  for (std::string_view serial : kLogGatewaySerials) state.logs.gateways[std::string(serial)] = org;
  SeedApps(state);
}

}  // namespace norvik::sim::demo
