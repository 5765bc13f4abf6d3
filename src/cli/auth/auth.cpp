/*
 * Gets credentials for the CLI's API requests. These are either an API token and secret from flags
 * or settings, or a user's saved tokens. UserAuth reads the token file through the current
 * mechanism and sends an unexpired access token as it is. Otherwise it trades the refresh token at
 * the token endpoint, and it runs the given authentication processes only when neither token is
 * present. The mechanism lives in a process-wide slot that tests can replace. Refresh saves the
 * new tokens and reads them back through that mechanism, so callers get what was stored.
 */
#include "cli/auth/auth.h"

#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "cli/auth/authenticator.h"
#include "cli/commands/root.h"
#include "cli/output/errors.h"
#include "platform/config_store.h"
#include "platform/jwt.h"
#include "platform/log.h"
#include "platform/url.h"
#include "version/version.h"

namespace norvik::cli::auth {

namespace http = platform::http;
namespace log = platform::log;
using platform::Sprintf;

namespace {

// Holds a pointer, not an object. It starts at a function-local Auth0AuthMechanism, and both
// Mechanism and SetMechanismForTesting go through it.
AuthorizationMechanism*& MechanismSlot() {
  static Auth0AuthMechanism instance;
  static AuthorizationMechanism* current = &instance;
  return current;
}

// A flag's value, else the setting of that name: the environment's, unless a
// test has given the configuration store another.
std::string FromEnvIfEmpty(const std::string& value, const char* name) {
  if (!value.empty()) return value;
  return platform::Config().GetEnvSetting(name);
}

// True when the access token can be sent as it is: it reads as a JWT whose
// exp claim is set and not earlier than now, to the second.
bool AccessTokenStillValid(const std::string& token) {
  auto claims = platform::jwt::ReadClaimsUnverified(token);
  if (!claims) {
    log::Debugf("   error parsing token: %v", claims.error());
    return false;
  }
  auto exp = claims->find("exp");
  if (exp == claims->end() || !exp->is_number()) return false;
  // exp is read as a number and truncated, e.g. 1700000000.9 becomes 1700000000. A zero exp counts
  // as unset, and an exp equal to now still counts as valid.
  auto expSeconds = static_cast<long long>(exp->get<double>());
  if (expSeconds == 0) return false;
  auto now = std::chrono::duration_cast<std::chrono::seconds>(
                 std::chrono::system_clock::now().time_since_epoch())
                 .count();
  return expSeconds >= now;
}

// The token endpoint's answer; other keys are ignored.
struct TokenAnswer {
  std::string accessToken;
  std::string refreshToken;
  std::string idToken;
  std::string tokenType;
};

// Missing or non-string fields become empty text rather than errors, so an absent id_token reaches
// VerifyIDToken as empty text.
Result<TokenAnswer> DecodeTokenAnswer(const std::string& body) {
  auto doc = nlohmann::json::parse(body, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return Fail("error refreshing the access token");
  auto text = [&](const char* key) {
    auto it = doc.find(key);
    return it != doc.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  return TokenAnswer{text("access_token"), text("refresh_token"), text("id_token"),
                     text("token_type")};
}

// Sends a form-encoded refresh_token grant with the build's client id. The verified ID token must
// carry a text name claim, because the token file is saved under that name.
Result<SavedRefreshTokenFile> Refresh(const SavedRefreshTokenFile& stored) {
  log::Debug("  acquiring a new access token using refresh token...");
  auto tokenURL = TokenEndpointURL();
  if (!tokenURL) return Fail(tokenURL.error());

  http::Request req;
  req.method = "POST";
  req.url = *tokenURL;
  req.SetHeader("Content-Type", "application/x-www-form-urlencoded");
  req.body = "grant_type=refresh_token&client_id=" + platform::QueryEscape(version::ClientID()) +
             "&refresh_token=" + platform::QueryEscape(stored.RefreshToken);
  auto client = http::NewPlainClient();
  auto resp = client->Do(req);
  if (!resp) return Fail(resp.error());

  auto answer = DecodeTokenAnswer(resp->body);
  if (!answer) return Fail(answer.error());

  auto auth = newAuthenticator();
  if (!auth) return Fail("error instantiating new authenticator");

  auto claims = auth->VerifyIDToken(answer->idToken);
  if (!claims) return Failf("the ID token is invalid: %v", claims.error());
  if (!claims->is_object()) return Failf("token is missing claims: %v", "not an object");

  auto name = claims->find("name");
  if (name == claims->end() || !name->is_string()) {
    return Fail("error parsing name from token profile");
  }
  // An answer without a refresh token keeps the one we have: erasing it would
  // force a new browser login at the next expiry.
  std::string refreshToken =
      answer->refreshToken.empty() ? stored.RefreshToken : answer->refreshToken;
  // The saved tokens are marked as coming from the web login.
  if (Status s =
          saveRefreshTokenToFile(name->get<std::string>(), refreshToken, answer->accessToken, true);
      !s) {
    log::Debugf("  error saving the new access token: %v", s.error());
    return Fail("error saving the new access token");
  }
  auto reloaded = Mechanism().LoadRefreshTokenFromFile();
  if (!reloaded) {
    log::Debugf("  error loading token(s) from storage: %v", reloaded.error());
    return Fail("error loading tokens from storage");
  }
  return reloaded;
}

}  // namespace

AuthorizationMechanism& Mechanism() { return *MechanismSlot(); }

// Null restores an Auth0AuthMechanism, though a different instance from the one the slot starts
// with. The given mechanism is not owned, so it must outlive its use.
void SetMechanismForTesting(AuthorizationMechanism* mechanism) {
  static Auth0AuthMechanism instance;
  MechanismSlot() = mechanism != nullptr ? mechanism : &instance;
}

Status Auth0AuthMechanism::Deauthenticate() { return RemoveRefreshTokenFromFile(); }

Result<SavedRefreshTokenFile> Auth0AuthMechanism::LoadRefreshTokenFromFile() {
  return LoadTokenFile();
}

Status Auth0AuthMechanism::RemoveRefreshTokenFromFile() { return EmptyTokenFile(); }

Status saveRefreshTokenToFile(const std::string& username, const std::string& refreshToken,
                              const std::string& accessToken, bool fromWeb) {
  return SaveTokenFile(SavedRefreshTokenFile{username, refreshToken, accessToken, fromWeb});
}

// Tries each process in order. It returns at the first success, or at any error other than an auth
// error of type kNoProcessesType, which moves on to the next process. An empty list goes straight
// to that auth error.
Status Authenticate(const std::vector<Process>& processes) {
  for (const auto& process : processes) {
    Status s = Mechanism().Authenticate(process);
    if (s) return {};
    const Error& e = s.error();
    if (!e.IsAuth() || e.Type() != kNoProcessesType) return s;
  }
  return Fail(
      output::AuthError(std::string(kNoProcessesType), Sprintf(kNoProcessesType, processes)));
}

Result<SavedRefreshTokenFile> UserAuth(const std::vector<Process>& processes) {
  SavedRefreshTokenFile tokens;
  // A failed load is only logged and is treated as having no tokens.
  if (auto loaded = Mechanism().LoadRefreshTokenFromFile(); loaded) {
    tokens = *loaded;
  } else {
    log::Debugf("  error loading token(s) from storage: %v", loaded.error());
  }

  if (!tokens.AccessToken.empty() && AccessTokenStillValid(tokens.AccessToken)) return tokens;
  // A failed refresh is returned as it is and does not fall back to the processes.
  if (!tokens.RefreshToken.empty()) return Refresh(tokens);

  log::Debug("  authenticating...");
  Status s = Authenticate(processes);
  if (s) {
    auto reloaded = Mechanism().LoadRefreshTokenFromFile();
    if (!reloaded || reloaded->AccessToken.empty()) return Fail("couldn't authenticate");
    return reloaded;
  }
  const Error& e = s.error();
  if (e.IsAuth() && e.Type() == kNoProcessesType) {
    // CreateAuthedRequest passes no processes, so in that case the user is told to run the login
    // command.
    if (!processes.empty()) return Fail(e);
    return Fail("token file not found, or invalid. Please run `norvik auth login`");
  }
  return Fail("couldn't authenticate");
}

Result<http::Request> CreateAuthedRequest() {
  const auto& g = commands::Globals();
  // Flag values take precedence over the NORVIK_API_TOKEN and NORVIK_API_SECRET settings. When
  // both are empty the user's tokens are used, and when exactly one is set the request fails.
  std::string token = FromEnvIfEmpty(g.apiToken, "NORVIK_API_TOKEN");
  std::string secret = FromEnvIfEmpty(g.apiSecret, "NORVIK_API_SECRET");

  http::Request req;
  if (token.empty() && secret.empty()) {
    auto tokens = UserAuth({});
    if (!tokens) return Fail(tokens.error());
    if (!tokens->AccessToken.empty()) {
      req.SetHeader("X-Norvik-Auth-Token", tokens->AccessToken);
    } else {
      req.SetHeader("X-Norvik-Refresh-Token", tokens->RefreshToken);
    }
    if (tokens->FromWeb) req.SetHeader("X-Norvik-Front-End", "true");
    req.SetHeader("X-Norvik-Refresh-Username", tokens->Username);
  } else if (token.empty() || secret.empty()) {
    return Fail("API Token and API Secret must both be provided");
  } else {
    req.SetHeader("X-Norvik-API-Token", token);
    req.SetHeader("X-Norvik-API-Secret", secret);
  }
  req.SetHeader("User-Agent", Sprintf("norvik CLI %v", version::GitHash()));
  // Impersonation is added for user tokens and API keys alike.
  if (!g.impersonate.empty()) {
    log::Debugf("Trying to impersonate user: %v", g.impersonate);
    req.SetHeader("X-Norvik-Impersonate-User", g.impersonate);
  } else {
    log::Debug("No impersonation");
  }
  return req;
}

}  // namespace norvik::cli::auth
