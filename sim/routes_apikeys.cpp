// The organization's API keys. A key created here is kept beside the demo key
// in State::apiKeys, so it authenticates requests at once. Its secret is
// answered when the key is created and when it is asked for by token; the
// listing leaves secrets out. Creating, reading and deleting keys take the
// "apikeys:write" permission.
#include <algorithm>

#include "marshal/api_key.h"
#include "platform/format.h"
#include "platform/jwt.h"
#include "platform/random.h"
#include "platform/time.h"
#include "sim/service.h"

namespace norvik::sim {
namespace {

using platform::Sprintf;

constexpr std::string_view kManageKeys = "apikeys:write";
constexpr const char* kToken = "/v1/apikeys/{token}";

bool MayManageKeys(const Identity& who) {
  return std::find(who.permissions.begin(), who.permissions.end(), kManageKeys) !=
         who.permissions.end();
}

Answer Forbidden() {
  return Answer::Error(
      403, "forbidden",
      Sprintf("managing API keys requires the %s permission", std::string(kManageKeys)));
}

Answer NoSuchKey(const std::string& token) {
  return Answer::Error(404, "not_found", Sprintf("API key %q not found", token));
}

marshal::APIKey RecordOf(const APIKey& key, bool withSecret) {
  marshal::APIKey record;
  record.Token = key.token;
  if (withSecret) record.Secret = key.secret;
  record.Updated = key.updated;
  record.Created = key.created;
  record.Provisioner = key.provisioner;
  record.OrganizationID = key.identity.organization;
  return record;
}

// The key of that token in the caller's organization, or null. Caller holds
// mu.
const APIKey* FindKey(const State& s, const RouteContext& ctx, const std::string& token) {
  auto it = s.apiKeys.find(token);
  if (it == s.apiKeys.end() ||
      it->second.identity.organization != ctx.caller->identity.organization) {
    return nullptr;
  }
  return &it->second;
}

// `bytes` random bytes in URL-safe Base64, or empty when the source fails.
std::string RandomText(std::size_t bytes) {
  auto random = platform::SecureRandomBytes(bytes);
  return random ? platform::jwt::Base64URLEncode(*random) : std::string();
}

}  // namespace

void AddAPIKeyRoutes(Router& router, Service& service) {
  router.Add("GET", "/v1/apikeys", Access::Credentials, [&service](const RouteContext& ctx) {
    std::lock_guard lock(service.state().mu);
    marshal::APIKeysList list;
    for (const auto& [token, key] : service.state().apiKeys) {
      if (key.identity.organization == ctx.caller->identity.organization) {
        list.Keys.push_back(RecordOf(key, false));
      }
    }
    std::stable_sort(
        list.Keys.begin(), list.Keys.end(),
        [](const marshal::APIKey& a, const marshal::APIKey& b) { return a.Created < b.Created; });
    return Answer::Record(200, list);
  });

  // An organization's key, with the administrator's role; it has no user.
  router.Add("POST", "/v1/apikeys", Access::Credentials, [&service](const RouteContext& ctx) {
    if (!MayManageKeys(ctx.caller->identity)) return Forbidden();
    APIKey key{"hvk-" + RandomText(18), RandomText(32),
               Identity{"", ctx.caller->identity.organization, std::string(kRoleAdmin),
                        RolePermissions(kRoleAdmin)}};
    if (key.token.size() <= 4 || key.secret.empty()) {
      return Answer::Error(500, "internal", "no randomness for a new API key");
    }
    key.created = key.updated = platform::Time::Now().UTC().FormatRFC3339();
    marshal::APIKey record = RecordOf(key, true);
    std::lock_guard lock(service.state().mu);
    service.state().apiKeys[key.token] = std::move(key);
    return Answer::Record(201, record);
  });

  router.Add("GET", kToken, Access::Credentials, [&service](const RouteContext& ctx) {
    if (!MayManageKeys(ctx.caller->identity)) return Forbidden();
    const std::string& token = ctx.params.at("token");
    std::lock_guard lock(service.state().mu);
    const APIKey* key = FindKey(service.state(), ctx, token);
    if (key == nullptr) return NoSuchKey(token);
    return Answer::Record(200, RecordOf(*key, true));
  });

  router.Add("DELETE", kToken, Access::Credentials, [&service](const RouteContext& ctx) {
    if (!MayManageKeys(ctx.caller->identity)) return Forbidden();
    const std::string& token = ctx.params.at("token");
    std::lock_guard lock(service.state().mu);
    if (FindKey(service.state(), ctx, token) == nullptr) return NoSuchKey(token);
    service.state().apiKeys.erase(token);
    return Answer::Empty(204);
  });
}

}  // namespace norvik::sim
