#include "cli/auth/web.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/crypto.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "cli/auth/auth.h"
#include "cli/auth/authenticator.h"
#include "cli/output/errors.h"
#include "platform/config_store.h"
#include "platform/file.h"
#include "platform/http.h"
#include "platform/jwt.h"
#include "platform/log.h"
#include "platform/os_error.h"
#include "platform/pkce.h"
#include "platform/random.h"
#include "platform/url.h"
#include "version/version.h"

namespace norvik::cli::auth {

namespace http = platform::http;
namespace log = platform::log;
using platform::QueryEscape;
using platform::Sprintf;

const std::string_view kLoggedInPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Logged in! Return to the command line.</title></head>
<body><pre>
#       ###    ####   ####  #####  ####        ###  #   #  #
#      #   #  #      #      #      #   #        #   ##  #  #
#      #   #  #  ##  #  ##  ####   #   #        #   # # #  #
#      #   #  #   #  #   #  #      #   #        #   #  ##
#####   ###    ####   ####  #####  ####        ###  #   #  #

####   #####  #####  #   #  ####   #   #       #####   ###        #####  #   #  #####
#   #  #        #    #   #  #   #  ##  #         #    #   #         #    #   #  #
####   ####     #    #   #  ####   # # #         #    #   #         #    #####  ####
#  #   #        #    #   #  #  #   #  ##         #    #   #         #    #   #  #
#   #  #####    #     ###   #   #  #   #         #     ###          #    #   #  #####

 ####   ###   #   #  #   #   ###   #   #  ####        #      ###  #   #  #####
#      #   #  ## ##  ## ##  #   #  ##  #  #   #       #       #   ##  #  #
#      #   #  # # #  # # #  #####  # # #  #   #       #       #   # # #  ####
#      #   #  #   #  #   #  #   #  #  ##  #   #       #       #   #  ##  #
 ####   ###   #   #  #   #  #   #  #   #  ####        #####  ###  #   #  #####
</pre></body></html>
)";

