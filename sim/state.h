// The simulator's in-memory world: organizations, users, API keys, refresh
// tokens, the identity provider's settings, the faults to inject and the
// requests received. It lives for the process's life.
//
// Requests are served on a thread pool, so every member of State is guarded
// by its one mutex; route handlers lock it for the short time they read or
// change the collections and never while they wait or sign.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "marshal/configuration_state.h"
#include "marshal/gateway_config.h"
#include "sim/apps_state.h"
#include "sim/bundle_state.h"
#include "sim/configuration_variables_state.h"
#include "sim/devices_state.h"
#include "sim/fault.h"
#include "sim/fleet.h"
#include "sim/logs_state.h"
#include "sim/provision_state.h"
#include "sim/site_state.h"

namespace norvik::sim {

// Header name and value, as they arrived.
using HeaderList = std::vector<std::pair<std::string, std::string>>;

// A request as the simulator received it, kept for assertions in tests.
struct RecordedRequest {
  std::string method;
  // The request target exactly as received: path and query, nothing decoded.
  std::string target;
  // The target's path part (before "?"), still encoded.
  std::string path;
  // The target's query part (after "?"), still encoded; empty without one.
  std::string query;
  HeaderList headers;
  std::string body;
  // The client's port: requests sent over one connection share it.
  int remotePort = 0;

  // The first value of a header, names compared without regard to case.
  std::optional<std::string> Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const { return Header(name).has_value(); }
};

struct Organization {
  std::string id;
  std::string name;
};

// Roles that the simulator gives a meaning to.
inline constexpr std::string_view kRoleAdmin = "admin";
inline constexpr std::string_view kRoleUser = "user";

// The permissions that come with a role; nothing for a role the simulator
// does not know (users.cpp).
std::vector<std::string> RolePermissions(std::string_view role);
bool KnownRole(std::string_view role);

struct User {
  // The user's e-mail address: the key of the collection, the subject of the
  // user's tokens and the name given in the impersonation header.
  std::string email;
  // The display name, the ID token's `name` claim.
  std::string name;
  std::string organization;  // organization id
  std::string role;
  std::vector<std::string> permissions;
  // RFC 3339, UTC.
  std::string creationTime{};
  // The names of the sites the user has access to, in the order granted.
  std::vector<std::string> sites{};
  // How often the service sent the invitation e-mail and the password-reset
  // e-mail.
  int invitationsSent = 0;
  int passwordResets = 0;
};

// Who a credential stands for. An organization's API key has no user.
struct Identity {
  std::string user;          // e-mail; empty for an API key
  std::string organization;  // organization id
  std::string role;
  std::vector<std::string> permissions;
};

// Only an administrator may act as another user.
inline bool MayImpersonate(const Identity& who) { return who.role == kRoleAdmin; }

struct APIKey {
  std::string token;
  // Kept because the service shows it again on request; compared in
  // constant time and never logged.
  std::string secret;
  Identity identity;
  // RFC 3339, UTC.
  std::string created{};
  std::string updated{};
  bool provisioner = false;
};

struct RefreshToken {
  std::string user;  // e-mail
  bool revoked = false;
};

// An authorization code handed out by the authorization endpoint, redeemable
// once, shortly, by the client and redirect address it was issued for, with
// the verifier of its PKCE challenge.
struct AuthorizationCode {
  std::string user;  // e-mail
  std::string clientId;
  std::string redirectUri;
  std::string codeChallenge;  // S256
  std::chrono::steady_clock::time_point expires;
};

// How the identity provider's token endpoint makes the ID token, so that the
// client's verification can be exercised against each way it must fail.
enum class IdTokenMode {
  Valid,
  OtherAudience,  // `aud` names another client
  OtherIssuer,    // `iss` names another provider
  Expired,        // `exp` in the past
  WithoutName,    // no `name` claim
  NameNotText,    // `name` is a number
  OtherKey,       // signed by a key that is not published, under the published kid
  Missing,        // the answer has no `id_token`
};

struct IdpSettings {
  // The one OAuth client accepted at the token endpoint.
  std::string clientId;
  // The `aud` of access tokens, which the service checks on every request.
  std::string apiAudience;
  // A new refresh token with every refresh (the old one revoked), or none in
  // the answer at all.
  bool rotateRefreshTokens = true;
  IdTokenMode idTokenMode = IdTokenMode::Valid;
  std::chrono::seconds accessTokenTTL{3600};
  std::chrono::seconds idTokenTTL{36000};
  // The user that the authorization endpoint signs in, without a form (the
  // demo administrator by default).
  std::string loginUser;
  std::chrono::seconds authorizationCodeTTL{60};
};

// The port of norvik's local login server when NORVIK_LOGIN_PORT is not set.
inline constexpr int kDefaultLoginPort = 6969;

// The most authorization codes outstanding at once; codes expire within a
// minute, so only a flood of authorization requests reaches it.
inline constexpr std::size_t kMaxAuthorizationCodes = 1000;

// The most configuration states kept per gateway and type; older ones are
// dropped first.
inline constexpr std::size_t kMaxConfigurationStates = 100;

// Configuration states requested of the gateways of one organization, by
// serial, oldest first.
using RequestedConfigurations = std::map<std::string, std::vector<marshal::ConfigurationState>>;

// The most requests kept; older ones are dropped so that a long-running
// simulator does not grow without bound.
inline constexpr std::size_t kMaxRecordedRequests = 10000;

struct State {
  mutable std::mutex mu;

  std::map<std::string, Organization> organizations;            // by id
  std::map<std::string, User> users;                            // by e-mail
  std::map<std::string, APIKey> apiKeys;                        // by token
  std::map<std::string, RefreshToken> refreshTokens;            // by token text
  std::map<std::string, AuthorizationCode> authorizationCodes;  // by code
  IdpSettings idp;
  // The port of the command line's local login server, to which the
  // service's login callback sends the browser on.
  int cliLoginPort = kDefaultLoginPort;
  Fleet fleet;

  // Keyed by "METHOD /path" (a route pattern or a concrete path), or kEveryRoute.
  std::map<std::string, Fault> faults;
  std::deque<RecordedRequest> requests;

  // Gateway log requests (routes_logs.cpp).
  LogState logs;
  // Sites (routes_sites.cpp).
  SiteState sites;

  // Apps, revisions and the store's uploads (routes_apps.cpp, routes_store.cpp).
  AppsState apps;

  // By organization id.
  std::map<std::string, RequestedConfigurations> requestedConfigurations;
  // The last whole-gateway configuration sent to each gateway, by
  // organization id and serial.
  std::map<std::string, std::map<std::string, marshal::GatewayConfig>> gatewayConfigs;

  // Declared configuration variables and their values at sites and on
  // gateways (routes_configuration_variables.cpp).
  ConfigurationVariablesState configurationVariables;
  // Bluetooth devices (routes_devices.cpp).
  DevicesState devices;
  // Bundles (routes_bundles.cpp).
  BundleState bundles;
  // Provisioning tokens (routes_provision.cpp).
  ProvisionState provisioning;

  // The organization's name, or empty for an unknown id. Caller holds mu.
  std::string OrganizationName(const std::string& id) const;
  // The identity of a known user. Caller holds mu.
  std::optional<Identity> UserIdentity(const std::string& email) const;
};

}  // namespace norvik::sim
