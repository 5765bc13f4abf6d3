// The simulator's sites: each organization's sites with their maintenance
// windows, tags, cloud and site configurations.
//
// A site's gateways are not kept here: they are the fleet's gateways whose
// records name the site, so the two can never disagree. Every route that
// moves a gateway changes the gateway's record (its site name and site tags);
// the site's answers are made from the fleet at the time of asking.
//
// Part of State: guarded by State::mu like every other member.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "internal/timecalc/timecalc.h"
#include "marshal/configuration_state.h"
#include "model/site.h"

namespace norvik::sim {

struct StoredSite {
  // The site with what it keeps of its own: window (without the service's
  // next opening and open flag, which are made when asked), variables,
  // contacts and cloud. Gateways, their summary, the site's health and its
  // configurations are filled in when the site is answered.
  model::SiteMarshal site;
  // At most one current and one scheduled configuration of each type.
  std::vector<marshal::SiteConfiguration> configurations;
};

struct SiteState {
  // By organization id, then by site name (names are unique within an
  // organization, letter case included).
  std::map<std::string, std::map<std::string, StoredSite>> byOrganization;
  // "Now" of the site routes: the times of changes, next openings and open
  // windows. Empty means the system clock; tests fix it so that answers do
  // not depend on the day they run.
  internal::timecalc::Clock clock;

  StoredSite* Find(const std::string& organization, const std::string& name);
  const StoredSite* Find(const std::string& organization, const std::string& name) const;
};

}  // namespace norvik::sim