namespace {

// The server's one limit of its own: a request's headers must come in within
// this many seconds of each read. Idle connections are closed as soon.
constexpr time_t kHeaderReadSeconds = 3;
// The most a request's head may take; a longer one is refused.
constexpr std::size_t kMaxRequestHead = 16 * 1024;
// GET requests carry no body; what a refused request sends after its head
// is read and dropped up to this much, so that closing the connection does
// not reset it before the client has read the answer.
constexpr std::size_t kMaxRequestBody = 64 * 1024;
// Connections served at once; a browser opens a few, anything beyond is
// closed unanswered.
constexpr std::size_t kMaxConnections = 16;
// Bytes of the state value: 32 random bytes, 44 characters in Base64.
constexpr std::size_t kStateBytes = 32;
// Ports a server asked for any free port tries before it gives up.
constexpr int kPortChoices = 20;

WebAnswer TextAnswer(int status, std::string_view text) {
  WebAnswer a;
  a.status = status;
  a.contentType = "text/plain; charset=utf-8";
  a.body = std::string(text) + "\n";
  return a;
}

WebAnswer Redirect(int status, std::string location) {
  WebAnswer a;
  a.status = status;
  a.headers.emplace_back("Location", std::move(location));
  return a;
}

// Compares the presented state with the issued one without leaking, through
// timing, how much of it matched.
bool SameState(const std::string& presented, const std::string& issued) {
  return presented.size() == issued.size() &&
         CRYPTO_memcmp(presented.data(), issued.data(), issued.size()) == 0;
}

// randomState: 32 bytes of the secure random source in standard Base64, with
// its padding.
Result<std::string> randomState() {
  auto bytes = platform::SecureRandomBytes(kStateBytes);
  if (!bytes) return Fail(bytes.error());
  return platform::jwt::Base64Encode(*bytes);
}

std::string JoinScopes(const std::vector<std::string>& scopes) {
  std::string out;
  for (const auto& s : scopes) {
    if (!out.empty()) out += ' ';
    out += s;
  }
  return out;
}

// "k=v&k=v" with both sides form-encoded, in the map's (name) order.
std::string EncodeQuery(const std::map<std::string, std::string>& params) {
  std::string out;
  for (const auto& [name, value] : params) {
    if (!out.empty()) out += '&';
    out += QueryEscape(name) + "=" + QueryEscape(value);
  }
  return out;
}

// The token endpoint's answer to the authorization-code grant.
struct CodeExchange {
  std::string accessToken;
  std::string refreshToken;
  std::optional<std::string> idToken;
};

// The authorization-code grant (RFC 6749 section 4.1.3) of a public client,
// with the PKCE verifier. Errors name the status and the provider's error
// code, never a token or the code.
Result<CodeExchange> ExchangeCode(const authenticator& a, const std::string& code,
                                  const std::string& verifier) {
  http::Request req;
  req.method = "POST";
  req.url = a.tokenEndpoint;
  req.SetHeader("Content-Type", "application/x-www-form-urlencoded");
  req.SetHeader("Accept", "application/json");
  req.body = EncodeQuery({{"client_id", a.clientID},
                          {"code", code},
                          {"code_verifier", verifier},
                          {"grant_type", "authorization_code"},
                          {"redirect_uri", a.redirectURL}});
  auto resp = http::NewPlainClient()->Do(req);
  if (!resp) return Fail(resp.error());

  auto doc = nlohmann::json::parse(resp->body, nullptr, false);
  auto text = [&](const char* key) {
    if (!doc.is_object()) return std::string();
    auto it = doc.find(key);
    return it != doc.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  if (resp->status < 200 || resp->status > 299) {
    std::string detail;
    if (std::string code = text("error"); !code.empty()) detail += Sprintf(" %q", code);
    if (std::string why = text("error_description"); !why.empty()) detail += Sprintf(" %q", why);
    return Failf("oauth2: cannot fetch token: %s%s",
                 output::EscapeControlCharacters(resp->statusText), detail);
  }
  if (doc.is_discarded() || !doc.is_object()) return Fail("oauth2: cannot parse json");
  CodeExchange out;
  out.accessToken = text("access_token");
  if (out.accessToken.empty()) return Fail("oauth2: server response missing access_token");
  out.refreshToken = text("refresh_token");
  if (auto it = doc.find("id_token"); it != doc.end() && it->is_string()) {
    out.idToken = it->get<std::string>();
  }
  return out;
}

// "127.0.0.1:6969", "[::1]:6969".
std::string HostPort(const std::string& host, int port) {
  if (host.find(':') != std::string::npos) return Sprintf("[%s]:%d", host, port);
  return Sprintf("%s:%d", host, port);
}

// A listening socket on host:port (SO_REUSEADDR, never SO_REUSEPORT, which
// would let another program bind the same port and take a share of the
// connections); port 0 is replaced by the port the system chose.
Result<platform::FileDescriptor> ListenOn(const std::string& host, int& port) {
  sockaddr_storage addr{};
  socklen_t len = 0;
  int family = AF_INET;
  if (host.find(':') != std::string::npos) {
    family = AF_INET6;
    auto& a6 = reinterpret_cast<sockaddr_in6&>(addr);
    a6.sin6_family = AF_INET6;
    a6.sin6_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET6, host.c_str(), &a6.sin6_addr);
    len = sizeof(sockaddr_in6);
  } else {
    auto& a4 = reinterpret_cast<sockaddr_in&>(addr);
    a4.sin_family = AF_INET;
    a4.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, host.c_str(), &a4.sin_addr);
    len = sizeof(sockaddr_in);
  }
  platform::FileDescriptor sock(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!sock.valid()) {
    return Failf("listen tcp %s: socket: %s", HostPort(host, port), platform::ErrnoText(errno));
  }
  int yes = 1;
  ::setsockopt(sock.get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  if (family == AF_INET6) ::setsockopt(sock.get(), IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes);
  if (::bind(sock.get(), reinterpret_cast<sockaddr*>(&addr), len) != 0) {
    return Failf("listen tcp %s: bind: %s", HostPort(host, port), platform::ErrnoText(errno));
  }
  if (::listen(sock.get(), static_cast<int>(kMaxConnections)) != 0) {
    return Failf("listen tcp %s: listen: %s", HostPort(host, port), platform::ErrnoText(errno));
  }
  if (port == 0) {
    sockaddr_storage bound{};
    socklen_t boundLen = sizeof bound;
    if (::getsockname(sock.get(), reinterpret_cast<sockaddr*>(&bound), &boundLen) != 0) {
      return Failf("listen tcp %s: %s", HostPort(host, 0), platform::ErrnoText(errno));
    }
    port = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port
                                    : reinterpret_cast<sockaddr_in&>(bound).sin_port);
  }
  return sock;
}

