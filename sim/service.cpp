/*
 * Runs the simulated service. The constructor registers every route group on one router, and
 * Handle takes each request through three steps: recording, fault lookup, then either routing or a
 * faulty answer. Route authenticates the caller before any handler with Access::Credentials runs.
 * Shared data lives in state_ under state_.mu. Fault delays wait on a separate mutex and condition
 * variable, so Interrupt can release sleeping requests at once. Authenticate accepts an API token
 * and secret pair or a signed access token, then may swap in an impersonated identity while
 * keeping the actor. The token issuers refuse to work while signingKey_ is unset.
 */
#include "sim/service.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <utility>

#include "platform/format.h"

namespace norvik::sim {
namespace {

using platform::Sprintf;

// Compares sizes first, so secrets of different lengths fail at once. Equal lengths then go
// through CRYPTO_memcmp, whose running time does not depend on where the bytes differ.
bool SameSecret(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Builds a fault key from the method and the literal path, for example "GET /v1/tags". TakeFault
// tries it after the route's own key.
std::string FaultKey(std::string_view method, std::string_view path) {
  return std::string(method) + " " + std::string(path);
}

std::int64_t UnixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Whether an answer with this status ends at its head (204 No Content, 304
// Not Modified, 1xx): its body can be neither cut nor stalled, so faults that
// do that send such an answer as a 200.
bool EndsAtHead(int status) { return status == 204 || status == 304 || status < 200; }

// The body sent when a route's own answer has none to cut short.
constexpr std::string_view kTruncatedFallback =
    R"({"message":"this answer is cut short before its end"})";

}  // namespace

// Returns an empty string for an unknown id. Every caller shown holds mu.
std::string State::OrganizationName(const std::string& id) const {
  auto it = organizations.find(id);
  return it == organizations.end() ? std::string() : it->second.name;
}

// Returns nullopt for an unknown e-mail. Otherwise the identity copies the user's e-mail,
// organization, role and permissions.
std::optional<Identity> State::UserIdentity(const std::string& email) const {
  auto it = users.find(email);
  if (it == users.end()) return std::nullopt;
  return Identity{it->second.email, it->second.organization, it->second.role,
                  it->second.permissions};
}

// Each group adds its routes to router_, and the handlers capture this Service by reference.
Service::Service() {
  AddIdentityProviderRoutes(router_, *this);
  AddWhoAmIRoutes(router_, *this);
  AddCLILoginRoutes(router_, *this);
  AddGatewayLogRoutes(router_, *this);
  AddConfigurationRoutes(router_, *this);
  AddGatewayRoutes(router_, *this);
  AddConfigurationVariableRoutes(router_, *this);
  AddUserRoutes(router_, *this);
  AddUserSiteRoutes(router_, *this);
  AddAPIKeyRoutes(router_, *this);
  AddSiteRoutes(router_, *this);
  AddOrganizationTagRoutes(router_, *this);
  AddFeatureRoutes(router_, *this);
  AddDeviceRoutes(router_, *this);
  AddAppRoutes(router_, *this);
  AddStoreRoutes(router_, *this);
  AddBundleRoutes(router_, *this);
  AddProvisionRoutes(router_, *this);
}

// The set holds at most the signing key and is empty before one is set. The unpublished key is
// never added, so tokens signed with it fail verification.
platform::jwt::KeySet Service::PublishedKeys() const {
  platform::jwt::KeySet set;
  if (signingKey_) set.Add(*signingKey_);
  return set;
}

// Generates the key on the first call and keeps it, so later calls return the same key. If
// generation fails, nothing is stored and the next call tries again.
Result<platform::jwt::KeyPair> Service::UnpublishedKey() {
  std::lock_guard lock(unpublishedMu_);
  if (!unpublishedKey_) {
    auto key = platform::jwt::KeyPair::Generate();
    if (!key) return Fail(key.error());
    unpublishedKey_ = std::move(*key);
  }
  return *unpublishedKey_;
}

void Service::Interrupt() {
  {
    std::lock_guard lock(waitMu_);
    interrupted_ = true;
  }
  waitCv_.notify_all();
}

void Service::Resume() {
  // Clearing the flag makes later waits sleep their full delay again.
  std::lock_guard lock(waitMu_);
  interrupted_ = false;
}

void Service::Wait(std::chrono::milliseconds delay) {
  std::unique_lock lock(waitMu_);
  // Returns when delay has passed or as soon as interrupted_ is true, whichever comes first.
  waitCv_.wait_for(lock, delay, [this] { return interrupted_; });
}

void Service::Record(const Request& request) {
  std::lock_guard lock(state_.mu);
  // Keeps at most kMaxRecordedRequests entries, dropping the oldest first. Handle records every
  // request before routing, including unmatched ones and ones that will fault.
  if (state_.requests.size() >= kMaxRecordedRequests) state_.requests.pop_front();
  state_.requests.push_back(request);
}

std::optional<Fault> Service::TakeFault(const Request& request, const Router::Match* match) {
  std::lock_guard lock(state_.mu);
  auto it = state_.faults.end();
  // Lookup order is the matched route's key, then the literal "method path", then the kEveryRoute
  // entry; the first found wins.
  if (match != nullptr) it = state_.faults.find(match->route->Key());
  if (it == state_.faults.end()) it = state_.faults.find(FaultKey(request.method, request.path));
  if (it == state_.faults.end()) it = state_.faults.find(std::string(kEveryRoute));
  if (it == state_.faults.end()) return std::nullopt;
  Fault fault = it->second;
  // times counts remaining uses. A fault with times 2 fires twice and is then erased; times 0 or
  // below never runs out. The copy is taken before the count goes down.
  if (it->second.times > 0 && --it->second.times == 0) state_.faults.erase(it);
  return fault;
}

Answer Service::Handle(const Request& request, const BodyReader* body) {
  Record(request);
  auto match = router_.Find(request.method, request.path);
  auto fault = TakeFault(request, match ? &*match : nullptr);
  if (!fault) return Route(request, match, body);

  // The delay applies to every kind, including None, which then routes normally once the wait
  // ends.
  if (fault->delay.count() > 0) Wait(fault->delay);
  switch (fault->kind) {
    case Fault::Kind::None:
      return Route(request, match, body);
    case Fault::Kind::Status: {
      // Sends the fault's status, content type and body as given. The route never runs.
      Answer a;
      a.status = fault->status;
      a.contentType = fault->contentType;
      a.body = fault->body;
      return a;
    }
    case Fault::Kind::EmptyStatus:
      return Answer::Empty(fault->status);
    case Fault::Kind::Reason: {
      Answer a = Answer::Empty(fault->status);
      a.reason = fault->reason;
      return a;
    }
    case Fault::Kind::Redirect: {
      Answer a = Answer::Empty(fault->status);
      a.headers.emplace_back("Location", fault->location);
      return a;
    }
    case Fault::Kind::Drop: {
      Answer a = Answer::Empty(500);
      a.delivery = Answer::Delivery::Drop;
      return a;
    }
    case Fault::Kind::NotJSON: {
      Answer a;
      a.status = 200;
      a.contentType = "text/html; charset=utf-8";
      a.body = fault->body;
      return a;
    }
    case Fault::Kind::Truncate: {
      Answer a;
      // A fault body replaces the route's answer. Otherwise the route runs, and a shared body is
      // moved into body so that it can be cut.
      if (!fault->body.empty()) {
        a.status = 200;
        a.contentType = "application/json; charset=utf-8";
        a.body = fault->body;
      } else {
        a = Route(request, match, body);
        if (a.sharedBody) a.body = *std::exchange(a.sharedBody, nullptr);
        if (a.body.empty() && !a.stream) {
          // An empty answer gets the fallback JSON instead. A head-only status becomes 200 so that
          // a body may follow it.
          if (EndsAtHead(a.status)) a.status = 200;
          a.contentType = "application/json; charset=utf-8";
          a.body = kTruncatedFallback;
        }
      }
      a.delivery = Answer::Delivery::Truncate;
      const std::size_t size = a.stream ? a.stream->Length() : a.body.size();
      // A sentBytes not below the size falls back to half. For example, with size 100, sentBytes
      // 500 or 100 gives 50, while sentBytes 30 gives 30.
      a.sentBytes = fault->sentBytes < size ? fault->sentBytes : size / 2;
      return a;
    }
    case Fault::Kind::Stall: {
      // Without afterHead, the fault waits out the silence and then drops the connection, so no
      // head is sent.
      if (!fault->afterHead) {
        Wait(fault->silence);
        Answer a = Answer::Empty(500);
        a.delivery = Answer::Delivery::Drop;
        return a;
      }
      // Unlike the Truncate path, Route is called here without the body reader argument. A
      // head-only status becomes 200 so that there is a body to stall.
      Answer a = Route(request, match);
      if (EndsAtHead(a.status)) a.status = 200;
      a.delivery = Answer::Delivery::StallAfterHead;
      a.silence = fault->silence;
      return a;
    }
    case Fault::Kind::Trickle: {
      // Also called without the body reader argument. The answer is marked for delivery in pieces
      // of pieceBytes with pause between them.
      Answer a = Route(request, match);
      a.delivery = Answer::Delivery::Trickle;
      a.pieceBytes = fault->pieceBytes;
      a.pause = fault->pause;
      return a;
    }
  }
  return Route(request, match, body);
}

Answer Service::Route(const Request& request, const std::optional<Router::Match>& match,
                      const BodyReader* body) {
  if (!match) {
    return Answer::Error(404, "not_found",
                         Sprintf("no route for %s %s", request.method, request.path));
  }
  // ctx.caller stays null for public routes. caller lives in this frame, so ctx.caller is valid
  // only during the handler call below.
  RouteContext ctx{request, match->params, ParseForm(request.query), nullptr, body};
  std::optional<Caller> caller;
  if (match->route->access == Access::Credentials) {
    auto who = Authenticate(request);
    if (!who) return std::move(who.error());
    caller = std::move(*who);
    ctx.caller = &*caller;
  }
  return match->route->handler(ctx);
}

std::expected<Caller, Answer> Service::Authenticate(const Request& request) const {
  auto unauthorized = [](std::string_view message) {
    return std::unexpected(Answer::Error(401, "unauthorized", message));
  };
  Caller caller;
  auto apiToken = request.Header("X-Norvik-Api-Token");
  auto apiSecret = request.Header("X-Norvik-Api-Secret");
  auto accessToken = request.Header("X-Norvik-Auth-Token");
  // API key headers take precedence: if either one is present, the access token is ignored, and
  // both keys must be given.
  if (apiToken || apiSecret) {
    if (!apiToken || !apiSecret) return unauthorized("API token and API secret must both be given");
    std::lock_guard lock(state_.mu);
    auto it = state_.apiKeys.find(*apiToken);
    if (it == state_.apiKeys.end() || !SameSecret(it->second.secret, *apiSecret)) {
      return unauthorized("invalid API token or API secret");
    }
    caller.authenticatedBy = kAuthenticatedByAPIKey;
    caller.actor = it->second.identity;
  } else if (accessToken) {
    platform::jwt::VerifyOptions options;
    // Issuer and audience are set so that Verify rejects tokens meant for another issuer or
    // audience. The audience is read under mu, and the lock is released before verification.
    options.issuer = Issuer();
    {
      std::lock_guard lock(state_.mu);
      options.audience = state_.idp.apiAudience;
    }
    auto claims = platform::jwt::Verify(*accessToken, PublishedKeys(), options);
    if (!claims) return unauthorized("invalid access token: " + claims.error().Message());
    auto sub = claims->find("sub");
    if (sub == claims->end() || !sub->is_string()) {
      return unauthorized("invalid access token: no subject");
    }
    std::lock_guard lock(state_.mu);
    // The subject must name an existing user, so a validly signed token for a deleted user is
    // still refused.
    auto who = state_.UserIdentity(sub->get<std::string>());
    if (!who) return unauthorized("the access token's user is unknown");
    caller.authenticatedBy = kAuthenticatedByUser;
    caller.actor = std::move(*who);
  } else {
    return unauthorized("no credentials: send an API token and secret, or an access token");
  }

  // identity is who the request acts as, while actor stays the authenticated party. An empty
  // impersonation header is ignored.
  caller.identity = caller.actor;
  auto impersonate = request.Header("X-Norvik-Impersonate-User");
  if (impersonate && !impersonate->empty()) {
    // The right to impersonate is judged on the actor, never on an identity taken through
    // impersonation.
    if (!MayImpersonate(caller.actor)) {
      return std::unexpected(
          Answer::Error(403, "forbidden", "impersonating users requires the admin role"));
    }
    std::lock_guard lock(state_.mu);
    // The target is looked up by e-mail across the whole simulator.
    auto target = state_.UserIdentity(*impersonate);
    if (!target) {
      return std::unexpected(
          Answer::Error(404, "not_found", Sprintf("no user %q to impersonate", *impersonate)));
    }
    caller.identity = std::move(*target);
    caller.impersonated = *impersonate;
  }
  return caller;
}

Result<std::string> Service::IssueAccessToken(const std::string& user, std::chrono::seconds ttl) {
  if (!signingKey_) return Fail("the identity provider has no signing key before Start");
  std::string audience;
  std::string clientId;
  {
    std::lock_guard lock(state_.mu);
    audience = state_.idp.apiAudience;
    clientId = state_.idp.clientId;
  }
  std::int64_t now = UnixNow();
  // aud lists both the API audience and the issuer's userinfo URL. exp is iat plus ttl: with now
  // 1000 and ttl 3600, exp is 4600.
  nlohmann::json claims = {
      {"iss", Issuer()},
      {"sub", user},
      {"aud", nlohmann::json::array({audience, Issuer() + "userinfo"})},
      {"iat", now},
      {"exp", now + ttl.count()},
      {"azp", clientId},
      {"scope", "openid profile offline_access"},
  };
  return platform::jwt::SignRS256(claims, *signingKey_);
}

Result<std::string> Service::IssueIdToken(const User& user, IdTokenMode mode) {
  if (!signingKey_) return Fail("the identity provider has no signing key before Start");
  std::string clientId;
  std::chrono::seconds ttl;
  {
    std::lock_guard lock(state_.mu);
    clientId = state_.idp.clientId;
    ttl = state_.idp.idTokenTTL;
  }
  std::int64_t now = UnixNow();
  nlohmann::json claims = {
      {"iss", Issuer()},          {"sub", user.email}, {"aud", clientId},     {"iat", now},
      {"exp", now + ttl.count()}, {"name", user.name}, {"email", user.email},
  };
  // A copy, so the OtherKey case can swap keys without touching signingKey_.
  platform::jwt::KeyPair key = *signingKey_;
  switch (mode) {
    case IdTokenMode::Valid:
    // Valid and Missing sign the same claims here.
    case IdTokenMode::Missing:
      break;
    case IdTokenMode::OtherAudience:
      claims["aud"] = "another-client-of-the-provider";
      break;
    case IdTokenMode::OtherIssuer:
      claims["iss"] = "https://other-provider.example/";
      break;
    case IdTokenMode::Expired:
      // The token was issued two hours ago and expired one hour ago.
      claims["iat"] = now - 7200;
      claims["exp"] = now - 3600;
      break;
    case IdTokenMode::WithoutName:
      claims.erase("name");
      break;
    case IdTokenMode::NameNotText:
      claims["name"] = 42;
      break;
    case IdTokenMode::OtherKey: {
      auto other = UnpublishedKey();
      if (!other) return Fail(other.error());
      // Under the published kid, so that only the signature check can tell.
      key = other->WithKid(signingKey_->kid());
      break;
    }
  }
  return platform::jwt::SignRS256(claims, key);
}

std::string Service::IssueRefreshToken(const std::string& user) {
  std::array<unsigned char, 32> random{};
  // On random-source failure it returns an empty string and stores nothing. Otherwise the 32
  // random bytes, base64url-encoded, become the token, stored unrevoked for the user.
  if (RAND_bytes(random.data(), static_cast<int>(random.size())) != 1) return {};
  std::string token = platform::jwt::Base64URLEncode(
      std::string_view(reinterpret_cast<const char*>(random.data()), random.size()));
  std::lock_guard lock(state_.mu);
  state_.refreshTokens[token] = RefreshToken{user, false};
  return token;
}

}  // namespace norvik::sim
