// What each role the simulator knows may do.
#include "sim/state.h"

namespace norvik::sim {

std::vector<std::string> RolePermissions(std::string_view role) {
  if (role == kRoleAdmin) {
    return {"apikeys:write", "apps:write",  "gateways:read", "gateways:write",
            "sites:read",    "sites:write", "users:write"};
  }
  if (role == kRoleUser) return {"gateways:read", "gateways:write", "sites:read"};
  return {};
}

bool KnownRole(std::string_view role) { return role == kRoleAdmin || role == kRoleUser; }

}  // namespace norvik::sim
