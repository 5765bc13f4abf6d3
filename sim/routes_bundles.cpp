// The bundle routes: bundles of the caller's organization, their apps (each
// at a channel) and their tags. Every change answers the changed bundle.
#include <algorithm>

#include "marshal/bundle.h"
#include "model/channel.h"
#include "model/names.h"
#include "platform/format.h"
#include "platform/record.h"
#include "sim/service.h"

namespace norvik::sim {

// Scans the organization's list for an exact, case-sensitive name match and returns a pointer into
// that list, or null when the organization has no list or no bundle matches. Every caller in this
// file holds the state mutex for as long as it uses the pointer.
marshal::Bundle* BundleState::Find(const std::string& organization, const std::string& name) {
  auto list = byOrganization.find(organization);
  if (list == byOrganization.end()) return nullptr;
  auto it = std::find_if(list->second.begin(), list->second.end(),
                         [&](const marshal::Bundle& b) { return b.Name == name; });
  return it == list->second.end() ? nullptr : &*it;
}

// Pre-increments the counter, so the first ID carries 1. The counter is zero-padded to twelve
// digits after the fixed prefix, e.g. lastID 41 gives an ID ending in -000000000042. It is called
// only under the state mutex.
std::string BundleState::NextID() {
  return platform::Sprintf("b0000000-0000-4000-8000-%012d", ++lastID);
}

namespace {

using platform::Sprintf;

// The pattern for one bundle. NameOf reads its {name} back, and the app and tag routes append
// their sub-paths to it.
constexpr const char* kBundle = "/v1/bundles/{name}";

// Every route scopes its lookups to this organization, so a bundle of another organization answers
// 404 as if it did not exist.
const std::string& CallerOrganization(const RouteContext& ctx) {
  return ctx.caller->identity.organization;
}

// at() throws when the route has no {name} parameter, so this is used only by handlers registered
// on kBundle or its sub-paths.
const std::string& NameOf(const RouteContext& ctx) { return ctx.params.at("name"); }

// The message names the bundle from the path rather than from a record, so it can be built when
// the lookup found nothing.
Answer NotFound(const RouteContext& ctx) {
  return Answer::Error(404, "not_found", Sprintf("bundle %q not found", NameOf(ctx)));
}

Answer BadRequest(std::string_view message) { return Answer::Error(400, "bad_request", message); }

// A bundle's name obeys the name rule, as the create command's help says.
std::optional<Answer> CheckName(const std::string& name) {
  // An empty name is checked first, so it gets its own message rather than whatever
  // validateNameForHV reports for it.
  if (name.empty()) return BadRequest("name is required");
  if (auto valid = model::validateNameForHV(name); !valid) {
    // Any other rejection is answered as a 400 carrying the validator's own message.
    return BadRequest(valid.error().Message());
  }
  return std::nullopt;
}

// Runs `change` on the named bundle of the caller's organization and answers
// the bundle, or the change's own refusal.
template <class F>
Answer ChangeBundle(Service& service, const RouteContext& ctx, F&& change) {
  // The lock covers the lookup, the change and the building of the answer, so the record answered
  // is the bundle exactly as this change left it.
  std::lock_guard lock(service.state().mu);
  marshal::Bundle* bundle = service.state().bundles.Find(CallerOrganization(ctx), NameOf(ctx));
  if (bundle == nullptr) return NotFound(ctx);
  // Nothing is rolled back on a refusal, so each change below decides whether to refuse before it
  // modifies the bundle.
  if (std::optional<Answer> refused = change(*bundle)) return std::move(*refused);
  return Answer::Record(200, *bundle);
}

void AddCollectionRoutes(Router& router, Service& service) {
  // find is used instead of operator[] so a read creates no entry. An organization that never
  // created a bundle gets an empty list, not a 404.
  router.Add("GET", "/v1/bundles", Access::Credentials, [&service](const RouteContext& ctx) {
    std::lock_guard lock(service.state().mu);
    marshal::BundlesList list;
    const auto& all = service.state().bundles.byOrganization;
    if (auto it = all.find(CallerOrganization(ctx)); it != all.end()) list.Bundles = it->second;
    return Answer::Record(200, list);
  });

  router.Add("POST", "/v1/bundles", Access::Credentials, [&service](const RouteContext& ctx) {
    // Parsing and the name check run before the lock is taken, so malformed requests never wait on
    // the mutex.
    auto request = platform::record::FromJson<marshal::BundleCreateRequest>(ctx.request.body);
    if (!request) return BadRequest(request.error().Message());
    if (auto refused = CheckName(request->Name)) return std::move(*refused);
    std::lock_guard lock(service.state().mu);
    BundleState& bundles = service.state().bundles;
    // Names are unique only within an organization. Find is scoped to the caller, so the same name
    // in another organization does not conflict.
    if (bundles.Find(CallerOrganization(ctx), request->Name) != nullptr) {
      return Answer::Error(409, "conflict", Sprintf("bundle %q already exists", request->Name));
    }
    // operator[] creates the organization's list when its first bundle is made.
    auto& list = bundles.byOrganization[CallerOrganization(ctx)];
    // The limit counts existing bundles. With a limit of N, the (N+1)th create answers 409 and
    // stores nothing.
    if (list.size() >= kMaxBundlesPerOrganization) {
      return Answer::Error(409, "conflict", "the organization has too many bundles");
    }
    // Only the ID, name, description and organization are set here. Apps and tags are added later
    // through PUT or the sub-routes.
    marshal::Bundle bundle;
    bundle.ID = bundles.NextID();
    bundle.Name = request->Name;
    bundle.Description = request->Description;
    bundle.OrganizationID = CallerOrganization(ctx);
    // A copy goes into the list, and the local is answered with 201.
    list.push_back(bundle);
    return Answer::Record(201, bundle);
  });
}

void AddBundleItemRoutes(Router& router, Service& service) {
  // A partial update. Every field left absent in the body keeps its current value.
  router.Add("PUT", kBundle, Access::Credentials, [&service](const RouteContext& ctx) {
    auto request = platform::record::FromJson<marshal::BundleUpdate>(ctx.request.body);
    if (!request) return BadRequest(request.error().Message());
    // All checks that need no state run before the lock, as in create.
    if (request->NewName) {
      if (auto refused = CheckName(*request->NewName)) return std::move(*refused);
    }
    // The limit applies to each whole replacement list, checked before anything is stored.
    if ((request->Apps && request->Apps->size() > kMaxBundleEntries) ||
        (request->Tags && request->Tags->size() > kMaxBundleEntries)) {
      return BadRequest("too many apps or tags");
    }
    std::lock_guard lock(service.state().mu);
    BundleState& bundles = service.state().bundles;
    // The lookup uses the name from the path, which is the bundle's current name, not the new one.
    marshal::Bundle* bundle = bundles.Find(CallerOrganization(ctx), NameOf(ctx));
    if (bundle == nullptr) return NotFound(ctx);
    // Renaming a bundle to its own name is not a conflict, but renaming to another bundle's name
    // is. E.g. renaming "a" to "a" passes, while renaming "a" to "b" when "b" exists answers 409.
    if (request->NewName && *request->NewName != bundle->Name &&
        bundles.Find(CallerOrganization(ctx), *request->NewName) != nullptr) {
      return Answer::Error(409, "conflict", Sprintf("bundle %q already exists", *request->NewName));
    }
    // Null leaves a part as it is.
    if (request->NewName) bundle->Name = *request->NewName;
    if (request->Description) bundle->Description = *request->Description;
    // Apps and Tags replace whole lists. An empty list clears them, while an absent one keeps
    // them.
    if (request->Apps) bundle->Apps = *request->Apps;
    if (request->Tags) bundle->Tags = *request->Tags;
    return Answer::Record(200, *bundle);
  });

  router.Add("DELETE", kBundle, Access::Credentials, [&service](const RouteContext& ctx) {
    std::lock_guard lock(service.state().mu);
    auto& all = service.state().bundles.byOrganization;
    auto list = all.find(CallerOrganization(ctx));
    // An organization with no list answers 404 without creating one.
    if (list == all.end()) return NotFound(ctx);
    // This removes every bundle with the name. Create and rename keep names unique per
    // organization, so that is at most one.
    auto erased = std::erase_if(list->second,
                                [&](const marshal::Bundle& b) { return b.Name == NameOf(ctx); });
    if (erased == 0) return NotFound(ctx);
    return Answer::Empty(204);
  });
}

// An app is added at a channel the service can read, in any of the forms it
// reads (a name, or track/risk such as latest/edge), and stored under the
// channel's name. Adding an app the bundle has moves it to the new channel.
void AddBundleAppRoutes(Router& router, Service& service) {
  router.Add(
      "POST", std::string(kBundle) + "/apps", Access::Credentials,
      [&service](const RouteContext& ctx) {
        auto request = platform::record::FromJson<marshal::BundleAppRequest>(ctx.request.body);
        if (!request) return BadRequest(request.error().Message());
        if (request->App.empty()) return BadRequest("app is required");
        // GetChannel parses the given text. A parse error is answered as a 400 with its message.
        auto channel = model::GetChannel(request->Channel);
        if (!channel) return BadRequest(channel.error().Message());
        // Text that parses to kNoChannel is refused as a missing channel.
        if (*channel == model::kNoChannel) return BadRequest("channel is required");
        // The lambda captures request and channel by reference. This works because ChangeBundle
        // runs it before returning.
        return ChangeBundle(service, ctx, [&](marshal::Bundle& bundle) -> std::optional<Answer> {
          auto same = [&](const marshal::AppToInstall& a) { return a.Name == request->App; };
          // An app already in the bundle keeps its place in the list and only its channel changes.
          if (auto it = std::find_if(bundle.Apps.begin(), bundle.Apps.end(), same);
              it != bundle.Apps.end()) {
            it->Channel = channel->String();
            return std::nullopt;
          }
          // The limit is checked only when adding a new app. At the limit, moving an existing app
          // to another channel still succeeds.
          if (bundle.Apps.size() >= kMaxBundleEntries) {
            return Answer::Error(409, "conflict", "the bundle has too many apps");
          }
          bundle.Apps.push_back(marshal::AppToInstall{request->App, channel->String()});
          return std::nullopt;
        });
      });

  router.Add(
      "DELETE", std::string(kBundle) + "/apps/{app}", Access::Credentials,
      [&service](const RouteContext& ctx) {
        // The name from the path is matched exactly against stored app names.
        const std::string& app = ctx.params.at("app");
        return ChangeBundle(service, ctx, [&](marshal::Bundle& bundle) -> std::optional<Answer> {
          // Every entry with that name is removed. If none was found, the answer is a 404 naming
          // both the bundle and the app.
          auto erased = std::erase_if(
              bundle.Apps, [&](const marshal::AppToInstall& a) { return a.Name == app; });
          if (erased == 0) {
            return Answer::Error(404, "not_found",
                                 Sprintf("bundle %q has no app %q", bundle.Name, app));
          }
          return std::nullopt;
        });
      });
}

// Tag keys obey the name rule; putting a key the bundle has replaces its
// value.
void AddTagRoutes(Router& router, Service& service) {
  router.Add(
      "POST", std::string(kBundle) + "/tags", Access::Credentials,
      [&service](const RouteContext& ctx) {
        auto request = platform::record::FromJson<marshal::BundleTagRequest>(ctx.request.body);
        if (!request) return BadRequest(request.error().Message());
        // An empty key gets its own message before validateNameForHV sees it.
        if (request->Tag.empty()) return BadRequest("tag is required");
        if (auto valid = model::validateNameForHV(request->Tag); !valid) {
          return BadRequest(valid.error().Message());
        }
        return ChangeBundle(service, ctx, [&](marshal::Bundle& bundle) -> std::optional<Answer> {
          auto same = [&](const marshal::Tag& t) { return t.Key == request->Tag; };
          // An existing key keeps its position in the list.
          if (auto it = std::find_if(bundle.Tags.begin(), bundle.Tags.end(), same);
              it != bundle.Tags.end()) {
            // Only the value is replaced, so the tag's third field keeps whatever it held.
            it->Value = request->Value;
            return std::nullopt;
          }
          if (bundle.Tags.size() >= kMaxBundleEntries) {
            return Answer::Error(409, "conflict", "the bundle has too many tags");
          }
          // New tags are stored with false as their third field.
          bundle.Tags.push_back(marshal::Tag{request->Tag, request->Value, false});
          return std::nullopt;
        });
      });

  router.Add(
      "DELETE", std::string(kBundle) + "/tags/{tag}", Access::Credentials,
      [&service](const RouteContext& ctx) {
        const std::string& key = ctx.params.at("tag");
        return ChangeBundle(service, ctx, [&](marshal::Bundle& bundle) -> std::optional<Answer> {
          // Every tag with that key is removed. If none was found, the answer is a 404.
          auto erased =
              std::erase_if(bundle.Tags, [&](const marshal::Tag& t) { return t.Key == key; });
          if (erased == 0) {
            return Answer::Error(404, "not_found",
                                 Sprintf("bundle %q has no tag %q", bundle.Name, key));
          }
          return std::nullopt;
        });
      });
}

}  // namespace

// Each handler captures service by reference, so service must outlive every use of the routes
// registered here.
void AddBundleRoutes(Router& router, Service& service) {
  AddCollectionRoutes(router, service);
  AddBundleItemRoutes(router, service);
  AddBundleAppRoutes(router, service);
  AddTagRoutes(router, service);
}

}  // namespace norvik::sim
