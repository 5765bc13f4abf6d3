// The demo organization's users besides its administrator, the sites each
// may reach, and a provisioner key beside the demo API key.
#include <mutex>

#include "platform/jwt.h"
#include "platform/random.h"
#include "sim/demo.h"

namespace norvik::sim::demo {
namespace {

User DemoUser(std::string email, std::string name, std::string_view role, std::string created,
              std::vector<std::string> sites) {
  User user{std::move(email), std::move(name), std::string(kOrganizationID), std::string(role),
            RolePermissions(role)};
  user.creationTime = std::move(created);
  user.sites = std::move(sites);
  user.invitationsSent = 1;
  return user;
}

}  // namespace

void SeedUsers(State& state) {
  std::lock_guard lock(state.mu);
  // The users named on the demo fleet's gateways, with the sites of those
  // gateways.
  for (User user : {
           DemoUser("ops@demo-org.example", "Demo Operations", kRoleUser, "2024-01-20T08:30:00Z",
                    {"Harbor", "Lab North"}),
           DemoUser("lab@demo-org.example", "Demo Lab", kRoleUser, "2024-02-02T14:05:00Z",
                    {"Lab North"}),
       }) {
    state.users[user.email] = std::move(user);
  }

  // Its secret is made afresh at every start and never printed: the key is
  // there to be listed, not used.
  auto secret = platform::SecureRandomBytes(32);
  APIKey provisioner{"demo-provisioner-token",
                     secret ? platform::jwt::Base64URLEncode(*secret) : std::string(),
                     Identity{"", std::string(kOrganizationID), "provisioner", {}}};
  provisioner.created = provisioner.updated = "2024-02-10T11:00:00Z";
  provisioner.provisioner = true;
  // Without randomness the key cannot be used at all.
  if (!provisioner.secret.empty()) state.apiKeys[provisioner.token] = std::move(provisioner);
}

}  // namespace norvik::sim::demo
