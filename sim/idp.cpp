// The identity provider: OpenID Connect discovery, the published signing keys
// and the token endpoint. Grants are looked up in a table, so that the
// authorization-code grant joins as one more entry.
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "sim/service.h"

namespace norvik::sim {
namespace {

using Params = std::map<std::string, std::string>;
using GrantHandler = Answer (*)(Service&, const Params&);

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
  if (contentType.find("application/json") != std::string::npos) {
    auto doc = nlohmann::json::parse(request.body, nullptr, false);
    if (doc.is_object()) {
      for (const auto& [key, value] : doc.items()) {
        if (value.is_string()) params.emplace(key, value.get<std::string>());
      }
    }
    return params;
  }
  for (auto& [key, value] : ParseForm(request.body)) params.emplace(key, value);
  return params;
}

std::string Param(const Params& params, const std::string& name) {
  auto it = params.find(name);
  return it == params.end() ? std::string() : it->second;
}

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

  auto accessToken = service.IssueAccessToken(user.email, settings.accessTokenTTL);
  if (!accessToken) return OAuthError(500, "server_error", accessToken.error().Message());
  nlohmann::ordered_json body;
  body["access_token"] = *accessToken;
  if (settings.rotateRefreshTokens) body["refresh_token"] = service.IssueRefreshToken(user.email);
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

const std::map<std::string, GrantHandler>& Grants() {
  static const std::map<std::string, GrantHandler> grants = {
      {"refresh_token", RefreshTokenGrant},
  };
  return grants;
}

}  // namespace

void AddIdentityProviderRoutes(Router& router, Service& service) {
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

  router.Add("POST", "/idp/oauth/token", Access::Public, [&service](const RouteContext& ctx) {
    Params params = TokenRequestParams(ctx.request);
    std::string grantType = Param(params, "grant_type");
    if (grantType.empty()) return OAuthError(400, "invalid_request", "Missing grant_type.");
    auto grant = Grants().find(grantType);
    if (grant == Grants().end()) {
      return OAuthError(400, "unsupported_grant_type", "Unsupported grant type.");
    }
    return grant->second(service, params);
  });
}

}  // namespace norvik::sim
