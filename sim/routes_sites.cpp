// The site routes: sites created (or with a window copied from another
// site), changed, deleted with their gateways moved or unassigned; gateways
// moved between sites; site tags; site health; site configurations, current
// and scheduled.
//
// Windows are checked with the client's own window code and refused with its
// messages, as the service does. A site's gateways are the fleet's gateways
// whose records name it (site_state.h): moving a gateway changes its record.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "marshal/config_request.h"
#include "model/constants/cloud.h"
#include "platform/ascii.h"
#include "platform/format.h"
#include "platform/record.h"
#include "sim/configuration_documents.h"
#include "sim/service.h"
#include "util/alphabetical.h"

namespace norvik::sim {
namespace {

namespace timecalc = internal::timecalc;
using platform::Sprintf;

// Collection and item paths shared by the route groups; in the item form, {name} is the site name.
constexpr const char* kSites = "/v1/sites";
constexpr const char* kSite = "/v1/sites/{name}";

const std::string& OrgOf(const RouteContext& ctx) { return ctx.caller->identity.organization; }
const std::string& NameOf(const RouteContext& ctx) { return ctx.params.at("name"); }

Answer BadRequest(std::string_view message) { return Answer::Error(400, "bad_request", message); }

// Keeps a validation error's status when it is 400 or above, and otherwise answers 400. For
// example, an error with status 422 answers 422, and one without a status answers 400. The code
// label is always bad_request.
Answer Invalid(const Error& e) {
  return Answer::Error(e.StatusCode() >= 400 ? e.StatusCode() : 400, "bad_request", e.Message());
}

Answer NotFound(std::string_view message) { return Answer::Error(404, "not_found", message); }

Answer SiteNotFound(const std::string& name) {
  return NotFound(Sprintf("site %s not found", name));
}

Answer Conflict(std::string_view message) { return Answer::Error(409, "conflict", message); }

// Who made a change: the user, or the organization's API key.
std::string Who(const RouteContext& ctx) {
  // An empty user means the call came with the organization's API key.
  const std::string& user = ctx.caller->identity.user;
  return user.empty() ? std::string("api-key") : user;
}

// Time is read from the site state's clock, so every stamp and window check in these routes uses
// the same notion of now.
std::string NowText(const SiteState& sites) { return timecalc::Now(sites.clock).FormatRFC3339(); }

// The cloud's own spelling of a name given in any case.
std::string CanonicalCloud(std::string_view cloud) {
  // Compares the name with each known cloud ignoring ASCII case, and returns the known spelling on
  // a match. An unknown name is returned unchanged.
  for (std::string_view known : {model::constants::kCloudAWS, model::constants::kCloudAzure,
                                 model::constants::kCloudUnmanaged}) {
    if (platform::EqualFoldAscii(known, cloud)) return std::string(known);
  }
  return std::string(cloud);
}

// The gateways of a site, in serial order.
std::vector<const marshal::Gateway*> GatewaysOf(const Fleet& fleet, const std::string& org,
                                                const std::string& name) {
  // A gateway belongs to the site when both its organization and its site name match. The pointers
  // point into the fleet's records and are used while the state's mutex is held.
  std::vector<const marshal::Gateway*> out;
  for (const auto& [serial, gw] : fleet.Gateways()) {
    if (gw.OrganizationID == org && gw.SiteName == name) out.push_back(&gw);
  }
  return out;
}

std::vector<std::string> SerialsOf(const Fleet& fleet, const std::string& org,
                                   const std::string& name) {
  std::vector<std::string> out;
  for (const marshal::Gateway* gw : GatewaysOf(fleet, org, name)) out.push_back(gw->Serial);
  return out;
}

// The site's tags as its gateways' records carry them.
std::vector<marshal::Tag> GatewaySiteTags(const model::Site& site) {
  std::vector<marshal::Tag> out;
  for (const auto& tag : site.Tags) {
    marshal::Tag wire = tag.ToMarshal();
    wire.ForSite = true;
    out.push_back(std::move(wire));
  }
  return out;
}

// Puts the gateway on the site, or on none.
void Assign(Fleet& fleet, const std::string& org, const std::string& serial,
            const model::Site* site) {
  // A serial that is not in the organization's fleet is ignored. Taking a gateway off its site
  // clears both its site name and its copy of the site's tags.
  marshal::Gateway* gw = fleet.Change(org, serial);
  if (gw == nullptr) return;
  if (site == nullptr) {
    gw->SiteName.clear();
    gw->SiteTags.reset();
    return;
  }
  gw->SiteName = site->Name;
  // A site without tags gives its gateways none, as the service sends them.
  if (site->Tags.empty()) {
    gw->SiteTags.reset();
  } else {
    // Each gateway holds its own copy of the site's tags, so any tag change must be pushed to it
    // again through RetagGateways.
    gw->SiteTags = GatewaySiteTags(*site);
  }
}

// After the site's tags changed.
void RetagGateways(Fleet& fleet, const std::string& org, const model::Site& site) {
  // Works from a list of serials rather than from GatewaysOf's pointers. Each gateway is
  // re-assigned to the same site only to refresh its copy of the tags.
  for (const std::string& serial : SerialsOf(fleet, org, site.Name)) {
    Assign(fleet, org, serial, &site);
  }
}

// What the service fills in when it answers a window.
model::MaintenanceWindow AnsweredWindow(const model::MaintenanceWindow& stored,
                                        const timecalc::Clock& clock) {
  // The stored window is copied and the computed fields are filled in on the copy; none of them is
  // saved.
  model::MaintenanceWindow w = stored;
  auto next = w.NextStartTime(clock);
  // No next start leaves NextOpening empty, and an open state that cannot be decided counts as
  // closed.
  w.NextOpening = next ? next->UTC().FormatRFC3339() : std::string();
  w.OpenNow = w.IsOpenNow(clock).value_or(false);
  auto previous = w.previousStartFrom(timecalc::Now(clock));
  // LastTriggered is set only when a previous start exists and the window has a cadence other than
  // the ongoing one. Otherwise it is empty.
  w.LastTriggered = previous && w.Cadence && w.Cadence->Label != model::kCadenceOngoing
                        ? previous->UTC().FormatRFC3339()
                        : std::string();
  return w;
}

// The window as stored: the service's bookkeeping, and the cadence's
// description written by the service.
model::MaintenanceWindow StoredWindow(std::int64_t duration,
                                      const std::optional<model::Cadence>& cadence,
                                      const model::Site& site, const std::string& now,
                                      const std::string& who, const std::string& created) {
  model::MaintenanceWindow w;
  // The ID comes from the site, or is empty when the site has none.
  w.ID = site.GetMaintenanceWindowID().value_or("");
  w.DurationMinutes = duration;
  w.Cadence = cadence;
  // The description is always rebuilt from the cadence, so a description sent by the client is not
  // kept.
  if (w.Cadence) w.Cadence->Description = w.Cadence->String();
  // An empty creation time becomes now, as for a new site. An update passes the old time on, so it
  // is kept.
  w.CreatedAt = created.empty() ? now : created;
  w.UpdatedAt = now;
  w.UpdatedBy = who;
  w.OrgID = site.OrganizationID;
  w.SiteName = site.Name;
  return w;
}

model::SiteGatewaysSummary SummaryOf(const std::vector<const marshal::Gateway*>& gateways,
                                     const std::vector<marshal::SiteConfiguration>& configs) {
  model::SiteGatewaysSummary s;
  // A site starts out healthy and becomes unhealthy as soon as any gateway reports bad health. A
  // site without gateways is healthy, with every count zero.
  s.Health = true;
  for (const marshal::Gateway* gw : gateways) {
    (gw->LikelyUp ? s.Online : s.Offline) += 1;
    if (!gw->Health) {
      s.Health = false;
      s.Unhealthy.push_back(gw->Serial);
    }
  }
  for (const auto& c : configs) {
    // Only current configurations that carry a tally are counted; Place sets a tally only on
    // current ones.
    if (!c.Current || !c.StatusTally) continue;
    s.Applied += static_cast<int>(c.StatusTally->Applied);
    s.Pending += static_cast<int>(c.StatusTally->Pending);
    s.Errored += static_cast<int>(c.StatusTally->Errored);
  }
  return s;
}

// The site's health from its gateways' health records.
model::SiteHealth HealthOf(const Fleet& fleet, const StoredSite& stored,
                           const std::vector<const marshal::Gateway*>& gateways,
                           const timecalc::Clock& clock) {
  const model::SiteMarshal& site = stored.site;
  model::SiteHealth h;
  h.OrgID = site.OrganizationID;
  h.SiteName = site.Name;
  // A creation time that cannot be parsed becomes a default Time.
  h.CreatedAt = platform::Time::ParseRFC3339(site.Created).value_or(platform::Time());
  h.StatusChangedAt = h.CreatedAt;
  h.ActiveGatewayCount = static_cast<int>(gateways.size());
  for (const marshal::Gateway* gw : gateways) {
    h.GatewayIssueCount.Unmuted += gw->IssueCount;
    auto record = fleet.health.find(gw->Serial);
    const shared::health::Status status =
        record != fleet.health.end() ? record->second.Status : shared::health::Status("Unknown");
    h.GatewayStatus = h.GatewayStatus.empty() ? status : h.GatewayStatus.CombineWith(status);
    // StatusChangedAt ends as the latest of the site's creation time and its gateways' change
    // times.
    if (record != fleet.health.end() && record->second.StatusChangedAt.After(h.StatusChangedAt)) {
      h.StatusChangedAt = record->second.StatusChangedAt;
    }
  }
  // A site with no gateways has status Unknown.
  h.Status = h.GatewayStatus.empty() ? shared::health::Status("Unknown") : h.GatewayStatus;
  if (site.MaintenanceWindow) {
    // Whether the site is in its window is judged by the same clock; a state that cannot be
    // decided counts as not in the window.
    h.InMaintenanceWindow = site.MaintenanceWindow->IsOpenNow(clock).value_or(false);
  }
  return h;
}

// Current before scheduled, types in alphabetical order.
std::vector<marshal::SiteConfiguration> Sorted(std::vector<marshal::SiteConfiguration> configs) {
  // Sorts first by request type alphabetically, then puts current before scheduled within a type.
  // The sort is stable, so equal entries keep their stored order. For example, (B current, A
  // scheduled, A current) sorts to A current, A scheduled, B current.
  std::stable_sort(configs.begin(), configs.end(),
                   [](const marshal::SiteConfiguration& a, const marshal::SiteConfiguration& b) {
                     if (a.RequestType != b.RequestType) {
                       return util::Alphabetical(a.RequestType.Text(), b.RequestType.Text());
                     }
                     return a.Current && !b.Current;
                   });
  return configs;
}

// The site as the service answers it, made from what is stored and from the
// fleet.
model::SiteMarshal Answered(const State& state, const StoredSite& stored, bool withConfigurations) {
  const model::SiteMarshal& site = stored.site;
  const auto gateways = GatewaysOf(state.fleet, site.OrganizationID, site.Name);
  // A copy, so the computed fields never reach the stored site.
  model::SiteMarshal out = site;
  for (const marshal::Gateway* gw : gateways) out.Gateways.push_back(gw->Serial);
  out.GatewaysSummary = SummaryOf(gateways, stored.configurations);
  if (site.MaintenanceWindow) {
    out.MaintenanceWindow = AnsweredWindow(*site.MaintenanceWindow, state.sites.clock);
  }
  // A gateway counts as applied when its cloud matches the site's, ignoring case, and as pending
  // otherwise. The serial lists follow the same split.
  model::CloudSettings& cloud = out.CloudSettings.emplace();
  cloud.Cloud = site.Cloud;
  for (const marshal::Gateway* gw : gateways) {
    const bool applied = platform::EqualFoldAscii(gw->Cloud, site.Cloud);
    (applied ? cloud.Status.Applied : cloud.Status.Pending) += 1;
    (applied ? cloud.AppliedGWs : cloud.PendingGWs).push_back(gw->Serial);
  }
  out.HealthStatus = HealthOf(state.fleet, stored, gateways, state.sites.clock);
  // Configurations are included only when asked for, as by the listing's configs query.
  if (withConfigurations) out.SiteConfigs = Sorted(stored.configurations);
  return out;
}

Answer SiteAnswer(int status, const State& state, const StoredSite& stored) {
  return Answer::Record(status, Answered(state, stored, true));
}

// ---- site configurations ----------------------------------------------------

// A new configuration applies to the site's gateways now when the window is
// overridden or open, otherwise at the window's next opening.
bool AppliesNow(const StoredSite& stored, bool overrideWindow, const timecalc::Clock& clock) {
  // Without a window, a configuration is scheduled unless the window is overridden.
  if (overrideWindow) return true;
  const auto& window = stored.site.MaintenanceWindow;
  return window && window->IsOpenNow(clock).value_or(false);
}

// Stores a configuration of the site as current or scheduled, in place of
// the one of its type and kind; a current one also replaces the scheduled
// one of its type, which it makes stale. The stored configuration is
// returned.
marshal::SiteConfiguration Place(const State& state, StoredSite& stored,
                                 const marshal::ConfigRequest& type, nlohmann::json settings,
                                 bool current) {
  // The new version follows the highest one of its type among both current and scheduled. For
  // example, current 2 and scheduled 3 give version 4.
  std::int64_t version = 0;
  for (const auto& c : stored.configurations) {
    if (c.RequestType == type) version = std::max(version, c.Version);
  }
  // A current configuration removes every configuration of its type. A scheduled one removes only
  // the scheduled one and leaves the current in place. So each type has at most one current and
  // one scheduled configuration.
  std::erase_if(stored.configurations, [&](const marshal::SiteConfiguration& c) {
    return c.RequestType == type && (current || c.Scheduled);
  });
  marshal::SiteConfiguration config;
  config.SiteName = stored.site.Name;
  config.RequestType = type;
  config.SettingsJSON = std::move(settings);
  config.Current = current;
  config.Scheduled = !current;
  config.Version = version + 1;
  // Only a current configuration gets a tally, with zeros in its first two fields and the site's
  // gateway count in the third.
  if (current) {
    const auto gateways = SerialsOf(state.fleet, stored.site.OrganizationID, stored.site.Name);
    config.StatusTally =
        marshal::ConfigurationStatusTally{0, 0, static_cast<std::int64_t>(gateways.size())};
  }
  // The returned copy is the same as the one stored.
  stored.configurations.push_back(config);
  return config;
}

bool QueryTrue(const RouteContext& ctx, std::string_view name) {
  // Only the exact text true counts. An absent, empty or any other value is false.
  return QueryValue(ctx, name).value_or("") == "true";
}

// ---- routes -------------------------------------------------------------------

void AddSiteRecordRoutes(Router& router, Service& service) {
  router.Add("GET", kSites, Access::Credentials, [&service](const RouteContext& ctx) {
    // The query flag is read before the lock is taken.
    const bool withConfigurations = QueryTrue(ctx, "configs");
    std::lock_guard lock(service.state().mu);
    const State& state = service.state();
    model::SitesList list;
    if (auto org = state.sites.byOrganization.find(OrgOf(ctx));
        org != state.sites.byOrganization.end()) {
      for (const auto& [name, stored] : org->second) {
        list.Sites.push_back(Answered(state, stored, withConfigurations));
      }
    }
    // Sites are added in map order and then ordered by the list's own Sort before the answer.
    list.Sort();
    return Answer::Record(200, list);
  });

  router.Add("POST", kSites, Access::Credentials, [&service](const RouteContext& ctx) {
    auto body = platform::record::FromJson<model::SiteMarshal>(ctx.request.body);
    if (!body) return BadRequest(body.error().Message());
    // The organization always comes from the caller, whatever the body says.
    model::Site site = body->IntoModel();
    site.OrganizationID = OrgOf(ctx);
    // The cloud is taken from the body's cloud settings, or left empty when they are absent. It is
    // validated before its spelling is normalized.
    site.Cloud = body->CloudSettings ? body->CloudSettings->Cloud : std::string();
    if (Status s = site.Validate(); !s) return Invalid(s.error());
    site.Cloud = CanonicalCloud(site.Cloud);
    // Every tag is stamped with the organization and marked as a site tag.
    for (auto& tag : site.Tags) tag = tag.WithOrganizationID(site.OrganizationID).WithForSite(true);
    const std::string copyFrom = QueryValue(ctx, "copyFrom").value_or("");

    std::lock_guard lock(service.state().mu);
    State& state = service.state();
    // Names are unique within an organization; another organization may use the same name.
    if (state.sites.Find(site.OrganizationID, site.Name) != nullptr) {
      return Conflict(Sprintf("site %s already exists", site.Name));
    }
    // A copy source wins over a window in the request.
    model::MaintenanceWindow window;
    if (!copyFrom.empty()) {
      const StoredSite* source = state.sites.Find(site.OrganizationID, copyFrom);
      if (source == nullptr) {
        return NotFound(Sprintf("site %s to copy the maintenance window from not found", copyFrom));
      }
      // The source's window is read through FromSiteMarshal, and any error from it is answered
      // with that error's status.
      if (Status s = window.FromSiteMarshal(source->site); !s) return Invalid(s.error());
    } else {
      // Without copyFrom, the body must carry a window whose content is valid.
      if (!body->MaintenanceWindow) return BadRequest("maintenanceWindow is required");
      window = *body->MaintenanceWindow;
      if (Status s = window.ValidateContent(); !s) return BadRequest(s.error().Message());
    }

    const std::string now = NowText(state.sites);
    const std::string who = Who(ctx);
    StoredSite stored;
    // Assigns only the model::Site part of the stored record; the service's own fields are set
    // below.
    static_cast<model::Site&>(stored.site) = site;
    stored.site.Created = stored.site.Updated = now;
    stored.site.UpdatedBy = who;
    stored.site.MaintenanceWindow =
        StoredWindow(window.DurationMinutes, window.Cadence, site, now, who, "");
    // A new site starts with an empty set of variables.
    stored.site.Variables.emplace();
    stored.site.SiteContacts = body->SiteContacts;
    // The answer is built from the entry now stored in the map, not from the moved-from local.
    auto& placed = state.sites.byOrganization[site.OrganizationID][site.Name];
    placed = std::move(stored);
    return SiteAnswer(201, state, placed);
  });

  router.Add("GET", kSite, Access::Credentials, [&service](const RouteContext& ctx) {
    std::lock_guard lock(service.state().mu);
    const State& state = service.state();
    const StoredSite* stored = state.sites.Find(OrgOf(ctx), NameOf(ctx));
    if (stored == nullptr) return SiteNotFound(NameOf(ctx));
    return SiteAnswer(200, state, *stored);
  });

  router.Add("PUT", kSite, Access::Credentials, [&service](const RouteContext& ctx) {
    auto update = platform::record::FromJson<model::SiteUpdate>(ctx.request.body);
    if (!update) return BadRequest(update.error().Message());
    if (Status s = update->Validate(); !s) return Invalid(s.error());
    // A cloud in the update is normalized after validation, the same as on creation.
    if (update->Cloud) update->Cloud = CanonicalCloud(*update->Cloud);
    std::lock_guard lock(service.state().mu);
    State& state = service.state();
    StoredSite* stored = state.sites.Find(OrgOf(ctx), NameOf(ctx));
    if (stored == nullptr) return SiteNotFound(NameOf(ctx));
    stored->site.ApplyUpdate(*update);
    // Every update stamps the site with the current time and the caller.
    stored->site.Updated = NowText(state.sites);
    stored->site.UpdatedBy = Who(ctx);
    return SiteAnswer(200, state, *stored);
  });

  router.Add("DELETE", kSite, Access::Credentials, [&service](const RouteContext& ctx) {
    const std::string& name = NameOf(ctx);
    const std::string reassign = QueryValue(ctx, "reassign").value_or("");
    const bool unassign = QueryTrue(ctx, "unassign");
    std::lock_guard lock(service.state().mu);
    State& state = service.state();
    const std::string& org = OrgOf(ctx);
    if (state.sites.Find(org, name) == nullptr) return SiteNotFound(name);
    // The serials are collected before any change, while the gateways still name this site.
    const std::vector<std::string> serials = SerialsOf(state.fleet, org, name);
    const model::Site* target = nullptr;
    // reassign takes precedence over unassign, and it must name another existing site of the
    // organization.
    if (!reassign.empty()) {
      if (reassign == name) {
        return BadRequest(Sprintf("cannot reassign the gateways of site %s to itself", name));
      }
      const StoredSite* other = state.sites.Find(org, reassign);
      if (other == nullptr) {
        return NotFound(Sprintf("site %s to reassign gateways to not found", reassign));
      }
      target = &other->site;
    } else if (!unassign && !serials.empty()) {
      return Conflict(
          Sprintf("site %s has %d gateways: reassign them to another site or unassign them first",
                  name, serials.size()));
    }
    // target stays null unless reassign was given, in which case it points at the other site; a
    // null target unassigns the gateways.
    for (const std::string& serial : serials) Assign(state.fleet, org, serial, target);
    state.sites.byOrganization[org].erase(name);
    // Its variables go with it: a site made again under the name starts bare.
    if (auto vars = state.configurationVariables.organizations.find(org);
        vars != state.configurationVariables.organizations.end()) {
      vars->second.sites.erase(name);
    }
    return Answer::Empty(204);
  });

  router.Add("PUT", std::string(kSite) + "/maintenance-window", Access::Credentials,
             [&service](const RouteContext& ctx) {
               auto change = platform::record::FromJson<model::MaintenanceWindow>(ctx.request.body);
               if (!change) return BadRequest(change.error().Message());
               std::lock_guard lock(service.state().mu);
               State& state = service.state();
               StoredSite* stored = state.sites.Find(OrgOf(ctx), NameOf(ctx));
               if (stored == nullptr) return SiteNotFound(NameOf(ctx));
               // A site without a window starts from a blank one.
               model::MaintenanceWindow window =
                   stored->site.MaintenanceWindow.value_or(model::MaintenanceWindow{});
               // A cadence in the change replaces the whole cadence; an absent one
               // leaves it alone.
               window.ApplyUpdate(*change);
               // The content is checked after the change is merged, so the resulting window as a
               // whole must be valid.
               if (Status s = window.ValidateContent(); !s) return BadRequest(s.error().Message());
               const std::string now = NowText(state.sites);
               // The window's own CreatedAt is passed on, so its creation time survives the
               // change.
               stored->site.MaintenanceWindow =
                   StoredWindow(window.DurationMinutes, window.Cadence, stored->site, now, Who(ctx),
                                window.CreatedAt);
               stored->site.Updated = now;
               stored->site.UpdatedBy = Who(ctx);
               // Answers the window alone, with its computed fields, not the whole site.
               return Answer::Record(
                   200, AnsweredWindow(*stored->site.MaintenanceWindow, state.sites.clock));
             });
}

void AddSiteGatewayRoutes(Router& router, Service& service) {
  router.Add(
      "PUT", std::string(kSite) + "/gateways/{serial}", Access::Credentials,
      [&service](const RouteContext& ctx) {
        const std::string& name = NameOf(ctx);
        const std::string& serial = ctx.params.at("serial");
        const std::string action = QueryValue(ctx, "action").value_or("");
        const bool reassign = QueryTrue(ctx, "reassign");
        // The action is checked before the lock is taken. Any value other than add or remove,
        // including none, is refused.
        if (action != "add" && action != "remove") {
          return BadRequest(Sprintf("action %q must be add or remove", action));
        }
        std::lock_guard lock(service.state().mu);
        State& state = service.state();
        const std::string& org = OrgOf(ctx);
        const StoredSite* stored = state.sites.Find(org, name);
        if (stored == nullptr) return SiteNotFound(name);
        const marshal::Gateway* gw = state.fleet.Find(org, serial);
        // The gateway must be in the fleet of the caller's organization.
        if (gw == nullptr) return NotFound(Sprintf("gateway %s not found", serial));
        if (action == "remove") {
          // A gateway can be removed only from the site it is on.
          if (gw->SiteName != name) {
            return BadRequest(Sprintf("gateway %s is not assigned to site %s", serial, name));
          }
          Assign(state.fleet, org, serial, nullptr);
          return SiteAnswer(200, state, *stored);
        }
        // A gateway on another site moves only with reassign=true. One on no site, or already on
        // this site, is assigned directly, which also refreshes its copy of the site's tags.
        if (!gw->SiteName.empty() && gw->SiteName != name && !reassign) {
          return Conflict(
              Sprintf("gateway %s is assigned to site %s: reassign it to move it to site %s",
                      serial, gw->SiteName, name));
        }
        Assign(state.fleet, org, serial, &stored->site);
        return SiteAnswer(200, state, *stored);
      });
}

void AddSiteTagRoutes(Router& router, Service& service) {
  router.Add("POST", std::string(kSite) + "/tags", Access::Credentials,
             [&service](const RouteContext& ctx) {
               auto request = platform::record::FromJson<model::SiteTagRequest>(ctx.request.body);
               if (!request) return BadRequest(request.error().Message());
               // The tag is built for the caller's organization and marked as a site tag before it
               // is validated.
               const model::Tag tag(OrgOf(ctx), request->Tag, request->Value, true);
               if (Status s = tag.Validate(); !s) return Invalid(s.error());
               std::lock_guard lock(service.state().mu);
               State& state = service.state();
               StoredSite* stored = state.sites.Find(OrgOf(ctx), NameOf(ctx));
               if (stored == nullptr) return SiteNotFound(NameOf(ctx));
               auto& tags = stored->site.Tags;
               auto same = [&](const model::Tag& t) { return t.Key() == tag.Key(); };
               // A tag with the same key is replaced, and otherwise the tag is added, so keys stay
               // unique on the site.
               if (auto it = std::find_if(tags.begin(), tags.end(), same); it != tags.end()) {
                 *it = tag;
               } else {
                 tags.push_back(tag);
               }
               stored->site.Updated = NowText(state.sites);
               stored->site.UpdatedBy = Who(ctx);
               // Pushes the new tags to every gateway of the site.
               RetagGateways(state.fleet, OrgOf(ctx), stored->site);
               return SiteAnswer(200, state, *stored);
             });

  router.Add("DELETE", std::string(kSite) + "/tags/{tag}", Access::Credentials,
             [&service](const RouteContext& ctx) {
               const std::string& key = ctx.params.at("tag");
               std::lock_guard lock(service.state().mu);
               State& state = service.state();
               StoredSite* stored = state.sites.Find(OrgOf(ctx), NameOf(ctx));
               if (stored == nullptr) return SiteNotFound(NameOf(ctx));
               auto& tags = stored->site.Tags;
               auto same = [&](const model::Tag& t) { return t.Key() == key; };
               // Deleting a key the site does not have answers 404 and changes nothing.
               if (std::none_of(tags.begin(), tags.end(), same)) {
                 return NotFound(Sprintf("site %s has no tag %q", NameOf(ctx), key));
               }
               std::erase_if(tags, same);
               stored->site.Updated = NowText(state.sites);
               stored->site.UpdatedBy = Who(ctx);
               RetagGateways(state.fleet, OrgOf(ctx), stored->site);
               return SiteAnswer(200, state, *stored);
             });
}

void AddSiteHealthRoutes(Router& router, Service& service) {
  router.Add("GET", std::string(kSite) + "/health", Access::Credentials,
             [&service](const RouteContext& ctx) {
               std::lock_guard lock(service.state().mu);
               const State& state = service.state();
               const StoredSite* stored = state.sites.Find(OrgOf(ctx), NameOf(ctx));
               if (stored == nullptr) return SiteNotFound(NameOf(ctx));
               // The same health that Answered embeds in the site, answered on its own.
               const auto gateways = GatewaysOf(state.fleet, OrgOf(ctx), NameOf(ctx));
               return Answer::Record(200,
                                     HealthOf(state.fleet, *stored, gateways, state.sites.clock));
             });
}

void AddSiteConfigurationRoutes(Router& router, Service& service) {
  const std::string path = std::string(kSite) + "/configurations";

  router.Add("GET", path, Access::Credentials, [&service](const RouteContext& ctx) {
    const bool current = QueryTrue(ctx, "current");
    const bool scheduled = QueryTrue(ctx, "scheduled");
    // At most one of current and scheduled may be asked for; asking for neither returns both
    // kinds.
    if (current && scheduled) {
      return BadRequest("request either current or scheduled configurations, not both");
    }
    auto type = QueryValue(ctx, "type");
    // The type is checked only when one is given. An unknown type is refused with its error's
    // status.
    if (type) {
      auto request = marshal::ConfigRequestType(*type);
      if (!request) return Invalid(request.error());
    }
    std::lock_guard lock(service.state().mu);
    const StoredSite* stored = service.state().sites.Find(OrgOf(ctx), NameOf(ctx));
    if (stored == nullptr) return SiteNotFound(NameOf(ctx));
    marshal::SiteConfigurationsList list;
    for (const auto& c : Sorted(stored->configurations)) {
      // Filtering runs over the sorted list, so the answer keeps that order.
      if (type && c.RequestType.Text() != *type) continue;
      if ((current && !c.Current) || (scheduled && !c.Scheduled)) continue;
      list.Configs.push_back(c);
    }
    return Answer::Record(200, list);
  });

  router.Add("POST", path, Access::Credentials, [&service](const RouteContext& ctx) {
    // CheckRequested checks the caller and the body, and on failure gives the error answer, which
    // is returned as is.
    auto requested = CheckRequested(*ctx.caller, ctx.request.body);
    if (!requested) return requested.error();
    // The settings are turned into JSON text and parsed back into a json value for storage. A
    // failure to serialize them is an internal error.
    auto settings = platform::record::TryToJson(requested->Settings);
    if (!settings) return Answer::Error(500, "internal", settings.error().Message());
    const bool overrideWindow = QueryTrue(ctx, "overrideMaintenanceWindow");
    std::lock_guard lock(service.state().mu);
    State& state = service.state();
    StoredSite* stored = state.sites.Find(OrgOf(ctx), NameOf(ctx));
    if (stored == nullptr) return SiteNotFound(NameOf(ctx));
    // The configuration is placed as current when the window is overridden or open, and as
    // scheduled otherwise.
    const bool now = AppliesNow(*stored, overrideWindow, state.sites.clock);
    return Answer::Record(
        201, Place(state, *stored, requested->RequestType, nlohmann::json::parse(*settings), now));
  });

  // Copies the most recent configuration of a type from another site: its
  // scheduled one when it has one, else its current one.
  router.Add("PUT", path, Access::Credentials, [&service](const RouteContext& ctx) {
    const std::string from = QueryValue(ctx, "copyFrom").value_or("");
    if (from.empty()) return BadRequest("copyFrom is required");
    // The type is required: an absent one is checked as empty text and refused.
    auto type = marshal::ConfigRequestType(QueryValue(ctx, "type").value_or(""));
    if (!type) return Invalid(type.error());
    const bool overrideWindow = QueryTrue(ctx, "overrideMaintenanceWindow");
    std::lock_guard lock(service.state().mu);
    State& state = service.state();
    StoredSite* stored = state.sites.Find(OrgOf(ctx), NameOf(ctx));
    if (stored == nullptr) return SiteNotFound(NameOf(ctx));
    // This is checked after the target is found, so an unknown target answers 404 first.
    if (from == NameOf(ctx)) {
      return BadRequest(Sprintf("site %s cannot copy a configuration from itself", from));
    }
    const StoredSite* source = state.sites.Find(OrgOf(ctx), from);
    if (source == nullptr) return SiteNotFound(from);
    const marshal::SiteConfiguration* latest = nullptr;
    for (const auto& c : source->configurations) {
      // Takes the first configuration of the type, then lets any scheduled one replace it. Since
      // Place keeps at most one of each kind, this gives the scheduled one when there is one, else
      // the current one.
      if (c.RequestType != *type) continue;
      if (latest == nullptr || c.Scheduled) latest = &c;
    }
    if (latest == nullptr) {
      return NotFound(Sprintf("site %s has no %s configuration", from, type->Text()));
    }
    // Whether the copy becomes current or scheduled depends on this site's window, not the
    // source's.
    const bool now = AppliesNow(*stored, overrideWindow, state.sites.clock);
    return Answer::Record(200, Place(state, *stored, *type, latest->SettingsJSON, now));
  });
}

}  // namespace

StoredSite* SiteState::Find(const std::string& organization, const std::string& name) {
  // Two lookups: first the organization's sites, then the name. If either is missing, the result
  // is null.
  auto org = byOrganization.find(organization);
  if (org == byOrganization.end()) return nullptr;
  auto it = org->second.find(name);
  return it == org->second.end() ? nullptr : &it->second;
}

const StoredSite* SiteState::Find(const std::string& organization, const std::string& name) const {
  // The const form reuses the non-const one, which only looks up and changes nothing.
  return const_cast<SiteState*>(this)->Find(organization, name);
}

void AddSiteRoutes(Router& router, Service& service) {
  // Each group adds its routes to the same router, and every route is bound to this service.
  AddSiteRecordRoutes(router, service);
  AddSiteGatewayRoutes(router, service);
  AddSiteTagRoutes(router, service);
  AddSiteHealthRoutes(router, service);
  AddSiteConfigurationRoutes(router, service);
}

}  // namespace norvik::sim