// True when this machine has an IPv6 loopback interface: then "localhost"
// may resolve to [::1] in the browser, and the server must hold that address
// as well, or another program could.
bool HasIPv6Loopback() {
  platform::FileDescriptor sock(::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!sock.valid()) return false;
  sockaddr_in6 addr{};
  addr.sin6_family = AF_INET6;
  addr.sin6_addr = in6addr_loopback;
  addr.sin6_port = 0;
  return ::bind(sock.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
}

std::string_view ReasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 307:
      return "Temporary Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    default:
      return "";
  }
}

// The answer as it goes out: one answer per connection, closed after it.
std::string Serialize(const WebAnswer& answer) {
  std::string out = Sprintf("HTTP/1.1 %d %s\r\n", answer.status, ReasonPhrase(answer.status));
  for (const auto& [name, value] : answer.headers) out += name + ": " + value + "\r\n";
  // Answers of this server carry codes, states and login results: never kept
  // in a cache, never sent on as a referrer.
  out +=
      "Cache-Control: no-store\r\nReferrer-Policy: no-referrer\r\n"
      "X-Content-Type-Options: nosniff\r\n";
  if (!answer.contentType.empty()) out += "Content-Type: " + answer.contentType + "\r\n";
  out += Sprintf("Content-Length: %d\r\nConnection: close\r\n\r\n", answer.body.size());
  out += answer.body;
  return out;
}

// The request line and query of a request's head ("GET /callback?code=…
// HTTP/1.1"); nothing when it is not an HTTP/1 request line with an absolute
// path.
std::optional<WebRequest> ParseHead(std::string_view head) {
  std::string_view line = head.substr(0, head.find("\r\n"));
  auto first = line.find(' ');
  auto last = line.rfind(' ');
  if (first == std::string_view::npos || first == last) return std::nullopt;
  std::string_view target = line.substr(first + 1, last - first - 1);
  if (!line.substr(last + 1).starts_with("HTTP/1.") || !target.starts_with('/')) {
    return std::nullopt;
  }
  WebRequest request;
  request.method = std::string(line.substr(0, first));
  auto question = target.find('?');
  auto path = platform::PercentDecode(target.substr(0, question), false);
  if (!path) return std::nullopt;
  request.path = std::move(*path);
  if (question != std::string_view::npos) {
    request.query = platform::ParseForm(target.substr(question + 1));
  }
  return request;
}

// Sends the answer and ends the connection. What else the client sent (a
// refused request's body, the rest of an oversized head) is read and dropped
// first, up to a limit: closing with it unread would reset the connection
// under the answer. A peer that went away ends it quietly.
void Finish(int fd, const WebAnswer& answer) {
  const std::string text = Serialize(answer);
  std::string_view bytes(text);
  while (!bytes.empty()) {
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  ::shutdown(fd, SHUT_WR);
  char buffer[4096];
  for (std::size_t drained = 0; drained < kMaxRequestBody;) {
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    drained += static_cast<std::size_t>(n);
  }
}

}  // namespace

Result<int> LoginPort() {
  std::string setting = platform::Config().GetEnvSetting(kLoginPortSetting);
  if (setting.empty()) return kDefaultLoginPort;
  std::string_view text(setting);
  int port = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (ec != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535 ||
      text.front() == '+' || text.front() == '-') {
    return Failf("invalid NORVIK_LOGIN_PORT %q: not a port number from 1 to 65535", text);
  }
  return port;
}

