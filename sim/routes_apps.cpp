// The app routes: registering apps, their revisions and releases, the hand-
// over of a store upload and the job that processes it, and the snap
// revisions that an organization's gateways run. Apps are found by name
// within the caller's organization; names are unique across organizations,
// as in the store.
#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>

#include "model/channel.h"
#include "platform/format.h"
#include "platform/record.h"
#include "platform/time.h"
#include "sim/service.h"

namespace norvik::sim {
namespace {

using platform::Sprintf;

// The longest app name the store accepts.
constexpr std::size_t kMaxAppName = 40;

// Every route here needs credentials, so `caller` is set whenever a handler runs.
const std::string& Organization(const RouteContext& ctx) {
  return ctx.caller->identity.organization;
}

Answer BadRequest(std::string_view message) { return Answer::Error(400, "bad_request", message); }

Answer AppNotFound(const std::string& name) {
  return Answer::Error(404, "not_found", Sprintf("app %q not found", name));
}

// Used as the creation and update time of revisions.
std::string Now() { return platform::Time::Now().UTC().FormatRFC3339(); }

// Store names: lower-case letters, digits and single hyphens inside, at least
// one letter.
bool ValidAppName(std::string_view name) {
  // For example "a-1" passes, "123" fails for having no letter, and "a--b" or "-a" fail on the
  // hyphen rule.
  if (name.empty() || name.size() > kMaxAppName) return false;
  if (name.front() == '-' || name.back() == '-' || name.find("--") != std::string_view::npos) {
    return false;
  }
  bool letter = false;
  for (char c : name) {
    if (c >= 'a' && c <= 'z') {
      letter = true;
    } else if (!(c >= '0' && c <= '9') && c != '-') {
      return false;
    }
  }
  return letter;
}

// Caller holds the state's mutex.
AppEntry* FindApp(State& state, const std::string& organization, const std::string& name) {
  // Apps are kept by organization, then by name. An organization with no apps at all has no entry,
  // and the lookup gives null.
  auto org = state.apps.apps.find(organization);
  if (org == state.apps.apps.end()) return nullptr;
  auto it = org->second.find(name);
  return it == org->second.end() ? nullptr : &it->second;
}

// Looks through every organization, so a name that another organization holds is taken, even
// though FindApp for this caller will not see it.
bool NameTaken(const State& state, const std::string& name) {
  return std::ranges::any_of(state.apps.apps,
                             [&](const auto& org) { return org.second.contains(name); });
}

// The whole text must be a decimal number above zero: "0", "-1", "1a", " 1" and "" all give
// nullopt.
std::optional<std::int64_t> ParseRevision(std::string_view text) {
  std::int64_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || n <= 0) return std::nullopt;
  return n;
}

// Revisions are matched by their text, so "01" does not find revision "1".
marshal::AppRevision* FindRevision(AppEntry& app, const std::string& revision) {
  auto it = std::ranges::find(app.revisions, revision, &marshal::AppRevision::Revision);
  return it == app.revisions.end() ? nullptr : &*it;
}

// Only these four channels have a slot in the app's release status. Any other channel is listed on
// the revision only.
std::int64_t* ReleaseSlot(marshal::AppReleaseStatus& status, const std::string& channel) {
  if (channel == "stable") return &status.Stable;
  if (channel == "candidate") return &status.Candidate;
  if (channel == "beta") return &status.Beta;
  if (channel == "edge") return &status.Edge;
  return nullptr;
}

// Releases the revision in the channel: it is listed there as released, and
// whichever revision was released there before stays listed, no longer
// released.
void Release(AppEntry& app, marshal::AppRevision& revision, const std::string& channel) {
  // First clears the channel's Released flag on every revision of the app, this one included.
  // Afterwards, at most the revision being released is marked released there.
  for (auto& other : app.revisions) {
    for (auto& c : other.Channels) {
      if (c.Channel == channel) c.Released = false;
    }
  }
  auto listed =
      std::ranges::find(revision.Channels, channel, &marshal::ChannelReleaseStatus::Channel);
  if (listed == revision.Channels.end()) {
    revision.Channels.push_back({channel, true});
  } else {
    listed->Released = true;
  }
  // The app's slot takes the new number only when the revision text parses. Otherwise the slot
  // keeps the revision released there before.
  auto number = ParseRevision(revision.Revision);
  if (std::int64_t* slot = ReleaseSlot(app.app.ReleaseStatus, channel); slot && number) {
    *slot = *number;
  }
  revision.Updated = Now();
}

// "<name>_<version>_<architecture>.snap", the store's own file names; other
// names say nothing about either.
std::pair<std::string, std::string> VersionAndArchitecture(const std::string& fileName) {
  std::string_view stem = fileName;
  if (!stem.ends_with(".snap")) return {};
  stem.remove_suffix(5);
  // Searches from the right, so underscores in the name do no harm: "my_app_1.0_arm64.snap" gives
  // version "1.0" and architecture "arm64".
  auto last = stem.rfind('_');
  if (last == std::string_view::npos) return {};
  auto first = stem.rfind('_', last - 1);
  // With `last` at 0, `last - 1` wraps around and rfind finds that same "_" again, so the `last ==
  // 0` test rejects names like "_x.snap". "a_b.snap" has no second "_" and gives empty texts.
  if (first == std::string_view::npos || last == 0) return {};
  return {std::string(stem.substr(first + 1, last - first - 1)),
          std::string(stem.substr(last + 1))};
}

// The counter goes up before it is formatted, so the first id is "job-000000000001". The zero
// padding keeps ids in the same order as text as by number.
std::string NextId(AppsState& apps, std::string_view prefix) {
  return Sprintf("%s%012d", prefix, ++apps.lastId);
}

// Erases from the front while the map holds more than kMaxStoreUploads entries. In a map ordered
// by key, the front is the smallest key, which for NextId's padded ids is the earliest.
template <class Map>
void ForgetOldest(Map& map) {
  while (map.size() > kMaxStoreUploads) map.erase(map.begin());
}

Answer CreateApp(Service& service, const RouteContext& ctx) {
  // Parses without exceptions. Malformed JSON gives a discarded value, which fails the is_object
  // test below and becomes a 400.
  auto body = nlohmann::json::parse(ctx.request.body, nullptr, false);
  if (!body.is_object() || !body.contains("name") || !body["name"].is_string()) {
    return BadRequest("the body must be an object with the app's name");
  }
  std::string name = body["name"].get<std::string>();
  // A missing "dryRun" means a real creation.
  bool dryRun = body.value("dryRun", false);
  if (!ValidAppName(name)) {
    return BadRequest(
        Sprintf("invalid app name %q: use 1 to %d lower-case letters, digits and single hyphens",
                name, kMaxAppName));
  }
  State& state = service.state();
  std::lock_guard lock(state.mu);
  // The check and the insert below happen under the same lock, so two requests for one name cannot
  // both succeed.
  if (NameTaken(state, name)) {
    return Answer::Error(409, "conflict", Sprintf("the app name %q is already taken", name));
  }
  // A dry run only reports that the name is free; nothing is reserved, so a later creation can
  // still get a 409.
  if (dryRun) {
    nlohmann::ordered_json answer;
    answer["name"] = name;
    answer["available"] = true;
    return Answer::JSON(200, answer);
  }
  AppEntry entry;
  entry.app.Name = name;
  // The entry is copied into the state. The answer is built from the local copy, which has the
  // same content.
  state.apps.apps[Organization(ctx)][name] = entry;
  return Answer::Record(201, entry.app);
}

Answer ListApps(Service& service, const RouteContext& ctx) {
  State& state = service.state();
  std::lock_guard lock(state.mu);
  marshal::AppsList list;
  // An organization without apps gets an empty list, not a 404.
  if (auto org = state.apps.apps.find(Organization(ctx)); org != state.apps.apps.end()) {
    for (const auto& [name, entry] : org->second) list.Apps.push_back(entry.app);
  }
  return Answer::Record(200, list);
}

Answer GetApp(Service& service, const RouteContext& ctx) {
  const std::string& name = ctx.params.at("name");
  State& state = service.state();
  std::lock_guard lock(state.mu);
  AppEntry* app = FindApp(state, Organization(ctx), name);
  if (app == nullptr) return AppNotFound(name);
  return Answer::Record(200, app->app);
}

Answer ListRevisions(Service& service, const RouteContext& ctx) {
  State& state = service.state();
  std::lock_guard lock(state.mu);
  marshal::AppRevisionsList list;
  // The revisions of every app in the organization are put into one list: app by app, each app's
  // revisions in the order they were stored.
  if (auto org = state.apps.apps.find(Organization(ctx)); org != state.apps.apps.end()) {
    for (const auto& [name, entry] : org->second) {
      list.AppRevs.insert(list.AppRevs.end(), entry.revisions.begin(), entry.revisions.end());
    }
  }
  return Answer::Record(200, list);
}

Answer GetRevision(Service& service, const RouteContext& ctx) {
  const std::string& name = ctx.params.at("name");
  const std::string& number = ctx.params.at("revision");
  State& state = service.state();
  std::lock_guard lock(state.mu);
  AppEntry* app = FindApp(state, Organization(ctx), name);
  if (app == nullptr) return AppNotFound(name);
  marshal::AppRevision* revision = FindRevision(*app, number);
  if (revision == nullptr) {
    return Answer::Error(404, "not_found",
                         Sprintf("revision %q of app %q not found", number, name));
  }
  return Answer::Record(200, *revision);
}

Answer ReleaseRevision(Service& service, const RouteContext& ctx) {
  const std::string& name = ctx.params.at("name");
  const std::string& number = ctx.params.at("revision");
  // The body is read and checked before the lock is taken, and every channel is checked before any
  // is released. A bad channel therefore changes nothing.
  auto body = platform::record::FromJson<marshal::AppReleaseRequest>(ctx.request.body);
  if (!body) return BadRequest(body.error().Message());
  if (body->Channels.empty()) return BadRequest("no channels to release to");
  for (const auto& channel : body->Channels) {
    auto parsed = model::GetChannel(channel);
    // The channel must also write back to the exact text given, so a spelling that GetChannel
    // accepts but does not produce itself is refused.
    if (!parsed || *parsed == model::kNoChannel || parsed->String() != channel) {
      return BadRequest(Sprintf("invalid channel %q", channel));
    }
  }
  State& state = service.state();
  std::lock_guard lock(state.mu);
  AppEntry* app = FindApp(state, Organization(ctx), name);
  if (app == nullptr) return AppNotFound(name);
  marshal::AppRevision* revision = FindRevision(*app, number);
  if (revision == nullptr) {
    return Answer::Error(404, "not_found",
                         Sprintf("revision %q of app %q not found", number, name));
  }
  // Channels are released one after another. Naming the same channel twice gives the same result
  // as naming it once.
  for (const auto& channel : body->Channels) Release(*app, *revision, channel);
  return Answer::Record(200, *revision);
}

Answer DeleteRevision(Service& service, const RouteContext& ctx) {
  const std::string& name = ctx.params.at("name");
  const std::string& number = ctx.params.at("revision");
  State& state = service.state();
  std::lock_guard lock(state.mu);
  AppEntry* app = FindApp(state, Organization(ctx), name);
  if (app == nullptr) return AppNotFound(name);
  auto it = std::ranges::find(app->revisions, number, &marshal::AppRevision::Revision);
  if (it == app->revisions.end()) {
    return Answer::Error(404, "not_found",
                         Sprintf("revision %q of app %q not found", number, name));
  }
  // A deleted revision is released nowhere any more.
  if (auto n = ParseRevision(number)) {
    for (std::int64_t* slot : {&app->app.ReleaseStatus.Stable, &app->app.ReleaseStatus.Candidate,
                               &app->app.ReleaseStatus.Beta, &app->app.ReleaseStatus.Edge}) {
      if (*slot == *n) *slot = 0;
    }
  }
  // Other revisions keep their own Channels entries; only this revision's record goes away.
  app->revisions.erase(it);
  return Answer::Empty(204);
}

// The store upload named by "updown_id" becomes a processing job.
Answer HandOver(Service& service, const RouteContext& ctx) {
  const std::string& name = ctx.params.at("name");
  auto body = platform::record::FromJson<marshal::AppUploadHandOver>(ctx.request.body);
  if (!body) return BadRequest(body.error().Message());
  State& state = service.state();
  std::lock_guard lock(state.mu);
  // The app must be in the caller's organization; the upload is found by its id alone.
  if (FindApp(state, Organization(ctx), name) == nullptr) return AppNotFound(name);
  auto upload = state.apps.storeUploads.find(body->UpDownID);
  // An upload can be handed over only once. A second hand-over of the same id gets a 400, like an
  // unknown id.
  if (upload == state.apps.storeUploads.end() || upload->second.handedOver) {
    return BadRequest(Sprintf("no upload %q waiting at the store", body->UpDownID));
  }
  upload->second.handedOver = true;
  ProcessingJob job;
  job.organization = Organization(ctx);
  job.app = name;
  job.uploadID = body->UpDownID;
  // A negative setting counts as zero, and then the job's first status poll already makes the
  // revision.
  job.pollsLeft = std::max(0, state.apps.settings.processingPolls);
  std::string id = NextId(state.apps, "job-");
  state.apps.jobs[id] = job;
  // Keeps the job table from growing without end. The oldest jobs go first, and their ids then
  // answer 404.
  ForgetOldest(state.apps.jobs);
  nlohmann::ordered_json answer;
  answer["uploadStatusId"] = id;
  return Answer::JSON(202, answer);
}

// A job answers "not processed" for its polls, then makes the revision once
// (or reports the configured error) and keeps answering the same.
Answer UploadStatus(Service& service, const RouteContext& ctx) {
  const std::string& name = ctx.params.at("name");
  const std::string& id = ctx.params.at("uploadId");
  State& state = service.state();
  std::lock_guard lock(state.mu);
  auto it = state.apps.jobs.find(id);
  // The job must belong to the caller's organization and to the app named in the path. The same id
  // under another app's name is a 404.
  if (it == state.apps.jobs.end() || it->second.organization != Organization(ctx) ||
      it->second.app != name) {
    return Answer::Error(404, "not_found", Sprintf("no upload %q for app %q", id, name));
  }
  ProcessingJob& job = it->second;
  marshal::AppRevisionUploadStatus status;
  // With processingPolls = 2, the first two polls answer "not processed" and the third makes the
  // revision.
  if (job.pollsLeft > 0) {
    --job.pollsLeft;
    return Answer::Record(200, status);
  }
  // The error setting is checked on every poll after the countdown, before the stored revision. A
  // job that has already made a revision reports the error once the setting is filled.
  if (!state.apps.settings.processingError.empty()) {
    status.Error = state.apps.settings.processingError;
    return Answer::Record(200, status);
  }
  // A revision number of 0 means none has been made yet, so each job makes at most one revision.
  if (job.revision == 0) {
    AppEntry* app = FindApp(state, job.organization, job.app);
    if (app == nullptr) return AppNotFound(name);
    // The new number is one above the highest numeric revision, and at least 1: with "1" and "3"
    // it is 4, and text that does not parse counts as 0. After the highest revision is deleted,
    // its number is handed out again.
    std::int64_t number = 1;
    for (const auto& r : app->revisions) {
      number = std::max(number, ParseRevision(r.Revision).value_or(0) + 1);
    }
    marshal::AppRevision revision;
    revision.Name = job.app;
    revision.Created = revision.Updated = Now();
    revision.Revision = Sprintf("%d", number);
    revision.Organization = job.organization;
    // When the upload is no longer in storeUploads, the revision keeps a size of 0 and empty
    // version and architecture.
    if (auto upload = state.apps.storeUploads.find(job.uploadID);
        upload != state.apps.storeUploads.end()) {
      revision.BinaryFileSize = static_cast<std::int64_t>(upload->second.size);
      std::tie(revision.Version, revision.Architecture) =
          VersionAndArchitecture(upload->second.fileName);
    }
    app->revisions.push_back(std::move(revision));
    job.revision = number;
  }
  status.Processed = true;
  status.Revision = job.revision;
  return Answer::Record(200, status);
}

// What the organization's gateways run: per app and channel, the highest
// revision any of its gateways reports.
model::SnapRevisionList ComputeSnapRevisions(const State& state, const std::string& organization) {
  std::map<std::string, model::SnapChannelRevisions> table;
  for (const auto& [serial, gateway] : state.fleet.Gateways()) {
    if (gateway.OrganizationID != organization) continue;
    for (const auto& app : gateway.AppStatuses) {
      // Reports whose revision is not a positive number, or that name no channel, are left out.
      auto number = ParseRevision(app.Revision);
      if (!number || app.Channel.empty()) continue;
      // operator[] starts a new app and channel pair at 0, so the max keeps the highest revision
      // seen.
      std::int64_t& slot = table[app.Name][app.Channel];
      slot = std::max(slot, *number);
    }
  }
  model::SnapRevisionList list;
  // With no reports at all, SnapRevs keeps its default value rather than getting an empty table.
  if (!table.empty()) list.SnapRevs = std::move(table);
  return list;
}

Answer SnapRevisions(Service& service, const RouteContext& ctx) {
  // Only the exact text "true" clears the cache.
  const bool clear = ctx.Query("clearCache").value_or("") == "true";
  State& state = service.state();
  std::lock_guard lock(state.mu);
  auto& cache = state.apps.snapRevisionCache;
  auto it = cache.find(Organization(ctx));
  // Each organization's table is computed on its first request and then answered from the cache.
  // Here it is computed again only when clearCache=true.
  if (it == cache.end() || clear) {
    it = cache.insert_or_assign(Organization(ctx), ComputeSnapRevisions(state, Organization(ctx)))
             .first;
  }
  return Answer::Record(200, it->second);
}

}  // namespace

