// The local login server: the small web server on the user's own machine
// that the browser login goes through.
//
// It listens on localhost only (127.0.0.1, and [::1] where the system has
// IPv6 loopback), answers GET only, and has four routes:
//   /login     issues a state value and a PKCE verifier and sends the browser
//              to the identity provider's authorization endpoint;
//   /callback  takes the provider's answer (forwarded by the service), checks
//              the state, exchanges the code with the verifier, verifies the
//              ID token and keeps the tokens;
//   /kthxbye   writes the kept tokens to the token file, shows the logged-in
//              page and raises the quit signal;
//   /logout    sends the browser to the identity provider's logout page.
// Another method on a known path is answered 405, an unknown path 404. A
// request's headers must arrive within 3 seconds of each read.
//
// The handlers work on plain request and answer values, so that tests can
// call them without a socket; Run serves them over loopback sockets with a
// small HTTP/1.1 server of its own (one answer per connection): the client
// needs no HTTP server library, nor the TLS set-up one brings to every start.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shared/errors/error.h"

namespace norvik::cli::auth {

// The port of the local login server, 6969, unless the setting
// NORVIK_LOGIN_PORT (environment only) names another: tests run several
// logins side by side, and 0 lets the system choose a free port. The identity
// provider's redirect goes through the service, which sends the browser on to
// this port, so the two must agree.
inline constexpr int kDefaultLoginPort = 6969;
inline constexpr std::string_view kLoginPortSetting = "NORVIK_LOGIN_PORT";
Result<int> LoginPort();

// The one-shot hand-over from the server to the waiting command: how the
// login ended. The first Raise wins; later ones have no effect.
class QuitSignal {
 public:
  void Raise(Status outcome);
  // The outcome once raised, else nothing after `timeout`.
  std::optional<Status> WaitFor(std::chrono::milliseconds timeout);

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::optional<Status> outcome_;
};

// A request as the handlers see it: query parameters decoded, in the order
// they came.
struct WebRequest {
  std::string method = "GET";
  std::string path;
  std::vector<std::pair<std::string, std::string>> query;

  // The first value of a query parameter, or nothing.
  std::optional<std::string> Query(std::string_view name) const;
};

struct WebAnswer {
  int status = 200;
  std::string contentType;
  std::string body;
  // Location of a redirect, Allow of a 405, ...
  std::vector<std::pair<std::string, std::string>> headers;

  // The first value of a header (names as given), or "".
  std::string Header(std::string_view name) const;
};

// The page shown once the tokens are stored.
extern const std::string_view kLoggedInPage;

class Web {
 public:
  Web(int port, std::shared_ptr<QuitSignal> quitChan);
  // Stops serving and waits for the requests in progress.
  ~Web();
  Web(const Web&) = delete;
  Web& operator=(const Web&) = delete;

  // The port asked for (0: any free port), and once Run has succeeded the
  // port served.
  int port() const { return port_; }
  // "localhost:<port>".
  const std::string& address() const { return address_; }
  // http://localhost:<port>/login, the page the browser is sent to.
  std::string LoginURL() const;

  // Binds every loopback listener and serves on background threads until
  // destruction. Fails, with nothing served, when a listener cannot be bound
  // (the port is taken): whatever holds the port would otherwise receive the
  // browser's authorization code. Asked for port 0, it serves on one port
  // that is free on every loopback address.
  Status Run();

  // Sends a request to its handler, or answers 405 or 404.
  WebAnswer Router(const WebRequest& request);
  WebAnswer HandleLogin(const WebRequest& request);
  WebAnswer HandleCallback(const WebRequest& request);
  WebAnswer HandleKthxbye(const WebRequest& request);
  WebAnswer HandleLogout(const WebRequest& request);

 private:
  // The login in progress, shared by handlers that may run at the same time.
  struct LoginState {
    std::mutex mu;
    // Issued by /login; emptied when a /callback presents it, so that each
    // value is accepted once.
    std::string issuedState;
    std::string codeVerifier;
    // Counts the /login visits, so that a /callback whose login was replaced
    // while it exchanged the code does not store its tokens.
    unsigned long generation = 0;
    // Set by a /callback of the current state, taken by /kthxbye.
    bool tokensReady = false;
    std::string accessToken;
    std::string refreshToken;
    std::string userName;
  };
  struct Listeners;

  // Binds one listener on host:port and starts serving it; port 0 is
  // replaced by the port the system chose.
  Status Listen(const std::string& host, int& port, Listeners& listeners);
  // Takes the listener's connections until the server stops (nothing) or
  // accepting fails (the error).
  Status AcceptLoop(int fd, Listeners& listeners);
  // Reads one request from the connection, answers it, and lets it go.
  void Serve(int fd);

  int port_;
  std::string address_;
  std::shared_ptr<QuitSignal> quitChan_;
  LoginState state_;
  std::unique_ptr<Listeners> listeners_;
};

}  // namespace norvik::cli::auth