void QuitSignal::Raise(Status outcome) {
  {
    std::lock_guard lock(mu_);
    if (outcome_) return;
    outcome_ = std::move(outcome);
  }
  cv_.notify_all();
}

std::optional<Status> QuitSignal::WaitFor(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mu_);
  cv_.wait_for(lock, timeout, [this] { return outcome_.has_value(); });
  return outcome_;
}

std::optional<std::string> WebRequest::Query(std::string_view name) const {
  for (const auto& [n, v] : query) {
    if (n == name) return v;
  }
  return std::nullopt;
}

std::string WebAnswer::Header(std::string_view name) const {
  for (const auto& [n, v] : headers) {
    if (n == name) return v;
  }
  return {};
}

// The listening sockets, each with the thread that accepts on it, and the
// connections in progress, each on a thread of its own, so that an idle
// connection a browser opens ahead of time never holds up the real request.
struct Web::Listeners {
  struct Listener {
    platform::FileDescriptor socket;
    std::thread thread;
  };
  std::vector<Listener> all;
  // Closing the write end wakes every accept loop: the server stops.
  platform::FileDescriptor wakeRead;
  platform::FileDescriptor wakeWrite;

  // The connections' threads; one that has finished is joined when the next
  // connection comes, so that threads never pile up.
  struct Connection {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex mu;
  std::vector<Connection> connections;

  ~Listeners() {
    wakeWrite.Reset();
    for (auto& l : all) {
      if (l.thread.joinable()) l.thread.join();
    }
    std::vector<Connection> serving;
    {
      std::lock_guard lock(mu);
      serving.swap(connections);
    }
    for (auto& c : serving) c.thread.join();
  }
};

Web::Web(int port, std::shared_ptr<QuitSignal> quitChan)
    : port_(port), address_(Sprintf("localhost:%d", port)), quitChan_(std::move(quitChan)) {}

Web::~Web() { listeners_.reset(); }

std::string Web::LoginURL() const { return "http://" + address_ + "/login"; }

Status Web::Run() {
  if (listeners_) return Fail("the login server is already running");
  std::vector<std::string> hosts = {"127.0.0.1"};
  if (HasIPv6Loopback()) hosts.emplace_back("::1");

  for (int attempt = 1;; ++attempt) {
    // On failure `listeners` goes out of scope and stops what already runs.
    auto listeners = std::make_unique<Listeners>();
    int port = port_;
    Status listening;
    for (const auto& host : hosts) {
      listening = Listen(host, port, *listeners);
      if (!listening) break;
    }
    if (listening) {
      port_ = port;
      address_ = Sprintf("localhost:%d", port_);
      listeners_ = std::move(listeners);
      return {};
    }
    // A port the system chose on 127.0.0.1 may be taken on [::1]: choose
    // again.
    if (port_ != 0 || port == 0 || attempt == kPortChoices) return listening;
  }
}

Status Web::Listen(const std::string& host, int& port, Listeners& listeners) {
  if (!listeners.wakeRead.valid()) {
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
      return Failf("listen tcp %s: %s", HostPort(host, port), platform::ErrnoText(errno));
    }
    listeners.wakeRead.Reset(pipeEnds[0]);
    listeners.wakeWrite.Reset(pipeEnds[1]);
  }
  auto socket = ListenOn(host, port);
  if (!socket) return Fail(socket.error());
  Listeners::Listener l;
  l.socket = std::move(*socket);
  const int fd = l.socket.get();
  l.thread = std::thread([this, fd, &listeners, where = HostPort(host, port)] {
    Status ended = AcceptLoop(fd, listeners);
    // A server that stops by itself ends the wait for the browser.
    if (!ended && quitChan_) {
      quitChan_->Raise(Failf("the login server on %s stopped: %s", where, ended.error().Message()));
    }
  });
  listeners.all.push_back(std::move(l));
  return {};
}

