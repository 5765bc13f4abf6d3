// The HTTP transport of the simulator, the one file that includes the HTTP
// library: it turns each request into a Request for Service::Handle and
// delivers the Answer, including the two deliveries a normal server never
// makes (a dropped connection, a truncated body).
#include "sim/simulator.h"

#include <httplib.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <thread>

#include "platform/format.h"
#include "sim/demo_configuration_variables.h"
#include "sim/demo_devices.h"
#include "sim/demo_fleet.h"
#include "sim/demo_sites.h"
#include "sim/service.h"
#include "sim/tls.h"
#include "version/version.h"

namespace norvik::sim {
namespace {

// The largest request body accepted: app revisions and configuration files
// are uploaded, but nothing that large is ever sent in tests.
constexpr std::size_t kMaxRequestBody = std::size_t{64} * 1024 * 1024;
// The largest upload the store takes. Its bodies are read as they arrive and
// never held, so the bound only keeps a wrong length from tying a
// connection up for good.
constexpr std::size_t kMaxStoreUpload = std::size_t{1} << 40;
// Idle keep-alive connections are closed after this long; Stop waits for them.
constexpr time_t kKeepAliveSeconds = 2;

// Headers that the HTTP library adds to a request itself.
bool IsLibraryHeader(const std::string& name) {
  return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
         name == "LOCAL_PORT";
}

int PortOf(const sockaddr_storage& addr) {
  if (addr.ss_family == AF_INET) {
    return ntohs(reinterpret_cast<const sockaddr_in&>(addr).sin_port);
  }
  if (addr.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6&>(addr).sin6_port);
  }
  return -1;
}

// The HTTP library does not hand its handlers the connection's socket, so the
// socket is found among the process's descriptors by its two ports: ours (the
// listening port) and the client's. On loopback the pair is unique.
int FindConnectionSocket(int localPort, int remotePort) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    int fd = -1;
    try {
      fd = std::stoi(entry.path().filename().string());
    } catch (const std::exception&) {
      continue;
    }
    sockaddr_storage local{};
    sockaddr_storage peer{};
    socklen_t len = sizeof(local);
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0) continue;
    len = sizeof(peer);
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0) continue;
    if (PortOf(local) == localPort && PortOf(peer) == remotePort) return fd;
  }
  return -1;
}

