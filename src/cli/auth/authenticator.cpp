/*
 * Resolves the identity provider's base address, discovers its OpenID configuration and checks an
 * ID token against it. IdentityProviderBaseURL feeds TokenEndpointURL and IssuerURL; Discover
 * fetches the issuer's well-known document through GetJSON and fills an authenticator, which
 * newAuthenticator returns and VerifyIDToken later uses. Nothing is cached: every discovery and
 * every verification fetches afresh.
 */
#include "cli/auth/authenticator.h"

#include <nlohmann/json.hpp>

#include "cli/config/endpoint.h"
#include "platform/config_store.h"
#include "platform/http.h"
#include "platform/jwt.h"
#include "platform/log.h"
#include "platform/url.h"
#include "version/version.h"

namespace norvik::cli::auth {

namespace http = platform::http;

Status CheckIdentityProviderURL(const std::string& url) {
  auto parsed = platform::ParseURL(url);
  if (!parsed) return Fail(parsed.error());
  if (parsed->scheme == "https") return {};
  if (parsed->scheme == "http" && platform::IsLoopbackHost(parsed->host)) return {};
  return Failf("identity provider address %q must use https (plain http only on a loopback host)",
               url);
}

Result<std::string> IdentityProviderBaseURL() {
  std::string base(version::AuthURL());
  if (std::string setting = platform::Config().GetEnvSetting("NORVIK_AUTH_URL"); !setting.empty()) {
    base = std::move(setting);
  }
  while (!base.empty() && base.back() == '/') base.pop_back();
  if (Status s = CheckIdentityProviderURL(base); !s) return Fail(s.error());
  return base;
}

Result<std::string> TokenEndpointURL() {
  auto base = IdentityProviderBaseURL();
  if (!base) return base;
  return *base + "/oauth/token";
}

Result<std::string> IssuerURL() {
  auto base = IdentityProviderBaseURL();
  if (!base) return base;
  return *base + "/";
}

namespace {

Result<nlohmann::json> GetJSON(const std::string& url) {
  if (Status s = CheckIdentityProviderURL(url); !s) return Fail(s.error());
  http::Request req;
  req.method = "GET";
  req.url = url;
  auto client = http::NewPlainClient();
  auto resp = client->Do(req);
  if (!resp) return Fail(resp.error());
  // Any status but 200 is an error naming the status text and the URL.
  if (resp->status != 200) return Failf("%s: %s", resp->statusText, url);
  // Parsing without exceptions: invalid JSON yields a discarded value instead of throwing.
  auto doc = nlohmann::json::parse(resp->body, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return Failf("%s: answer is not a JSON object", url);
  return doc;
}

Result<authenticator> Discover() {
  auto issuer = IssuerURL();
  if (!issuer) return Fail(issuer.error());
  auto doc = GetJSON(*issuer + ".well-known/openid-configuration");
  if (!doc) return Fail(doc.error());
  auto text = [&](const char* key) {
    auto it = doc->find(key);
    return it != doc->end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  authenticator a;
  a.issuer = text("issuer");
  // Exact string match, so the provider's issuer must carry the same trailing slash that IssuerURL
  // adds.
  if (a.issuer != *issuer) {
    return Failf("oidc: issuer did not match the issuer returned by provider, expected %q got %q",
                 *issuer, a.issuer);
  }
  a.authorizationEndpoint = text("authorization_endpoint");
  a.tokenEndpoint = text("token_endpoint");
  a.jwksURI = text("jwks_uri");
  a.endSessionEndpoint = text("end_session_endpoint");
  if (auto it = doc->find("id_token_signing_alg_values_supported");
      it != doc->end() && it->is_array()) {
    for (const auto& alg : *it) {
      if (alg.is_string()) a.signingAlgorithms.push_back(alg.get<std::string>());
    }
  }
  // A provider that announces no string algorithms is taken to sign with RS256.
  if (a.signingAlgorithms.empty()) a.signingAlgorithms.push_back("RS256");
  // The endpoints later contacted are held to the same https-or-loopback rule as the base.
  for (const std::string* url : {&a.authorizationEndpoint, &a.tokenEndpoint, &a.jwksURI}) {
    if (Status s = CheckIdentityProviderURL(*url); !s) return Fail(s.error());
  }
  a.clientID = std::string(version::ClientID());
  a.redirectURL = config::Endpoint() + "/auth0/cli/callback";
  a.scopes = {"openid", "profile", "offline_access"};
  return a;
}

}  // namespace

Result<authenticator> newAuthenticator() {
  auto a = Discover();
  // The error is logged and still returned unchanged to the caller.
  if (!a) platform::log::Plain(platform::Sprintf("failed to get provider: %v", a.error()));
  return a;
}

Result<nlohmann::json> authenticator::VerifyIDToken(const std::string& idToken) const {
  // The key set is fetched on each call, from the discovered jwksURI, again through the URL check.
  auto keys = GetJSON(jwksURI);
  if (!keys) return Failf("failed to verify signature: fetching keys: %v", keys.error());
  auto keySet = platform::jwt::KeySet::FromJSON(*keys);
  if (!keySet) return Failf("failed to verify signature: %v", keySet.error());
  platform::jwt::VerifyOptions options;
  options.issuer = issuer;
  options.audience = clientID;
  options.algorithms = signingAlgorithms;
  return platform::jwt::Verify(idToken, *keySet, options);
}

}  // namespace norvik::cli::auth
