// The caller's own account: who the credentials stand for.
#include "sim/routes_whoami.h"

#include "sim/service.h"

namespace norvik::sim {

nlohmann::ordered_json WhoAmIJson(std::string_view authenticatedBy, const Identity& who,
                                  std::string_view organizationName) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  if (!authenticatedBy.empty()) out["authenticatedBy"] = authenticatedBy;
  if (!organizationName.empty()) out["organizationName"] = organizationName;
  if (!who.organization.empty()) out["organization"] = who.organization;
  if (!who.role.empty()) out["role"] = who.role;
  if (!who.permissions.empty()) out["permissions"] = who.permissions;
  return out;
}

void AddWhoAmIRoutes(Router& router, Service& service) {
  router.Add("GET", "/v1/whoami", Access::Credentials, [&service](const RouteContext& ctx) {
    const Caller& caller = *ctx.caller;
    std::string organizationName;
    {
      std::lock_guard lock(service.state().mu);
      organizationName = service.state().OrganizationName(caller.identity.organization);
    }
    return Answer::JSON(200, WhoAmIJson(caller.authenticatedBy, caller.identity, organizationName));
  });
}

}  // namespace norvik::sim