Status Web::AcceptLoop(int fd, Listeners& listeners) {
  for (;;) {
    pollfd watched[2] = {{fd, POLLIN, 0}, {listeners.wakeRead.get(), POLLIN, 0}};
    if (::poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return Fail(platform::ErrnoText(errno));
    }
    if (watched[1].revents != 0) return {};
    if ((watched[0].revents & POLLIN) == 0) continue;
    platform::FileDescriptor connection(::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC));
    if (!connection.valid()) {
      // Out of descriptors, or a connection reset before it was taken: wait
      // a moment instead of spinning on the same readiness.
      if (errno != EINTR && errno != ECONNABORTED) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      continue;
    }
    std::lock_guard lock(listeners.mu);
    std::erase_if(listeners.connections, [](Listeners::Connection& c) {
      if (!c.done->load()) return false;
      c.thread.join();
      return true;
    });
    if (listeners.connections.size() >= kMaxConnections) continue;
    auto done = std::make_shared<std::atomic<bool>>(false);
    listeners.connections.push_back(
        {std::thread(
             [this, done, c = std::make_shared<platform::FileDescriptor>(std::move(connection))] {
               Serve(c->get());
               c->Reset();
               done->store(true);
             }),
         done});
  }
}

void Web::Serve(int fd) {
  timeval limit{kHeaderReadSeconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  std::string head;
  char buffer[4096];
  std::size_t end = std::string::npos;
  while ((end = head.find("\r\n\r\n")) == std::string::npos) {
    if (head.size() > kMaxRequestHead) {
      Finish(fd, TextAnswer(431, "Request Header Fields Too Large"));
      return;
    }
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) return;
    if (n < 0) {
      // Headers that never end within the limit.
      if (errno == EAGAIN || errno == EWOULDBLOCK) Finish(fd, TextAnswer(400, "Bad Request"));
      return;
    }
    head.append(buffer, static_cast<std::size_t>(n));
  }
  if (end > kMaxRequestHead) {
    Finish(fd, TextAnswer(431, "Request Header Fields Too Large"));
    return;
  }
  WebAnswer answer;
  if (auto request = ParseHead(std::string_view(head).substr(0, end))) {
    try {
      answer = Router(*request);
    } catch (const std::exception& e) {
      answer = TextAnswer(500, e.what());
    }
  } else {
    answer = TextAnswer(400, "Bad Request");
  }
  Finish(fd, answer);
}

WebAnswer Web::Router(const WebRequest& request) {
  using Handler = WebAnswer (Web::*)(const WebRequest&);
  static const std::map<std::string, Handler, std::less<>> routes = {
      {"/login", &Web::HandleLogin},
      {"/callback", &Web::HandleCallback},
      {"/kthxbye", &Web::HandleKthxbye},
      {"/logout", &Web::HandleLogout},
  };
  auto route = routes.find(request.path);
  if (route == routes.end()) return TextAnswer(404, "404 page not found");
  if (request.method != "GET") {
    WebAnswer a;
    a.status = 405;
    a.headers.emplace_back("Allow", "GET");
    return a;
  }
  return (this->*(route->second))(request);
}

WebAnswer Web::HandleLogin(const WebRequest&) {
  auto state = randomState();
  if (!state) return TextAnswer(500, state.error().Message());
  auto verifier = platform::pkce::NewVerifier();
  if (!verifier) return TextAnswer(500, verifier.error().Message());
  {
    std::lock_guard lock(state_.mu);
    state_.issuedState = *state;
    state_.codeVerifier = *verifier;
    ++state_.generation;
    // A new login replaces one that has not been confirmed yet.
    state_.tokensReady = false;
    state_.accessToken.clear();
    state_.refreshToken.clear();
    state_.userName.clear();
  }

  auto a = newAuthenticator();
  if (!a) {
    log::Plain("[rest/auth] Error getting authenticator: " + a.error().Message());
    return TextAnswer(500, a.error().Message());
  }
  std::map<std::string, std::string> params = {
      {"response_type", "code"},
      {"client_id", a->clientID},
      {"redirect_uri", a->redirectURL},
      {"scope", JoinScopes(a->scopes)},
      {"state", *state},
      {"audience", std::string(version::APIAudience())},
      {"prompt", "login"},
      {"code_challenge", platform::pkce::S256Challenge(*verifier)},
      {"code_challenge_method", std::string(platform::pkce::kMethodS256)},
  };
  std::string url = a->authorizationEndpoint;
  url += url.find('?') == std::string::npos ? '?' : '&';
  url += EncodeQuery(params);
  return Redirect(307, std::move(url));
}

