// The identity provider: OpenID Connect discovery, the published signing keys,
// the authorization endpoint (which signs in one configured user without a
// form), the token endpoint with its table of grants (refresh token and
// authorization code with PKCE) and the logout endpoint.
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/format.h"
#include "platform/jwt.h"
#include "platform/pkce.h"
#include "platform/random.h"
#include "platform/url.h"
#include "sim/service.h"

namespace norvik::sim {
namespace {

using Params = std::map<std::string, std::string>;
using GrantHandler = Answer (*)(Service&, const Params&);

// Builds the OAuth error body from the error code and its description; no-store keeps clients and
// proxies from caching it.
Answer OAuthError(int status, std::string_view code, std::string_view description) {
  nlohmann::ordered_json body;
  body["error"] = code;
  body["error_description"] = description;
  Answer a = Answer::JSON(status, body);
  a.headers.emplace_back("Cache-Control", "no-store");
  return a;
}

// The token endpoint takes form fields (as OAuth prescribes) or a JSON object.
Params TokenRequestParams(const Request& request) {
  Params params;
  std::string contentType = request.Header("Content-Type").value_or("");
  // Only string-valued members of a JSON object are kept. A body that fails to parse yields a
  // discarded value, which is not an object, so no params come back and the token route answers
  // Missing grant_type.
  if (contentType.find("application/json") != std::string::npos) {
    auto doc = nlohmann::json::parse(request.body, nullptr, false);
    if (doc.is_object()) {
      for (const auto& [key, value] : doc.items()) {
        if (value.is_string()) params.emplace(key, value.get<std::string>());
      }
    }
    return params;
  }
  // Anything else is read as form fields; emplace never overwrites, so the first of two equal keys
  // stays.
  for (auto& [key, value] : ParseForm(request.body)) params.emplace(key, value);
  return params;
}

// An absent field and an empty one both come back as an empty string, and callers treat either as
// missing.
std::string Param(const Params& params, const std::string& name) {
  auto it = params.find(name);
  return it == params.end() ? std::string() : it->second;
}

// A successful token answer for `user`, with a new refresh token when asked.
Answer TokenAnswer(Service& service, const User& user, const IdpSettings& settings,
                   bool withRefreshToken) {
  // A failure to issue an access or ID token becomes a 500 server_error carrying the issuer's
  // message. expires_in repeats the TTL the access token was issued with.
  auto accessToken = service.IssueAccessToken(user.email, settings.accessTokenTTL);
  if (!accessToken) return OAuthError(500, "server_error", accessToken.error().Message());
  nlohmann::ordered_json body;
  body["access_token"] = *accessToken;
  if (withRefreshToken) body["refresh_token"] = service.IssueRefreshToken(user.email);
  // Missing leaves id_token out of the answer; every other mode is passed on to IssueIdToken.
  if (settings.idTokenMode != IdTokenMode::Missing) {
    auto idToken = service.IssueIdToken(user, settings.idTokenMode);
    if (!idToken) return OAuthError(500, "server_error", idToken.error().Message());
    body["id_token"] = *idToken;
  }
  body["scope"] = "openid profile offline_access";
  body["expires_in"] = settings.accessTokenTTL.count();
  body["token_type"] = "Bearer";
  Answer a = Answer::JSON(200, body);
  a.headers.emplace_back("Cache-Control", "no-store");
  return a;
}

// The client, the token and its user are checked under the lock, and settings and user are copied
// out. Tokens are then issued after unlocking. An unknown client gets 403 invalid_grant here,
// where the code grant answers 401 invalid_client.
Answer RefreshTokenGrant(Service& service, const Params& params) {
  std::string refreshToken = Param(params, "refresh_token");
  if (refreshToken.empty()) return OAuthError(400, "invalid_request", "Missing refresh_token.");

  IdpSettings settings;
  User user;
  {
    State& state = service.state();
    std::lock_guard lock(state.mu);
    settings = state.idp;
    if (Param(params, "client_id") != settings.clientId) {
      return OAuthError(403, "invalid_grant", "Unknown client.");
    }
    auto it = state.refreshTokens.find(refreshToken);
    // An unknown token, a revoked one and one whose user is gone all get the same answer, so the
    // reply does not say which it was.
    if (it == state.refreshTokens.end() || it->second.revoked) {
      return OAuthError(403, "invalid_grant", "Unknown or invalid refresh token.");
    }
    auto u = state.users.find(it->second.user);
    if (u == state.users.end()) {
      return OAuthError(403, "invalid_grant", "Unknown or invalid refresh token.");
    }
    user = u->second;
    // Revoked while still locked, so that two refreshes with one token cannot
    // both succeed.
    if (settings.rotateRefreshTokens) it->second.revoked = true;
  }

  // A new refresh token comes back only with rotation on; without it the old token is not revoked
  // and stays usable.
  return TokenAnswer(service, user, settings, settings.rotateRefreshTokens);
}

// The user the authorization endpoint signs in, if known.
std::optional<User> LoginUser(Service& service) {
  // Copies the user named by idp.loginUser out under the lock, or returns nullopt if no user has
  // that key.
  State& state = service.state();
  std::lock_guard lock(state.mu);
  auto it = state.users.find(state.idp.loginUser);
  if (it == state.users.end()) return std::nullopt;
  return it->second;
}

// The code is looked up and erased under the lock before any other check, so a wrong verifier or
// redirect address still burns it. The checks after that run unlocked on the copy.
Answer AuthorizationCodeGrant(Service& service, const Params& params) {
  std::string code = Param(params, "code");
  if (code.empty()) return OAuthError(400, "invalid_request", "Missing code.");

  IdpSettings settings;
  AuthorizationCode issued;
  {
    State& state = service.state();
    std::lock_guard lock(state.mu);
    settings = state.idp;
    if (Param(params, "client_id") != settings.clientId) {
      return OAuthError(401, "invalid_client", "Unknown client.");
    }
    auto it = state.authorizationCodes.find(code);
    if (it == state.authorizationCodes.end()) {
      return OAuthError(403, "invalid_grant", "Invalid authorization code.");
    }
    // A code is redeemable once: whatever happens next, it is gone.
    issued = it->second;
    state.authorizationCodes.erase(it);
  }
  // Expiry is checked after the erase, so an expired code is removed too. Authorize purges other
  // expired codes.
  if (std::chrono::steady_clock::now() > issued.expires) {
    return OAuthError(403, "invalid_grant", "Invalid authorization code.");
  }
  // The client_id already matched the current settings; this also rejects a code issued while
  // another client id was configured.
  if (Param(params, "client_id") != issued.clientId) {
    return OAuthError(403, "invalid_grant", "The code was issued to another client.");
  }
  // The redirect address must equal the one given at authorization, compared as plain strings.
  if (Param(params, "redirect_uri") != issued.redirectUri) {
    return OAuthError(403, "invalid_grant", "redirect_uri does not match the authorization.");
  }
  std::string verifier = Param(params, "code_verifier");
  // The verifier must pass IsVerifier, and its S256 challenge must equal the stored one.
  if (!platform::pkce::IsVerifier(verifier) ||
      platform::pkce::S256Challenge(verifier) != issued.codeChallenge) {
    return OAuthError(403, "invalid_grant", "Failed to verify code verifier.");
  }

  // The user is looked up again under a new lock, because it may have been removed between sign-in
  // and redemption.
  std::optional<User> user;
  {
    State& state = service.state();
    std::lock_guard lock(state.mu);
    auto it = state.users.find(issued.user);
    if (it != state.users.end()) user = it->second;
  }
  if (!user) return OAuthError(403, "invalid_grant", "Unknown user.");
  return TokenAnswer(service, *user, settings, true);
}

const std::map<std::string, GrantHandler>& Grants() {
  // A function-local static: built once on first use, and its initialization is thread-safe.
  static const std::map<std::string, GrantHandler> grants = {
      {"refresh_token", RefreshTokenGrant},
      {"authorization_code", AuthorizationCodeGrant},
  };
  return grants;
}

// A page for an authorization request that cannot be sent back to its
// redirect address (unknown client, unregistered address): sending the
// browser to an address nobody registered would make an open redirector.
Answer ErrorPage(int status, std::string_view message) {
  Answer a;
  a.status = status;
  a.contentType = "text/plain; charset=utf-8";
  a.body = std::string(message) + "\n";
  return a;
}

Answer RedirectTo(std::string location) {
  // A 302 with an empty body; no-store keeps a redirect that carries a code or an error out of
  // caches.
  Answer a = Answer::Empty(302);
  a.headers.emplace_back("Location", std::move(location));
  a.headers.emplace_back("Cache-Control", "no-store");
  return a;
}

// An authorization error sent back to the client's redirect address, as
// OAuth prescribes once client and address are known to be good.
Answer AuthorizationError(const std::string& redirectUri, std::string_view code,
                          std::string_view description, const std::optional<std::string>& state) {
  // The query is appended to the registered address with "?", and each value is escaped. state is
  // echoed whenever the request had one, even an empty one, which still gives "&state=".
  std::string url = redirectUri + "?error=" + platform::QueryEscape(code) +
                    "&error_description=" + platform::QueryEscape(description);
  if (state) url += "&state=" + platform::QueryEscape(*state);
  return RedirectTo(std::move(url));
}

// Splits on single spaces and compares each piece whole. For "a b": start 0 finds end 1 and checks
// "a"; start 2 gets end 3 and checks "b"; start 4 exceeds the size of 3 and the loop stops. So
// "openidx" never matches "openid".
bool HasScope(const std::string& scopes, std::string_view wanted) {
  std::size_t start = 0;
  while (start <= scopes.size()) {
    std::size_t end = scopes.find(' ', start);
    if (end == std::string::npos) end = scopes.size();
    if (std::string_view(scopes).substr(start, end - start) == wanted) return true;
    start = end + 1;
  }
  return false;
}

// The authorization endpoint: checks the request of the command line's
// client, signs in the configured user without asking and redirects to the
// registered address with a fresh code and the state unchanged.
Answer Authorize(Service& service, const RouteContext& ctx) {
  IdpSettings settings;
  {
    // The settings are copied under the lock, so the checks below run unlocked.
    std::lock_guard lock(service.state().mu);
    settings = service.state().idp;
  }
  std::string clientId = ctx.Query("client_id").value_or("");
  // Client and redirect address are checked first, with plain pages as errors; only once both are
  // good do errors go back to the redirect address.
  if (clientId != settings.clientId) return ErrorPage(400, "Unknown client.");
  std::string redirectUri = ctx.Query("redirect_uri").value_or("");
  if (redirectUri != service.LoginCallbackURL()) {
    return ErrorPage(400, "redirect_uri is not registered for this client.");
  }
  auto state = ctx.Query("state");
  if (ctx.Query("response_type").value_or("") != "code") {
    return AuthorizationError(redirectUri, "unsupported_response_type",
                              "Only the code response type is supported.", state);
  }
  if (!HasScope(ctx.Query("scope").value_or(""), "openid")) {
    return AuthorizationError(redirectUri, "invalid_scope", "The openid scope is required.", state);
  }
  // audience is optional; when it is given, it must equal the configured API audience.
  if (auto audience = ctx.Query("audience"); audience && *audience != settings.apiAudience) {
    return AuthorizationError(redirectUri, "access_denied",
                              platform::Sprintf("Service not found: %s", *audience), state);
  }
  std::string challenge = ctx.Query("code_challenge").value_or("");
  // Besides the S256 method, the challenge must be 43 characters that decode as base64url, the
  // unpadded length of a 32-byte SHA-256 digest.
  if (ctx.Query("code_challenge_method").value_or("") != platform::pkce::kMethodS256 ||
      challenge.size() != 43 || !platform::jwt::Base64URLDecode(challenge)) {
    return AuthorizationError(redirectUri, "invalid_request",
                              "A code_challenge with code_challenge_method S256 is required.",
                              state);
  }
  auto user = LoginUser(service);
  if (!user) {
    return AuthorizationError(redirectUri, "access_denied", "The sign-in user is unknown.", state);
  }

  // 32 random bytes encode to a 43-character base64url code.
  auto random = platform::SecureRandomBytes(32);
  if (!random) return ErrorPage(500, random.error().Message());
  std::string code = platform::jwt::Base64URLEncode(*random);
  {
    State& s = service.state();
    std::lock_guard lock(s.mu);
    auto now = std::chrono::steady_clock::now();
    // Expired codes are purged on each authorization, before the cap is checked, so the cap counts
    // only live codes.
    std::erase_if(s.authorizationCodes,
                  [now](const auto& entry) { return entry.second.expires < now; });
    if (s.authorizationCodes.size() >= kMaxAuthorizationCodes) {
      return AuthorizationError(redirectUri, "temporarily_unavailable",
                                "Too many sign-ins in progress.", state);
    }
    // The entry holds what the token endpoint compares (user, client, redirect address, challenge)
    // and expires authorizationCodeTTL after now.
    s.authorizationCodes[code] = AuthorizationCode{user->email, clientId, redirectUri, challenge,
                                                   now + settings.authorizationCodeTTL};
  }
  std::string location = redirectUri + "?code=" + platform::QueryEscape(code);
  if (state) location += "&state=" + platform::QueryEscape(*state);
  return RedirectTo(std::move(location));
}

// The logout endpoint: there is no provider session to end here, so it only
// checks the client and sends the browser to an allowed returnTo: the
// command line's local login page.
Answer Logout(Service& service, const RouteContext& ctx) {
  std::string clientId;
  int loginPort = 0;
  {
    std::lock_guard lock(service.state().mu);
    clientId = service.state().idp.clientId;
    loginPort = service.state().cliLoginPort;
  }
  if (ctx.Query("client_id").value_or("") != clientId) return ErrorPage(400, "Unknown client.");
  auto returnTo = ctx.Query("returnTo");
  if (!returnTo) return ErrorPage(200, "You are logged out.");
  if (*returnTo != platform::Sprintf("http://localhost:%d/login", loginPort)) {
    return ErrorPage(400, "returnTo is not an allowed logout address.");
  }
  return RedirectTo(*returnTo);
}

}  // namespace

void AddIdentityProviderRoutes(Router& router, Service& service) {
  // Each handler captures the service by reference, so the service must outlive the router.
  router.Add("GET", "/idp/.well-known/openid-configuration", Access::Public,
             [&service](const RouteContext&) {
               std::string base = service.AuthURL();
               nlohmann::ordered_json doc;
               doc["issuer"] = service.Issuer();
               doc["authorization_endpoint"] = base + "/authorize";
               doc["token_endpoint"] = base + "/oauth/token";
               doc["userinfo_endpoint"] = base + "/userinfo";
               doc["jwks_uri"] = base + "/.well-known/jwks.json";
               doc["end_session_endpoint"] = base + "/v2/logout";
               doc["scopes_supported"] = {"openid", "profile", "email", "offline_access"};
               doc["response_types_supported"] = {"code"};
               doc["grant_types_supported"] = {"authorization_code", "refresh_token"};
               doc["subject_types_supported"] = {"public"};
               doc["id_token_signing_alg_values_supported"] = {"RS256"};
               doc["token_endpoint_auth_methods_supported"] = {"none"};
               doc["claims_supported"] = {"aud", "email", "exp", "iat", "iss", "name", "sub"};
               return Answer::JSON(200, doc);
             });

  router.Add("GET", "/idp/.well-known/jwks.json", Access::Public, [&service](const RouteContext&) {
    return Answer::JSON(200, service.PublishedKeys().ToJSON());
  });

  router.Add("GET", "/idp/authorize", Access::Public,
             [&service](const RouteContext& ctx) { return Authorize(service, ctx); });

  router.Add("GET", "/idp/v2/logout", Access::Public,
             [&service](const RouteContext& ctx) { return Logout(service, ctx); });

  router.Add("POST", "/idp/oauth/token", Access::Public, [&service](const RouteContext& ctx) {
    Params params = TokenRequestParams(ctx.request);
    std::string grantType = Param(params, "grant_type");
    if (grantType.empty()) return OAuthError(400, "invalid_request", "Missing grant_type.");
    // An empty grant_type was already answered with invalid_request; any name not in the table
    // gets unsupported_grant_type.
    auto grant = Grants().find(grantType);
    if (grant == Grants().end()) {
      return OAuthError(400, "unsupported_grant_type", "Unsupported grant type.");
    }
    return grant->second(service, params);
  });
}

}  // namespace norvik::sim
