// The caller's own account: who the credentials stand for.
#include "sim/routes_whoami.h"

#include "sim/service.h"

namespace norvik::sim {

// Copies the views into owned strings. The organization id, role and permissions come from the
// identity, which under impersonation belongs to the impersonated user.
marshal::WhoAmI WhoAmIOf(std::string_view authenticatedBy, const Identity& who,
                         std::string_view organizationName) {
  return marshal::WhoAmI{std::string(authenticatedBy), std::string(organizationName),
                         who.organization, who.role, who.permissions};
}

void AddWhoAmIRoutes(Router& router, Service& service) {
  router.Add("GET", "/v1/whoami", Access::Credentials, [&service](const RouteContext& ctx) {
    const Caller& caller = *ctx.caller;
    std::string organizationName;
    {
      // Holds the lock only for the name lookup, so the record is built outside it. An unknown
      // organization gives an empty name.
      std::lock_guard lock(service.state().mu);
      organizationName = service.state().OrganizationName(caller.identity.organization);
    }
    return Answer::Record(200, WhoAmIOf(caller.authenticatedBy, caller.identity, organizationName));
  });
}

}  // namespace norvik::sim
