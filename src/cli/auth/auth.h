// Credentials on every request: an API token and secret, or the signed-in
// user's tokens (refreshed when the access token has expired), plus the
// optional impersonation header.
#pragma once

#include <string>
#include <vector>

#include "cli/auth/token_store.h"
#include "platform/http.h"
#include "shared/errors/error.h"

namespace norvik::cli::auth {

// The name of a way to authenticate ("browser").
using Process = std::string;

// "authentication mechanism doesn't provide processes for %v".
inline constexpr std::string_view kNoProcessesType =
    "authentication mechanism doesn't provide processes for %v";

class AuthorizationMechanism {
 public:
  virtual ~AuthorizationMechanism() = default;
  virtual Status Authenticate(const Process& process) = 0;
  virtual Status Deauthenticate() = 0;
  virtual Result<SavedRefreshTokenFile> LoadRefreshTokenFromFile() = 0;
};

// The identity provider's web login, and the token file.
class Auth0AuthMechanism : public AuthorizationMechanism {
 public:
  Status Authenticate(const Process& process) override;
  Status Deauthenticate() override;
  Result<SavedRefreshTokenFile> LoadRefreshTokenFromFile() override;
  Status RemoveRefreshTokenFromFile();
};

// The process-wide mechanism; tests may put another in its place.
AuthorizationMechanism& Mechanism();
void SetMechanismForTesting(AuthorizationMechanism* mechanism);

// A request of the shared client carrying every credential header, or the
// error that says why none can be made.
Result<platform::http::Request> CreateAuthedRequest();

// The user's current tokens, refreshed when needed; with processes it may
// start an interactive login.
Result<SavedRefreshTokenFile> UserAuth(const std::vector<Process>& processes);

// Tries the processes in order on the mechanism.
Status Authenticate(const std::vector<Process>& processes);

// Writes the token file (module-internal, shared with the login server).
Status saveRefreshTokenToFile(const std::string& username, const std::string& refreshToken,
                              const std::string& accessToken, bool fromWeb);

}  // namespace norvik::cli::auth
