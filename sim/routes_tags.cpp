// The organization's tag keys: listed, created and deleted. Gateways and
// sites carry tags under these keys.
#include <algorithm>

#include "marshal/tags.h"
#include "model/names.h"
#include "platform/format.h"
#include "platform/record.h"
#include "sim/service.h"

namespace norvik::sim {
namespace {

using platform::Sprintf;

// Returns the caller's organization, which picks the tag list each route below works on.
// ctx.caller is set only for Access::Credentials routes, and all three tag routes use that access.
const std::string& CallerOrganization(const RouteContext& ctx) {
  return ctx.caller->identity.organization;
}

}  // namespace

void AddOrganizationTagRoutes(Router& router, Service& service) {
  router.Add("GET", "/v1/tags", Access::Credentials, [&service](const RouteContext& ctx) {
    std::lock_guard lock(service.state().mu);
    marshal::TagsList list;
    const auto& tags = service.state().fleet.tags;
    // The lookup uses find, so a GET never creates an entry. An organization with no tags gets an
    // empty list and a 200, not a 404.
    if (auto it = tags.find(CallerOrganization(ctx)); it != tags.end()) list.Tags = it->second;
    return Answer::Record(200, list);
  });

  router.Add("POST", "/v1/tags", Access::Credentials, [&service](const RouteContext& ctx) {
    auto request = platform::record::FromJson<marshal::Tag>(ctx.request.body);
    if (!request) return Answer::Error(400, "bad_request", request.error().Message());
    if (request->Key.empty()) return Answer::Error(400, "bad_request", "key is required");
    if (auto valid = model::validateNameForHV(request->Key); !valid) {
      return Answer::Error(400, "bad_request", valid.error().Message());
    }
    // The stored tag keeps only the request's Key and ForSite. Its second field is always set
    // empty, whatever the request body carried.
    marshal::Tag tag{request->Key, "", request->ForSite};
    std::lock_guard lock(service.state().mu);
    auto& tags = service.state().fleet.tags[CallerOrganization(ctx)];
    // Each organization's list is kept sorted by key, so one lower_bound finds both a duplicate
    // and the insertion point. For example, with keys {"a","c"}, a new "b" lands between them,
    // while a new "c" stops on the existing "c" and gets a 409.
    auto at =
        std::lower_bound(tags.begin(), tags.end(), tag.Key,
                         [](const marshal::Tag& t, const std::string& key) { return t.Key < key; });
    if (at != tags.end() && at->Key == tag.Key) {
      return Answer::Error(409, "conflict", Sprintf("tag %q already exists", tag.Key));
    }
    tags.insert(at, tag);
    return Answer::Record(201, tag);
  });

  router.Add("DELETE", "/v1/tags/{key}", Access::Credentials, [&service](const RouteContext& ctx) {
    const std::string& key = ctx.params.at("key");
    std::lock_guard lock(service.state().mu);
    // operator[] creates an empty list for an organization that has none. The erase then removes
    // nothing, and the route answers 404.
    auto& tags = service.state().fleet.tags[CallerOrganization(ctx)];
    if (std::erase_if(tags, [&](const marshal::Tag& t) { return t.Key == key; }) == 0) {
      return Answer::Error(404, "not_found", Sprintf("tag %q not found", key));
    }
    return Answer::Empty(204);
  });
}

}  // namespace norvik::sim
