// The provisioning-token routes: tokens of the caller's organization, created,
// listed, shown and deleted. An organization without tokens, and a deletion,
// answer 204 without a body, as the service does.
#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>

#include "platform/format.h"
#include "platform/jwt.h"
#include "platform/time.h"
#include "sim/service.h"

namespace norvik::sim {

// IDs are UUID-shaped with the counter in the last group: e.g. lastID 6 becomes 7, and the ID ends
// in 000000000007. Create calls this under the state's mutex.
std::string ProvisionState::NextID() {
  return platform::Sprintf("70000000-0000-4000-8000-%012d", ++lastID);
}

namespace {

using platform::Sprintf;
using shared::provision::TokenMarshal;
using shared::provision::TokenMarshalList;

// The organization that every provisioning route is limited to.
const std::string& CallerOrganization(const RouteContext& ctx) {
  return ctx.caller->identity.organization;
}

Answer BadRequest(std::string_view message) { return Answer::Error(400, "bad_request", message); }

// A query value as the client sends it: escaped twice, so decoded once more
// after the router's decoding.
std::string QueryValue(const RouteContext& ctx, std::string_view name) {
  auto value = ctx.Query(name);
  // An absent parameter reads as empty. A value that fails the second decoding is kept as the
  // router decoded it.
  if (!value) return {};
  auto again = PercentDecode(*value, true);
  return again ? *again : *value;
}

// The token text: a JWT signed with the simulator's key, naming the
// organization, the scope and the serial. Its audience is no route of the
// service, so it is never taken for an access token.
Result<std::string> SignToken(Service& service, const TokenMarshal& token, std::int64_t issued,
                              std::int64_t expires) {
  nlohmann::json claims = {
      {"iss", service.Issuer()}, {"aud", service.Endpoint() + "/provision"},
      {"sub", token.OrgID},      {"jti", token.ID},
      {"scope", token.Scope},    {"iat", issued},
      {"exp", expires},
  };
  // The serial claim appears only on gateway-scoped tokens, since organization tokens have an
  // empty serial.
  if (!token.Serial.empty()) claims["serial"] = token.Serial;
  return platform::jwt::SignRS256(claims, service.SigningKey());
}

Answer Create(Service& service, const RouteContext& ctx) {
  const std::string scope = QueryValue(ctx, "scope");
  const std::string serial = QueryValue(ctx, "serial");
  // Scope and serial must agree: gateway needs a serial, and organization must have none.
  if (scope != kScopeOrganization && scope != kScopeGateway) {
    return BadRequest(Sprintf("invalid scope %q: must be organization or gateway", scope));
  }
  if (scope == kScopeGateway && serial.empty()) {
    return BadRequest("a token with scope gateway needs a serial");
  }
  if (scope == kScopeOrganization && !serial.empty()) {
    return BadRequest("a token with scope organization takes no serial");
  }

  TokenMarshal token;
  token.OrgID = CallerOrganization(ctx);
  token.Scope = scope;
  token.Serial = serial;
  {
    // The lock covers only the limit check and taking the ID. The token is signed outside it and
    // added under a second lock below.
    std::lock_guard lock(service.state().mu);
    ProvisionState& provisioning = service.state().provisioning;
    // operator[] creates an empty list for an organization that has no tokens yet, so the count is
    // zero.
    if (provisioning.byOrganization[token.OrgID].size() >= kMaxProvisionTokensPerOrganization) {
      return Answer::Error(409, "conflict", "the organization has too many provisioning tokens");
    }
    token.ID = provisioning.NextID();
  }
  const platform::Time now = platform::Time::Now();
  // Issue time and expiry come from the same instant, so exp is always iat plus
  // kProvisionTokenSeconds.
  const std::int64_t expires = now.Unix() + kProvisionTokenSeconds;
  token.Expiration = platform::Time::Unix(expires).UTC().FormatRFC3339();
  auto signed_ = SignToken(service, token, now.Unix(), expires);
  if (!signed_) return Answer::Error(500, "internal", signed_.error().Message());
  token.JWT = std::move(*signed_);

  std::lock_guard lock(service.state().mu);
  // The stored token includes its JWT, so listing and showing return the same text again.
  service.state().provisioning.byOrganization[token.OrgID].push_back(token);
  return Answer::Record(201, token);
}

}  // namespace

void AddProvisionRoutes(Router& router, Service& service) {
  router.Add("POST", "/v1/provision", Access::Credentials,
             [&service](const RouteContext& ctx) { return Create(service, ctx); });

  router.Add("GET", "/v1/provision", Access::Credentials, [&service](const RouteContext& ctx) {
    std::lock_guard lock(service.state().mu);
    const auto& all = service.state().provisioning.byOrganization;
    auto it = all.find(CallerOrganization(ctx));
    // An organization never seen, or one whose tokens were all deleted one by one, answers 204
    // without a body.
    if (it == all.end() || it->second.empty()) return Answer::Empty(204);
    return Answer::Record(200, TokenMarshalList{it->second});
  });

  router.Add("DELETE", "/v1/provision", Access::Credentials, [&service](const RouteContext& ctx) {
    std::lock_guard lock(service.state().mu);
    // Deletes every token of the organization, and answers 204 even when it had none.
    service.state().provisioning.byOrganization.erase(CallerOrganization(ctx));
    return Answer::Empty(204);
  });

  router.Add(
      "GET", "/v1/provision/{tokenID}", Access::Credentials, [&service](const RouteContext& ctx) {
        const std::string& id = ctx.params.at("tokenID");
        std::lock_guard lock(service.state().mu);
        const auto& all = service.state().provisioning.byOrganization;
        if (auto list = all.find(CallerOrganization(ctx)); list != all.end()) {
          // Only the caller's tokens are searched, so another organization's ID is answered as not
          // found.
          for (const auto& token : list->second) {
            if (token.ID == id) return Answer::Record(200, token);
          }
        }
        return Answer::Error(404, "not_found", Sprintf("provisioning token %q not found", id));
      });

  router.Add(
      "DELETE", "/v1/provision/{tokenID}", Access::Credentials,
      [&service](const RouteContext& ctx) {
        const std::string& id = ctx.params.at("tokenID");
        std::lock_guard lock(service.state().mu);
        auto& all = service.state().provisioning.byOrganization;
        if (auto list = all.find(CallerOrganization(ctx)); list != all.end()) {
          // Answers 204 only when a token was removed. An emptied list is left in place, and the
          // listing treats it as no tokens.
          if (std::erase_if(list->second, [&](const TokenMarshal& t) { return t.ID == id; }) > 0) {
            return Answer::Empty(204);
          }
        }
        return Answer::Error(404, "not_found", Sprintf("provisioning token %q not found", id));
      });
}

}  // namespace norvik::sim
