// The demo organization's provisioning tokens: one for the organization and
// one for a gateway. Their texts are plain markers of this simulator, not
// tokens of any kind.
#include <mutex>

#include "sim/demo.h"
#include "sim/demo_fleet.h"

namespace norvik::sim::demo {

void SeedProvisionTokens(State& state) {
  std::lock_guard lock(state.mu);
  const std::string org(kOrganizationID);
  auto& tokens = state.provisioning.byOrganization[org];
  tokens.push_back({org, std::string(kOrganizationProvisionToken), std::string(kScopeOrganization),
                    "", "2030-01-01T00:00:00Z",
                    "halvora-sim.demo-provisioning-token.organization"});
  tokens.push_back({org, std::string(kGatewayProvisionToken), std::string(kScopeGateway),
                    std::string(kNewGateway), "2030-06-30T12:00:00Z",
                    "halvora-sim.demo-provisioning-token.gateway"});
}

}  // namespace norvik::sim::demo