void AddAppRoutes(Router& router, Service& service) {
  // Wraps each handler so it gets the service by reference. The service must therefore outlive the
  // router.
  auto route = [&service](Answer (*handler)(Service&, const RouteContext&)) {
    return [&service, handler](const RouteContext& ctx) { return handler(service, ctx); };
  };
  // The fixed paths first: "revisions" and "snaps" are not app names here.
  router.Add("GET", "/v1/apps/revisions", Access::Credentials, route(ListRevisions));
  router.Add("GET", "/v1/apps/snaps/revisions", Access::Credentials, route(SnapRevisions));
  router.Add("POST", "/v1/apps", Access::Credentials, route(CreateApp));
  router.Add("GET", "/v1/apps", Access::Credentials, route(ListApps));
  // "/v1/apps/revisions" also fits this pattern, so it must stay added before this route.
  router.Add("GET", "/v1/apps/{name}", Access::Credentials, route(GetApp));
  // A POST on the revisions collection hands an upload over. A POST on a numbered revision, two
  // routes below, releases that revision instead.
  router.Add("POST", "/v1/apps/{name}/revisions", Access::Credentials, route(HandOver));
  router.Add("GET", "/v1/apps/{name}/revisions/{revision}", Access::Credentials,
             route(GetRevision));
  router.Add("POST", "/v1/apps/{name}/revisions/{revision}", Access::Credentials,
             route(ReleaseRevision));
  router.Add("DELETE", "/v1/apps/{name}/revisions/{revision}", Access::Credentials,
             route(DeleteRevision));
  // The upload id here is the "uploadStatusId" that the hand-over answered with.
  router.Add("GET", "/v1/apps/{name}/uploads/{uploadId}", Access::Credentials, route(UploadStatus));
}

}  // namespace norvik::sim
