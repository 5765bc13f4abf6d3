// The demo organization's bundles: one for every gateway, one whose
// description is longer than the bundle list shows, and one without tags
// whose description is cut next to a two-byte character.
#include <mutex>

#include "sim/demo.h"

namespace norvik::sim::demo {

void SeedBundles(State& state) {
  std::lock_guard lock(state.mu);
  const std::string org(kOrganizationID);
  auto add = [&](std::string name, std::string description, std::vector<marshal::AppToInstall> apps,
                 std::vector<marshal::Tag> tags) {
    marshal::Bundle bundle;
    bundle.ID = state.bundles.NextID();
    bundle.Name = std::move(name);
    bundle.Description = std::move(description);
    bundle.Apps = std::move(apps);
    bundle.Tags = std::move(tags);
    bundle.OrganizationID = org;
    state.bundles.byOrganization[org].push_back(std::move(bundle));
  };
  add(std::string(kDefaultBundle), "Apps every gateway of the organization runs",
      {{"acme-hello-world", "stable"}, {"acme-metrics", "candidate"}},
      {{"tier", "standard", false}});
  add("lab-bench",
      "Early builds for the gateways on the lab bench: edge revisions of every app, refreshed "
      "nightly",
      {{"acme-hello-world", "edge"}, {"acme-metrics", "edge"}},
      {{"env", "test", false}, {"site", "Lab", false}});
  add("kiosks", "Apps for the kiosks at the harbor: menus, tills and the old café screens",
      {{"acme-pos", "beta"}}, {});
}

}  // namespace norvik::sim::demo