// Ends the connection without an answer. The socket is only shut down, not
// closed: the library still owns the descriptor and closes it once its write
// of the (never delivered) answer fails.
void DropConnection(const httplib::Request& req) {
  int fd = FindConnectionSocket(req.local_port, req.remote_port);
  if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

// The HTTP library always writes the standard text of a status, so an answer
// with a reason phrase of its own is written onto the connection here, and the
// connection is then shut down under the library, whose own answer goes
// nowhere. Over TLS the bytes would have to be encrypted by the library:
// false, and the library answers with the standard text.
bool DeliverOwnStatusLine(const Answer& answer, const httplib::Request& req, bool tls) {
  if (tls) return false;
  int fd = FindConnectionSocket(req.local_port, req.remote_port);
  if (fd < 0) return false;
  const std::string head =
      platform::Sprintf("HTTP/1.1 %d %s\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
                        answer.status, answer.reason);
  std::size_t sent = 0;
  while (sent < head.size()) {
    ssize_t n = ::send(fd, head.data() + sent, head.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  ::shutdown(fd, SHUT_RDWR);
  return true;
}

Request FromLibrary(const httplib::Request& req) {
  Request r;
  r.method = req.method;
  r.target = req.target;
  auto q = r.target.find('?');
  r.path = r.target.substr(0, q);
  if (q != std::string::npos) r.query = r.target.substr(q + 1);
  for (const auto& [name, value] : req.headers) {
    if (!IsLibraryHeader(name)) r.headers.emplace_back(name, value);
  }
  r.body = req.body;
  r.remotePort = req.remote_port;
  return r;
}

// Sends a produced body, holding one piece at a time. With `limit` below the
// declared length the provider fails there, which makes the library close the
// connection: a cut answer.
void DeliverStream(const std::shared_ptr<BodyStream>& stream, const std::string& contentType,
                   std::size_t limit, httplib::Response& res) {
  auto pending = std::make_shared<std::string>();
  res.set_content_provider(
      stream->Length(), contentType,
      [stream, pending, limit](std::size_t offset, std::size_t, httplib::DataSink& sink) {
        if (offset >= limit) return false;
        if (pending->empty() && !stream->Next(*pending)) return false;
        std::size_t n = std::min(pending->size(), limit - offset);
        if (!sink.write(pending->data(), n)) return false;
        pending->erase(0, n);
        return true;
      });
}

// A body held in memory, given out as one piece.
class TextStream final : public BodyStream {
 public:
  explicit TextStream(std::shared_ptr<const std::string> text) : text_(std::move(text)) {}
  std::size_t Length() const override { return text_->size(); }
  bool Next(std::string& out) override {
    if (given_ || text_->empty()) return false;
    given_ = true;
    out.append(*text_);
    return true;
  }

 private:
  std::shared_ptr<const std::string> text_;
  bool given_ = false;
};

std::shared_ptr<BodyStream> BodyOf(Answer& answer) {
  if (answer.stream) return answer.stream;
  auto text = answer.sharedBody ? std::move(answer.sharedBody)
                                : std::make_shared<const std::string>(std::move(answer.body));
  return std::make_shared<TextStream>(std::move(text));
}

// The head goes out with the body's length; then nothing for `silence`, and
// the provider's failure makes the library close the connection. (A length
// of at least one, so that the provider is asked at all.)
void DeliverStalled(Answer& answer, Service& service, httplib::Response& res) {
  const std::size_t length = std::max<std::size_t>(BodyOf(answer)->Length(), 1);
  const std::chrono::milliseconds silence = answer.silence;
  res.set_content_provider(length, answer.contentType,
                           [&service, silence](std::size_t, std::size_t, httplib::DataSink&) {
                             service.Wait(silence);
                             return false;
                           });
}

// The whole body, `pieceBytes` at a time after a pause each: slow, but never
// silent for longer than the pause.
void DeliverTrickled(Answer& answer, Service& service, httplib::Response& res) {
  auto body = BodyOf(answer);
  struct Pending {
    std::string text;
    std::size_t sent = 0;
  };
  auto pending = std::make_shared<Pending>();
  const std::size_t piece = std::max<std::size_t>(answer.pieceBytes, 1);
  const std::chrono::milliseconds pause = answer.pause;
  res.set_content_provider(
      body->Length(), answer.contentType,
      [&service, body, pending, piece, pause](std::size_t, std::size_t, httplib::DataSink& sink) {
        service.Wait(pause);
        if (pending->sent == pending->text.size()) {
          pending->text.clear();
          pending->sent = 0;
          if (!body->Next(pending->text)) return false;
        }
        const std::size_t n = std::min(piece, pending->text.size() - pending->sent);
        if (!sink.write(pending->text.data() + pending->sent, n)) return false;
        pending->sent += n;
        return true;
      });
}

void Deliver(Answer answer, const httplib::Request& req, httplib::Response& res, bool tls,
             Service& service) {
  res.status = answer.status;
  if (!answer.reason.empty() && DeliverOwnStatusLine(answer, req, tls)) return;
  for (const auto& [name, value] : answer.headers) res.set_header(name, value);
  if (answer.stream && (answer.delivery == Answer::Delivery::Normal ||
                        answer.delivery == Answer::Delivery::Truncate)) {
    std::size_t limit =
        answer.delivery == Answer::Delivery::Truncate ? answer.sentBytes : answer.stream->Length();
    DeliverStream(answer.stream, answer.contentType, limit, res);
    return;
  }
  switch (answer.delivery) {
    case Answer::Delivery::Normal:
      if (answer.sharedBody) {
        // Streamed from the shared text, so that a large cached answer is
        // never copied per request.
        auto body = std::move(answer.sharedBody);
        res.set_content_provider(
            body->size(), answer.contentType,
            [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
              constexpr std::size_t kPiece = std::size_t{1} << 20;
              std::size_t n = std::min({length, kPiece, body->size() - offset});
              return sink.write(body->data() + offset, n);
            });
      } else if (!answer.body.empty() || !answer.contentType.empty()) {
        res.set_content(answer.body, answer.contentType);
      }
      return;
    case Answer::Delivery::Drop:
      DropConnection(req);
      return;
    case Answer::Delivery::Truncate: {
      // The length of the whole body is declared; the provider sends the
      // first part and then reports failure, which makes the library close
      // the connection.
      auto body = std::make_shared<std::string>(std::move(answer.body));
      std::size_t sent = answer.sentBytes;
      res.set_content_provider(
          body->size(), answer.contentType,
          [body, sent](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            if (offset == 0 && sent > 0) sink.write(body->data(), sent);
            return false;
          });
      return;
    }
    case Answer::Delivery::StallAfterHead:
      DeliverStalled(answer, service, res);
      return;
    case Answer::Delivery::Trickle:
      DeliverTrickled(answer, service, res);
      return;
  }
}

bool UsePEM(SSL_CTX& ctx, const std::string& certPEM, const std::string& keyPEM) {
  std::unique_ptr<BIO, decltype(&BIO_free)> certBio(
      BIO_new_mem_buf(certPEM.data(), static_cast<int>(certPEM.size())), BIO_free);
  std::unique_ptr<BIO, decltype(&BIO_free)> keyBio(
      BIO_new_mem_buf(keyPEM.data(), static_cast<int>(keyPEM.size())), BIO_free);
  if (!certBio || !keyBio) return false;
  std::unique_ptr<X509, decltype(&X509_free)> cert(
      PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr), X509_free);
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
  return cert && key && SSL_CTX_use_certificate(&ctx, cert.get()) == 1 &&
         SSL_CTX_use_PrivateKey(&ctx, key.get()) == 1 && SSL_CTX_check_private_key(&ctx) == 1;
}

// Reads a request body as it arrives, handing each piece to `receive`. The
// library gives a multipart body only to its own part parser, which cannot
// tell a well-formed form from a damaged one; the store reads the raw bytes
// with its own reader, so the content type is hidden from the library while
// it reads. `req` is the library's own request object, which it hands to
// handlers as const but does not own as const.
bool ReadRawBody(const httplib::Request& req, const httplib::ContentReader& reader,
                 const BodyReceiver& receive) {
  auto& headers = const_cast<httplib::Request&>(req).headers;
  std::optional<std::string> contentType;
  if (auto it = headers.find("Content-Type"); it != headers.end()) {
    contentType = it->second;
    headers.erase(it);
  }
  bool whole = reader(
      [&](const char* data, std::size_t size) { return receive(std::string_view(data, size)); });
  if (contentType) headers.emplace("Content-Type", *contentType);
  return whole;
}

// The store's only route: everything else is not there. The route reads the
// body itself (and a fault may answer without reading it, in which case it
// is read and dropped here, so that the connection stays usable).
void ServeStoreUpload(Service& service, const httplib::Request& req, httplib::Response& res,
                      const httplib::ContentReader& reader, bool tls) {
  Request head = FromLibrary(req);
  bool read = false;
  BodyReader body = [&](const BodyReceiver& receive) {
    read = true;
    return ReadRawBody(req, reader, receive);
  };
  Answer answer;
  try {
    answer = service.Handle(head, &body);
  } catch (const std::exception& e) {
    answer = Answer::Error(500, "internal", e.what());
  }
  if (!read) ReadRawBody(req, reader, [](std::string_view) { return true; });
  Deliver(std::move(answer), req, res, tls, service);
}

}  // namespace

struct Simulator::Impl {
  Options options;
  Service service;
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  std::atomic<bool> listenEnded{false};
  int port = 0;
  std::string caPEM;
  // The store's upload endpoint, on a port of its own like the other host
  // it stands for.
  std::unique_ptr<httplib::Server> store;
  std::thread storeThread;
  int storePort = 0;
  std::atomic<bool> storeEnded{false};
  // A certificate made at start, shared by both servers.
  std::string generatedCertPEM;
  std::string generatedKeyPEM;

  explicit Impl(Options o) : options(std::move(o)) {}

  // Answers go out without waiting for the peer's acknowledgement: a head
  // and a body written separately would otherwise meet the client's delayed
  // acknowledgement and stall each TLS exchange by tens of milliseconds.
  Result<std::unique_ptr<httplib::Server>> MakeServer() {
    auto made = MakeBareServer();
    if (made) (*made)->set_tcp_nodelay(true);
    return made;
  }

  Result<std::unique_ptr<httplib::Server>> MakeBareServer() {
    if (!options.tls) return std::make_unique<httplib::Server>();
    std::string certPEM;
    std::string keyPEM;
    if (options.certFile.empty() != options.keyFile.empty()) {
      return Fail("a TLS certificate file and its key file must be given together");
    }
    if (options.certFile.empty()) {
      if (generatedCertPEM.empty()) {
        auto tls = GenerateLocalTLS();
        if (!tls) return Fail(tls.error());
        caPEM = tls->caCertPEM;
        generatedCertPEM = std::move(tls->certPEM);
        generatedKeyPEM = std::move(tls->keyPEM);
      }
      certPEM = generatedCertPEM;
      keyPEM = generatedKeyPEM;
    }
    std::string certFile = options.certFile;
    std::string keyFile = options.keyFile;
    auto server = std::make_unique<httplib::SSLServer>([&](SSL_CTX& ctx) {
      SSL_CTX_set_min_proto_version(&ctx, TLS1_2_VERSION);
      if (!certFile.empty()) {
        return SSL_CTX_use_certificate_chain_file(&ctx, certFile.c_str()) == 1 &&
               SSL_CTX_use_PrivateKey_file(&ctx, keyFile.c_str(), SSL_FILETYPE_PEM) == 1 &&
               SSL_CTX_check_private_key(&ctx) == 1;
      }
      return UsePEM(ctx, certPEM, keyPEM);
    });
    if (!server->is_valid()) {
      ERR_clear_error();
      return Fail("cannot set up TLS with the certificate and key");
    }
    return std::unique_ptr<httplib::Server>(std::move(server));
  }

  // Binds the store on any free loopback port and serves it on its thread.
  Status StartStore() {
    auto made = MakeServer();
    if (!made) return Fail(made.error());
    httplib::Server& srv = **made;
    srv.set_socket_options([](socket_t sock) {
      int yes = 1;
      setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    srv.set_keep_alive_timeout(kKeepAliveSeconds);
    srv.set_payload_max_length(kMaxStoreUpload);
    const std::string uploadPath(kStoreUploadPath);
    // Anything but an upload is answered before its body is read: only the
    // upload route reads bodies, piece by piece.
    srv.set_pre_routing_handler([uploadPath](const httplib::Request& req, httplib::Response& res) {
      if (req.method == "POST" && req.path == uploadPath) {
        return httplib::Server::HandlerResponse::Unhandled;
      }
      res.status = 404;
      res.set_content(R"({"error":"not_found","message":"the store has no such route"})",
                      "application/json; charset=utf-8");
      return httplib::Server::HandlerResponse::Handled;
    });
    const bool tls = options.tls;
    srv.Post(uploadPath, [this, tls](const httplib::Request& req, httplib::Response& res,
                                     const httplib::ContentReader& reader) {
      ServeStoreUpload(service, req, res, reader, tls);
    });
    int bound = srv.bind_to_any_port("127.0.0.1");
    if (bound <= 0) return Fail("cannot listen on 127.0.0.1 for the store");
    storePort = bound;
    store = std::move(*made);
    storeEnded = false;
    storeThread = std::thread([this] {
      store->listen_after_bind();
      storeEnded = true;
    });
    while (!store->is_running() && !storeEnded) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (storeEnded) {
      storeThread.join();
      store.reset();
      return Fail("the store's server stopped at once");
    }
    return {};
  }
};

Simulator::Simulator(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {
  State& s = impl_->service.state();
  {
    std::lock_guard lock(s.mu);
    s.idp.clientId = std::string(version::ClientID());
    s.idp.apiAudience = std::string(version::APIAudience());
    s.idp.loginUser = std::string(demo::kAdminEmail);
    s.cliLoginPort = impl_->options.loginPort;
  }
  if (impl_->options.demo) {
    demo::Seed(s, impl_->options.demoAPIToken, impl_->options.demoAPISecret);
    demo::SeedUsers(s);
    if (impl_->options.gateways > 0) {
      demo::GenerateFleet(s, impl_->options.gateways);
    } else {
      demo::SeedFleet(s);
      demo::SeedDevices(s);
    }
    demo::SeedConfigurationVariables(s);
    demo::SeedSites(s);
    demo::SeedBundles(s);
    demo::SeedProvisionTokens(s);
  }
}

Simulator::~Simulator() { Stop(); }

Status Simulator::Start() {
  Impl& im = *impl_;
  if (im.server) return Fail("the simulator is already running");
  // A client that goes away mid-answer must not end the process.
  std::signal(SIGPIPE, SIG_IGN);

  if (im.options.unpublishedKey) im.service.SetUnpublishedKey(*im.options.unpublishedKey);
  if (im.options.signingKey) {
    im.service.SetSigningKey(*im.options.signingKey);
  } else {
    auto key = platform::jwt::KeyPair::Generate();
    if (!key) return Fail(key.error());
    im.service.SetSigningKey(std::move(*key));
  }

  auto server = im.MakeServer();
  if (!server) return Fail(server.error());
  httplib::Server& srv = **server;
  // The library's default also sets SO_REUSEPORT, which would let a second
  // simulator share a fixed port and take half of its connections; a port in
  // use must be an error instead. SO_REUSEADDR still allows a quick restart.
  srv.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });
  srv.set_keep_alive_timeout(kKeepAliveSeconds);
  srv.set_payload_max_length(kMaxRequestBody);
  auto handler = [&im](const httplib::Request& req, httplib::Response& res) {
    Answer answer;
    try {
      answer = im.service.Handle(FromLibrary(req));
    } catch (const std::exception& e) {
      answer = Answer::Error(500, "internal", e.what());
    }
    Deliver(std::move(answer), req, res, im.options.tls, im.service);
  };
  // Every path goes to our own router; [\s\S] also matches a decoded line
  // break.
  const std::string any = R"([\s\S]*)";
  srv.Get(any, handler);
  srv.Post(any, handler);
  srv.Put(any, handler);
  srv.Patch(any, handler);
  srv.Delete(any, handler);
  srv.Options(any, handler);

  int port = im.options.port == 0
                 ? srv.bind_to_any_port("127.0.0.1")
                 : (srv.bind_to_port("127.0.0.1", im.options.port) ? im.options.port : -1);
  if (port <= 0) return Failf("cannot listen on 127.0.0.1:%d", im.options.port);
  im.port = port;
  im.service.SetBaseURL(
      platform::Sprintf("%s://127.0.0.1:%d", im.options.tls ? "https" : "http", port));
  im.service.Resume();

  im.server = std::move(*server);
  im.listenEnded = false;
  im.thread = std::thread([&im] {
    im.server->listen_after_bind();
    im.listenEnded = true;
  });
  // Stop must not run before the server loop has started, or it would miss it.
  while (!im.server->is_running() && !im.listenEnded) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (im.listenEnded) {
    im.thread.join();
    im.server.reset();
    return Failf("the server on 127.0.0.1:%d stopped at once", port);
  }
  if (Status store = im.StartStore(); !store) {
    Stop();
    return store;
  }
  return {};
}

void Simulator::Stop() {
  Impl& im = *impl_;
  if (!im.server) return;
  im.service.Interrupt();
  if (im.store) {
    im.store->stop();
    if (im.storeThread.joinable()) im.storeThread.join();
    im.store.reset();
  }
  im.server->stop();
  if (im.thread.joinable()) im.thread.join();
  im.server.reset();
}

int Simulator::port() const { return impl_->port; }
std::string Simulator::BaseURL() const { return impl_->service.BaseURL(); }
std::string Simulator::Endpoint() const { return impl_->service.Endpoint(); }
std::string Simulator::AuthURL() const { return impl_->service.AuthURL(); }
std::string Simulator::Issuer() const { return impl_->service.Issuer(); }
std::string Simulator::CACertPEM() const { return impl_->caPEM; }
std::string Simulator::StoreUploadURL() const {
  return platform::Sprintf("%s://127.0.0.1:%d%s", impl_->options.tls ? "https" : "http",
                           impl_->storePort, kStoreUploadPath);
}

State& Simulator::state() { return impl_->service.state(); }
const State& Simulator::state() const { return impl_->service.state(); }

void Simulator::AddOrganization(Organization organization) {
  WithState([&](State& s) { s.organizations[organization.id] = std::move(organization); });
}

void Simulator::AddUser(User user) {
  WithState([&](State& s) { s.users[user.email] = std::move(user); });
}

void Simulator::AddAPIKey(std::string token, std::string secret, Identity who) {
  WithState([&](State& s) { s.apiKeys[token] = APIKey{token, std::move(secret), std::move(who)}; });
}

std::string Simulator::IssueAccessToken(const std::string& user, std::chrono::seconds ttl) {
  return impl_->service.IssueAccessToken(user, ttl).value_or("");
}

std::string Simulator::IssueRefreshToken(const std::string& user) {
  return impl_->service.IssueRefreshToken(user);
}

void Simulator::RevokeRefreshToken(const std::string& token) {
  WithState([&](State& s) {
    auto it = s.refreshTokens.find(token);
    if (it != s.refreshTokens.end()) it->second.revoked = true;
  });
}

void Simulator::SetClientID(std::string clientId) {
  WithState([&](State& s) { s.idp.clientId = std::move(clientId); });
}

void Simulator::SetRefreshTokenRotation(bool rotate) {
  WithState([&](State& s) { s.idp.rotateRefreshTokens = rotate; });
}

void Simulator::SetIdTokenMode(IdTokenMode mode) {
  WithState([&](State& s) { s.idp.idTokenMode = mode; });
}

void Simulator::SetAccessTokenTTL(std::chrono::seconds ttl) {
  WithState([&](State& s) { s.idp.accessTokenTTL = ttl; });
}

void Simulator::SetLoginUser(std::string email) {
  WithState([&](State& s) { s.idp.loginUser = std::move(email); });
}

void Simulator::SetLoginPort(int port) {
  WithState([&](State& s) { s.cliLoginPort = port; });
}

const platform::jwt::KeyPair& Simulator::SigningKey() const { return impl_->service.SigningKey(); }

void Simulator::SetFault(std::string route, Fault fault) {
  WithState([&](State& s) { s.faults[std::move(route)] = std::move(fault); });
}

void Simulator::ClearFaults() {
  WithState([](State& s) { s.faults.clear(); });
}

std::vector<RecordedRequest> Simulator::Requests() const {
  const State& s = state();
  std::lock_guard lock(s.mu);
  return {s.requests.begin(), s.requests.end()};
}

void Simulator::ClearRequests() {
  WithState([](State& s) { s.requests.clear(); });
}

}  // namespace norvik::sim