WebAnswer Web::HandleCallback(const WebRequest& request) {
  std::string verifier;
  unsigned long generation = 0;
  {
    std::lock_guard lock(state_.mu);
    auto presented = request.Query("state");
    if (state_.issuedState.empty() || !presented || !SameState(*presented, state_.issuedState)) {
      return TextAnswer(400, "Invalid state parameter");
    }
    // Accepted once: a second callback with the same state is refused.
    verifier = std::move(state_.codeVerifier);
    generation = state_.generation;
    state_.issuedState.clear();
    state_.codeVerifier.clear();
  }

  auto a = newAuthenticator();
  if (!a) return TextAnswer(500, a.error().Message());
  auto tokens = ExchangeCode(*a, request.Query("code").value_or(""), verifier);
  if (!tokens) {
    log::Plain(Sprintf("no token found: %v", tokens.error()));
    WebAnswer refused;
    refused.status = 401;
    return refused;
  }
  if (!tokens->idToken) return TextAnswer(500, "No id_token field in oauth2 token.");
  auto claims = a->VerifyIDToken(*tokens->idToken);
  if (!claims) return TextAnswer(500, "Failed to verify ID Token: " + claims.error().Message());
  if (!claims->is_object()) return TextAnswer(500, "token is missing claims");
  auto name = claims->find("name");
  if (name == claims->end() || !name->is_string()) {
    return TextAnswer(500, "error parsing name from token profile");
  }

  {
    std::lock_guard lock(state_.mu);
    if (state_.generation != generation) {
      return TextAnswer(400, "Invalid state parameter: a newer login has started");
    }
    state_.tokensReady = true;
    state_.accessToken = std::move(tokens->accessToken);
    state_.refreshToken = std::move(tokens->refreshToken);
    state_.userName = name->get<std::string>();
  }
  return Redirect(303, "/kthxbye");
}

WebAnswer Web::HandleKthxbye(const WebRequest&) {
  std::string accessToken;
  std::string refreshToken;
  std::string userName;
  {
    std::lock_guard lock(state_.mu);
    // Only the tokens of a completed callback are stored: no other page can
    // end the login or overwrite the token file.
    if (!state_.tokensReady) return TextAnswer(400, "No login to complete");
    state_.tokensReady = false;
    accessToken = std::move(state_.accessToken);
    refreshToken = std::move(state_.refreshToken);
    userName = std::move(state_.userName);
    state_.accessToken.clear();
    state_.refreshToken.clear();
    state_.userName.clear();
  }

  Status saved = saveRefreshTokenToFile(userName, refreshToken, accessToken, true);
  if (!saved) {
    log::Plain("meanwhile error:  " + saved.error().Message());
    if (quitChan_) quitChan_->Raise(Fail(saved.error()));
    return TextAnswer(500, "Your login could not be stored. See the command line for the reason.");
  }
  if (quitChan_) quitChan_->Raise({});
  WebAnswer page;
  page.contentType = "text/html; charset=utf-8";
  page.body = std::string(kLoggedInPage);
  return page;
}

WebAnswer Web::HandleLogout(const WebRequest&) {
  auto base = IdentityProviderBaseURL();
  if (!base) return TextAnswer(500, base.error().Message());
  auto url = platform::ParseURL(*base);
  if (!url) return TextAnswer(500, url.error().Message());
  url->path += "/v2/logout";
  url->query =
      EncodeQuery({{"client_id", std::string(version::ClientID())}, {"returnTo", LoginURL()}});
  url->hasQuery = true;
  url->fragment.clear();
  return Redirect(307, url->String());
}

}  // namespace norvik::cli::auth
