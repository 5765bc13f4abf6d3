// The identity provider as the client sees it: its discovered endpoints and
// keys, and the OAuth client configuration of this program.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "shared/errors/error.h"

namespace norvik::cli::auth {

// The identity provider's base address: the setting NORVIK_AUTH_URL
// (environment only) when set, else the build's. Plain http is accepted only for a loopback host.
Result<std::string> IdentityProviderBaseURL();
// base + "/oauth/token".
Result<std::string> TokenEndpointURL();
// base + "/": the issuer identifier used for discovery.
Result<std::string> IssuerURL();
// Fails unless the URL is https, or http on a loopback host.
Status CheckIdentityProviderURL(const std::string& url);

struct authenticator {
  std::string issuer;
  std::string authorizationEndpoint;
  std::string tokenEndpoint;
  std::string jwksURI;
  std::string endSessionEndpoint;
  std::vector<std::string> signingAlgorithms;
  // The OAuth client configuration.
  std::string clientID;
  std::string redirectURL;
  std::vector<std::string> scopes;

  // Verifies an ID token against the provider's published keys: signature
  // with the announced algorithms, issuer, audience (the client identifier),
  // expiry. Returns its claims. The error never contains the token.
  Result<nlohmann::json> VerifyIDToken(const std::string& idToken) const;
};

// Discovers the provider afresh (nothing is cached). On failure writes
// "failed to get provider: %v" to the plain standard-error log.
Result<authenticator> newAuthenticator();

}  // namespace norvik::cli::auth
