// halvora-sim: a loopback stand-in of the service's REST API and of its
// identity provider, for tests (in-process, on port 0) and for the demo (the
// executable). It binds 127.0.0.1 only, keeps its state in memory, checks
// credentials like the real service, and can be told per route to fail.
//
// The HTTP library stays behind Impl: its header is slow to compile and no
// user of the simulator needs it.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/jwt.h"
#include "shared/errors/error.h"
#include "sim/demo.h"
#include "sim/fault.h"
#include "sim/state.h"

namespace norvik::sim {

struct Options {
  // 0 picks a free port.
  int port = 0;
  // HTTPS: with certFile and keyFile when given, otherwise with a certificate
  // from a local CA made at start (see CACertPEM).
  bool tls = false;
  std::string certFile;
  std::string keyFile;
  // Seed the demo organization with this API key pair.
  bool demo = true;
  std::string demoAPIToken = std::string(demo::kAPIToken);
  std::string demoAPISecret = std::string(demo::kAPISecret);
  // The port of norvik's local login server, to which the service's login
  // callback (/v1/auth0/cli/callback) sends the browser on.
  int loginPort = kDefaultLoginPort;
  // With the demo: when above 0, the demo organization's fleet is this many
  // generated gateways instead of the small demo fleet (for benchmarks).
  std::size_t gateways = 0;
  // The identity provider's signing key; generated at start when absent.
  // Tests that start many simulators share one to save the generation time.
  std::optional<platform::jwt::KeyPair> signingKey;
  // The key of the "token signed by an unknown key" fault; made when first
  // needed when unset.
  std::optional<platform::jwt::KeyPair> unpublishedKey;
};

class Simulator {
 public:
  explicit Simulator(Options options = {});
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Binds and starts serving; returns once requests are accepted.
  Status Start();
  // Stops serving and waits for requests in progress; delays set by faults
  // are cut short. Safe to call more than once.
  void Stop();

  int port() const;
  // http(s)://127.0.0.1:<port>
  std::string BaseURL() const;
  // BaseURL() + "/v1", the service API.
  std::string Endpoint() const;
  // BaseURL() + "/idp", the identity provider's base address.
  std::string AuthURL() const;
  // AuthURL() + "/", the identity provider's issuer identifier.
  std::string Issuer() const;
  // The store's upload endpoint (NORVIK_STORE_UPLOAD_URL), served on a port
  // of its own: http(s)://127.0.0.1:<port>/unscanned-upload/
  std::string StoreUploadURL() const;
  // The CA certificate (PEM) that clients must trust, when the simulator made
  // its own; empty otherwise.
  std::string CACertPEM() const;

  // --- state --------------------------------------------------------------
  void AddOrganization(Organization organization);
  void AddUser(User user);
  void AddAPIKey(std::string token, std::string secret, Identity who);
  // Runs `change` with the state locked, for what the methods above do not
  // cover. `change` must not call back into the simulator.
  template <class F>
  void WithState(F&& change) {
    State& s = state();
    std::lock_guard lock(s.mu);
    change(s);
  }

  // --- identity provider (after Start) ----------------------------------------
  // An access token for a user: RS256, signed with the published key, `exp`
  // ttl from now (a negative ttl makes an expired one).
  std::string IssueAccessToken(const std::string& user, std::chrono::seconds ttl);
  std::string IssueRefreshToken(const std::string& user);
  void RevokeRefreshToken(const std::string& token);
  // The client identifier the token endpoint accepts; by default the build's.
  void SetClientID(std::string clientId);
  // With rotation (the default) every refresh answers a new refresh token and
  // revokes the old one; without it the answer has no refresh token.
  void SetRefreshTokenRotation(bool rotate);
  void SetIdTokenMode(IdTokenMode mode);
  void SetAccessTokenTTL(std::chrono::seconds ttl);
  // The user that the authorization endpoint signs in (by e-mail); the demo
  // administrator by default.
  void SetLoginUser(std::string email);
  // Where the service's login callback sends the browser on:
  // http://localhost:<port>/callback.
  void SetLoginPort(int port);
  const platform::jwt::KeyPair& SigningKey() const;

  // --- faults ---------------------------------------------------------------
  // `route` is "METHOD PATH" where PATH is a route pattern as registered
  // ("GET /v1/whoami", later "GET /v1/gateways/{serial}") or a concrete path
  // as received ("GET /v1/gateways/ABC%2F1", also for paths of no route), or
  // kEveryRoute for every request that neither names.
  void SetFault(std::string route, Fault fault);
  void ClearFaults();

  // --- what arrived -----------------------------------------------------------
  std::vector<RecordedRequest> Requests() const;
  void ClearRequests();

 private:
  State& state();
  const State& state() const;

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace norvik::sim
