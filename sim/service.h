// The simulator without its HTTP transport: the routes, the credential checks,
// the fault injection and the tokens. The transport (simulator.cpp) turns each
// received request into a Request, asks Handle for the Answer and delivers it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <expected>
#include <mutex>
#include <optional>
#include <string>

#include "platform/jwt.h"
#include "sim/router.h"
#include "sim/state.h"

namespace norvik::sim {

// Who is calling, as the credential headers establish it.
struct Caller {
  std::string authenticatedBy;  // "api-key" or "user"
  Identity actor;               // who presented the credentials
  Identity identity;            // whom the request acts for: the impersonated user, else actor
  std::string impersonated;     // e-mail from the impersonation header, empty without one
};

inline constexpr std::string_view kAuthenticatedByAPIKey = "api-key";
inline constexpr std::string_view kAuthenticatedByUser = "user";

class Service {
 public:
  Service();
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  State& state() { return state_; }
  const State& state() const { return state_; }

  // Set once the listening address is known, before any request is served.
  void SetBaseURL(std::string baseURL) { baseURL_ = std::move(baseURL); }
  void SetSigningKey(platform::jwt::KeyPair key) { signingKey_ = std::move(key); }
  void SetUnpublishedKey(platform::jwt::KeyPair key) {
    std::lock_guard lock(unpublishedMu_);
    unpublishedKey_ = std::move(key);
  }

  const std::string& BaseURL() const { return baseURL_; }
  std::string Endpoint() const { return baseURL_ + "/v1"; }
  std::string AuthURL() const { return baseURL_ + "/idp"; }
  // The identity provider's issuer identifier: its base address and "/".
  std::string Issuer() const { return AuthURL() + "/"; }
  // The one redirect address registered for the command line's client: the
  // service's login callback.
  std::string LoginCallbackURL() const { return Endpoint() + "/auth0/cli/callback"; }

  const platform::jwt::KeyPair& SigningKey() const { return *signingKey_; }
  platform::jwt::KeySet PublishedKeys() const;
  // A key that is never published, for tokens that must fail verification.
  Result<platform::jwt::KeyPair> UnpublishedKey();

  // The whole pipeline for one request: record it, apply a fault set for its
  // route, check credentials where the route needs them, run the route.
  // With `body` the request arrived without its body, which the route reads
  // through it (a fault answers without reading it).
  Answer Handle(const Request& request, const BodyReader* body = nullptr);
  // Cuts short every fault delay in progress and every later one, until
  // Resume.
  void Interrupt();
  void Resume();
  // Waits that long, or less once interrupted (a fault's pauses).
  void Wait(std::chrono::milliseconds delay);

  // Tokens as the identity provider issues them.
  Result<std::string> IssueAccessToken(const std::string& user, std::chrono::seconds ttl);
  Result<std::string> IssueIdToken(const User& user, IdTokenMode mode);
  std::string IssueRefreshToken(const std::string& user);

  std::expected<Caller, Answer> Authenticate(const Request& request) const;

 private:
  void Record(const Request& request);
  std::optional<Fault> TakeFault(const Request& request, const Router::Match* match);
  Answer Route(const Request& request, const std::optional<Router::Match>& match,
               const BodyReader* body = nullptr);

  State state_;
  Router router_;
  std::string baseURL_;
  std::optional<platform::jwt::KeyPair> signingKey_;

  std::mutex unpublishedMu_;
  std::optional<platform::jwt::KeyPair> unpublishedKey_;

  std::mutex waitMu_;
  std::condition_variable waitCv_;
  bool interrupted_ = false;
};

// Route groups, one file each.
void AddIdentityProviderRoutes(Router& router, Service& service);
void AddWhoAmIRoutes(Router& router, Service& service);
void AddCLILoginRoutes(Router& router, Service& service);
void AddGatewayLogRoutes(Router& router, Service& service);
void AddConfigurationRoutes(Router& router, Service& service);
void AddGatewayRoutes(Router& router, Service& service);
void AddConfigurationVariableRoutes(Router& router, Service& service);
void AddUserRoutes(Router& router, Service& service);
void AddUserSiteRoutes(Router& router, Service& service);
void AddAPIKeyRoutes(Router& router, Service& service);
void AddSiteRoutes(Router& router, Service& service);
void AddOrganizationTagRoutes(Router& router, Service& service);
void AddFeatureRoutes(Router& router, Service& service);
void AddDeviceRoutes(Router& router, Service& service);
void AddBundleRoutes(Router& router, Service& service);
void AddProvisionRoutes(Router& router, Service& service);

void AddAppRoutes(Router& router, Service& service);
void AddStoreRoutes(Router& router, Service& service);

// The path of the store's upload endpoint, served on the store's own port.
inline constexpr std::string_view kStoreUploadPath = "/unscanned-upload/";

}  // namespace norvik::sim
