#include "platform/http.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/scoped_env.h"

namespace norvik::platform::http {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// ---- servers ---------------------------------------------------------------------

// A cpp-httplib server on a free loopback port, serving from its own thread.
class HttpServer {
 public:
  explicit HttpServer(std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>())
      : server_(std::move(server)) {}
  ~HttpServer() {
    if (!thread_.joinable()) return;
    // stop() does nothing until the serving loop has begun.
    while (!finished_ && !server_->is_running()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    server_->stop();
    thread_.join();
  }
  httplib::Server& operator*() { return *server_; }
  httplib::Server* operator->() { return server_.get(); }

  // Binds (the socket listens from here on, so no request can be lost) and
  // serves.
  void Start(const std::string& scheme = "http") {
    port_ = server_->bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    scheme_ = scheme;
    thread_ = std::thread([this] {
      server_->listen_after_bind();
      finished_ = true;
    });
  }
  std::string Url(const std::string& path) const {
    return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  std::atomic<bool> finished_{false};
  std::string scheme_;
  int port_ = 0;
};

// What handlers saw, read by the test after the request returned.
struct Seen {
  std::mutex mu;
  std::vector<httplib::Request> requests;

  void Add(const httplib::Request& r) {
    std::lock_guard lock(mu);
    requests.push_back(r);
  }
  httplib::Request Last() {
    std::lock_guard lock(mu);
    return requests.empty() ? httplib::Request() : requests.back();
  }
  std::size_t Count() {
    std::lock_guard lock(mu);
    return requests.size();
  }
};

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Fd& operator=(Fd&&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// A loopback socket bound to a free port; returns the port.
int BindLoopback(const Fd& fd) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return -1;
  socklen_t len = sizeof addr;
  ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&addr), &len);
  return ntohs(addr.sin_port);
}

// Answers every connection with the same raw bytes and closes it: for answers
// a well-behaved server library does not produce (dropped connections, short
// bodies, odd status lines). Records each request head exactly as received.
class RawServer {
 public:
  explicit RawServer(std::string answer)
      : answer_(std::move(answer)), listener_(::socket(AF_INET, SOCK_STREAM, 0)) {
    port_ = BindLoopback(listener_);
    ::listen(listener_.get(), 8);
    thread_ = std::thread([this] { Serve(); });
  }
  ~RawServer() {
    ::shutdown(listener_.get(), SHUT_RDWR);
    thread_.join();
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  std::vector<std::string> Heads() {
    std::lock_guard lock(mu_);
    return heads_;
  }

 private:
  void Serve() {
    for (;;) {
      Fd conn(::accept(listener_.get(), nullptr, nullptr));
      if (conn.get() < 0) return;
      std::string head;
      char buf[4096];
      while (head.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::recv(conn.get(), buf, sizeof buf, 0);
        if (n <= 0) break;
        head.append(buf, static_cast<std::size_t>(n));
      }
      {
        std::lock_guard lock(mu_);
        heads_.push_back(head);
      }
      std::size_t off = 0;
      while (off < answer_.size()) {
        ssize_t n = ::send(conn.get(), answer_.data() + off, answer_.size() - off, MSG_NOSIGNAL);
        if (n <= 0) break;
        off += static_cast<std::size_t>(n);
      }
      ::shutdown(conn.get(), SHUT_WR);
    }
  }

  std::string answer_;
  Fd listener_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mu_;
  std::vector<std::string> heads_;
};

// ---- a test certificate authority -----------------------------------------------

struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using Cert = std::unique_ptr<X509, X509Free>;

void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  ASSERT_NE(ext, nullptr);
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A certificate for `key` named `cn`, signed by `issuer` (itself when null).
Cert MakeCert(EVP_PKEY* key, const char* cn, X509* issuer, EVP_PKEY* issuerKey, bool ca,
              const char* altNames) {
  Cert cert(X509_new());
  X509_set_version(cert.get(), 2);
  static long serial = 1;
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), ++serial);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME_add_entry_by_txt(X509_get_subject_name(cert.get()), "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
  X509* signer = issuer ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  if (ca) {
    AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(cert.get(), signer, NID_subject_alt_name, altNames);
  }
  X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256());
  return cert;
}

void WritePem(const std::filesystem::path& path, X509* cert, EVP_PKEY* key) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  if (cert) PEM_write_X509(f, cert);
  if (key) PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(f);
}

// A certificate authority made for the test, its hashed folder (as OpenSSL
// looks certificates up) and a server certificate it signed for 127.0.0.1.
class TestPki {
 public:
  explicit TestPki(const char* serverAltNames = "IP:127.0.0.1,DNS:localhost") {
    dir_ = std::filesystem::temp_directory_path() /
           ("norvik-http-test-" + std::to_string(::getpid()) + "-" + std::to_string(++count_));
    std::filesystem::create_directories(dir_ / "trusted");
    Pkey caKey(EVP_EC_gen("P-256"));
    Cert ca = MakeCert(caKey.get(), "norvik test CA", nullptr, nullptr, true, nullptr);
    Pkey serverKey(EVP_EC_gen("P-256"));
    Cert server =
        MakeCert(serverKey.get(), "127.0.0.1", ca.get(), caKey.get(), false, serverAltNames);
    char hashed[32];
    std::snprintf(hashed, sizeof hashed, "%08lx.0", X509_subject_name_hash(ca.get()));
    WritePem(dir_ / "trusted" / hashed, ca.get(), nullptr);
    WritePem(dir_ / "ca.pem", ca.get(), nullptr);
    WritePem(dir_ / "server.pem", server.get(), nullptr);
    WritePem(dir_ / "server.key", nullptr, serverKey.get());
  }
  ~TestPki() { std::filesystem::remove_all(dir_); }

  std::string TrustedDir() const { return (dir_ / "trusted").string(); }
  std::string CaFile() const { return (dir_ / "ca.pem").string(); }
  std::unique_ptr<httplib::Server> NewServer() const {
    return std::make_unique<httplib::SSLServer>((dir_ / "server.pem").c_str(),
                                                (dir_ / "server.key").c_str());
  }

 private:
  static inline int count_ = 0;
  std::filesystem::path dir_;
};

// Bytes of a test body: position-dependent, so that a lost, repeated or
// reordered piece changes them.
char BodyByte(std::int64_t i) { return static_cast<char>('a' + (i * 7 + i / 251) % 26); }

std::string ExpectedBody(std::int64_t n) {
  std::string s(static_cast<std::size_t>(n), '\0');
  for (std::int64_t i = 0; i < n; ++i) s[static_cast<std::size_t>(i)] = BodyByte(i);
  return s;
}

// A streamed body of `n` bytes handed out in pieces of at most `piece`.
BodySource CountingSource(std::int64_t n, std::size_t piece = 1000) {
  auto pos = std::make_shared<std::int64_t>(0);
  return [n, piece, pos](char* buf, std::size_t size) -> Result<std::size_t> {
    std::size_t k = std::min<std::size_t>({size, piece, static_cast<std::size_t>(n - *pos)});
    for (std::size_t i = 0; i < k; ++i) buf[i] = BodyByte(*pos + static_cast<std::int64_t>(i));
    *pos += static_cast<std::int64_t>(k);
    return k;
  };
}

Request Get(std::string url) {
  Request r;
  r.url = std::move(url);
  return r;
}

// ---- tests -------------------------------------------------------------------------

TEST(HttpTest, CanonicalHeaderNames) {
  struct Case {
    const char* in;
    const char* want;
  };
  const Case cases[] = {
      {"x-norvik-api-token", "X-Norvik-Api-Token"},
      {"X-NORVIK-API-SECRET", "X-Norvik-Api-Secret"},
      {"content-type", "Content-Type"},
      {"etag", "Etag"},
      {"www-authenticate", "Www-Authenticate"},
      {"a--b", "A--B"},
      {"x_y-z", "X_y-Z"},
      {"with space", "with space"},  // not a header name: left alone
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CanonicalHeaderName(c.in), c.want) << c.in;
}

TEST(HttpTest, RequestHeadersAreSetCanonicallyAndReplaced) {
  Request r;
  r.SetHeader("x-norvik-client", "one");
  r.SetHeader("X-NORVIK-CLIENT", "two");
  r.AddHeader("accept", "a");
  ASSERT_EQ(r.headers.size(), 2u);
  EXPECT_EQ(r.headers[0].name, "X-Norvik-Client");
  EXPECT_EQ(r.headers[0].value, "two");
  EXPECT_EQ(r.Header("x-norvik-CLIENT"), "two");
  EXPECT_EQ(r.Header("Missing"), "");
}

TEST(HttpTest, DefaultAndRequestHeadersTravelWithCanonicalNames) {
  RawServer server(
      "HTTP/1.1 200 OK\r\ncontent-type: text/plain\r\nx-trace:  a \r\n b\r\n"
      "Content-Length: 2\r\n\r\nok");
  Client client;
  client.SetDefaultHeader("x-norvik-client", "cli/1.0");
  client.SetDefaultHeader("x-overridden", "from-default");
  Request req = Get(server.Url("/h"));
  req.SetHeader("x-norvik-api-token", "token-value");
  req.SetHeader("X-OVERRIDDEN", "from-request");
  req.SetHeader("x-norvik-refresh-username", "");  // sent even when empty
  Result<Response> res = client.Do(req);
  ASSERT_TRUE(res) << res.error().Message();
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->statusText, "200 OK");
  EXPECT_EQ(res->body, "ok");
  EXPECT_EQ(res->url, server.Url("/h"));
  EXPECT_EQ(res->Header("CONTENT-TYPE"), "text/plain");
  EXPECT_EQ(res->Header("X-Trace"), "a b");  // a folded line joins its header
  ASSERT_FALSE(res->headers.empty());
  EXPECT_EQ(res->headers[0].name, "Content-Type");

  std::vector<std::string> heads = server.Heads();
  ASSERT_EQ(heads.size(), 1u);
  const std::string& head = heads[0];
  for (const char* line :
       {"\r\nX-Norvik-Client: cli/1.0\r\n", "\r\nX-Norvik-Api-Token: token-value\r\n",
        "\r\nX-Overridden: from-request\r\n", "\r\nX-Norvik-Refresh-Username:"}) {
    EXPECT_THAT(head, HasSubstr(line));
  }
  EXPECT_THAT(head, Not(HasSubstr("from-default")));
  EXPECT_THAT(head, Not(HasSubstr("Expect:")));
}

TEST(HttpTest, BodiesAndMethods) {
  // Declared first: handlers may still run until the server is gone.
  Seen seen;
  HttpServer server;
  auto record = [&](const httplib::Request& req, httplib::Response& res) {
    seen.Add(req);
    res.status = 201;
  };
  server->Post("/b", record);
  server->Put("/b", record);
  server->Delete("/b", record);
  server->Patch("/b", record);
  server.Start();
  Client client;

  struct Case {
    const char* method;
    std::optional<std::string> body;
    const char* contentType;  // nullptr: none set
  };
  const Case cases[] = {
      {"POST", R"({"name":"a \u003c b"})", "application/json; charset=utf-8"},
      {"PUT", R"({"x":1})", "application/json; charset=utf-8"},
      {"PATCH", "k=v", "application/x-www-form-urlencoded"},
      {"DELETE", std::nullopt, nullptr},
      {"POST", std::nullopt, nullptr},
      {"PUT", std::string(), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    Request req = Get(server.Url("/b"));
    req.method = c.method;
    req.body = c.body;
    if (c.contentType) req.SetHeader("content-type", c.contentType);
    Result<Response> res = client.Do(req);
    ASSERT_TRUE(res) << res.error().Message();
    EXPECT_EQ(res->statusText, "201 Created");
    httplib::Request got = seen.Last();
    EXPECT_EQ(got.method, c.method);
    EXPECT_EQ(got.body, c.body.value_or(""));
    // No content type of libcurl's own making.
    EXPECT_EQ(got.get_header_value("Content-Type"), c.contentType ? c.contentType : "");
    if (c.body || std::string(c.method) != "DELETE") {
      EXPECT_EQ(got.get_header_value("Content-Length"), std::to_string(got.body.size()));
    }
  }
}

TEST(HttpTest, HeadReadsNoBody) {
  RawServer server("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n");
  Client client;
  Request req = Get(server.Url("/h"));
  req.method = "HEAD";
  Result<Response> res = client.Do(req);
  ASSERT_TRUE(res) << res.error().Message();
  EXPECT_EQ(res->Header("Content-Length"), "1000");
  EXPECT_TRUE(res->body.empty());
  ASSERT_EQ(server.Heads().size(), 1u);
  EXPECT_THAT(server.Heads()[0], StartsWith("HEAD /h HTTP/1.1\r\n"));
}

TEST(HttpTest, CookiesAreKeptAndTheConnectionReused) {
  // Declared first: handlers may still run until the server is gone.
  Seen seen;
  HttpServer server;
  server->Get("/set", [&](const httplib::Request& req, httplib::Response& res) {
    seen.Add(req);
    res.set_header("Set-Cookie", "session=abc123; Path=/");
  });
  server->Get("/check", [&](const httplib::Request& req, httplib::Response&) { seen.Add(req); });
  server.Start();

  Client shared;
  // The cookie comes with a later answer than the first: the jar must stay
  // on from one request to the next.
  ASSERT_TRUE(shared.Do(Get(server.Url("/check"))));
  EXPECT_FALSE(seen.Last().has_header("Cookie"));
  int firstPort = seen.Last().remote_port;
  ASSERT_TRUE(shared.Do(Get(server.Url("/set"))));
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(shared.Do(Get(server.Url("/check"))));
    EXPECT_EQ(seen.Last().get_header_value("Cookie"), "session=abc123");
    EXPECT_EQ(seen.Last().remote_port, firstPort) << "a new connection for request " << i;
  }

  std::unique_ptr<Client> plain = NewPlainClient();
  ASSERT_TRUE(plain->Do(Get(server.Url("/set"))));
  ASSERT_TRUE(plain->Do(Get(server.Url("/check"))));
  EXPECT_FALSE(seen.Last().has_header("Cookie"));
}

TEST(HttpTest, RedirectIsRefused) {
  // Declared first: handlers may still run until the server is gone.
  Seen seen;
  HttpServer server;
  for (const char* path : {"/start", "/target"}) {
    server->Get(path, [&](const httplib::Request& req, httplib::Response& res) {
      seen.Add(req);
      if (req.path == "/start") res.set_redirect("/target", 302);
    });
  }
  server->Post("/start", [&](const httplib::Request& req, httplib::Response& res) {
    seen.Add(req);
    res.set_redirect("/target", 307);
  });
  server.Start();

  Client client;
  Result<Response> res = client.Do(Get(server.Url("/start")));
  ASSERT_FALSE(res);
  EXPECT_EQ(res.error().Message(),
            "Get \"" + server.Url("/start") + "\": auto redirect is disabled");

  Request post = Get(server.Url("/start"));
  post.method = "POST";
  post.body = "x";
  res = client.Do(post);
  ASSERT_FALSE(res);
  EXPECT_EQ(res.error().Message(),
            "Post \"" + server.Url("/start") + "\": auto redirect is disabled");

  // Streaming too: no byte of the redirect's body reaches the sink.
  int chunks = 0;
  res = client.DoStreaming(Get(server.Url("/start")), [&](std::string_view) -> Status {
    ++chunks;
    return {};
  });
  ASSERT_FALSE(res);
  EXPECT_THAT(res.error().Message(), HasSubstr("auto redirect is disabled"));
  EXPECT_EQ(chunks, 0);
  EXPECT_EQ(seen.Count(), 3u) << "the redirect target was requested";
}

TEST(HttpTest, PlainClientFollowsRedirects) {
  // Declared first: handlers may still run until the server is gone.
  Seen seen;
  HttpServer server;
  server->Post("/token", [&](const httplib::Request& req, httplib::Response& res) {
    seen.Add(req);
    res.set_redirect("/moved", 302);
  });
  server->Post("/keep", [&](const httplib::Request& req, httplib::Response& res) {
    seen.Add(req);
    res.set_redirect("/moved", 307);
  });
  server->Get("/moved", [&](const httplib::Request& req, httplib::Response& res) {
    seen.Add(req);
    res.set_content("here", "text/plain");
  });
  server->Post("/moved", [&](const httplib::Request& req, httplib::Response& res) {
    seen.Add(req);
    res.set_content("posted " + req.body, "text/plain");
  });
  server->Get("/loop", [&](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("/loop", 302);
  });
  server.Start();
  std::unique_ptr<Client> plain = NewPlainClient();

  // 302 after a POST: the body is dropped and GET follows.
  Request post = Get(server.Url("/token"));
  post.method = "POST";
  post.body = "grant_type=x";
  post.SetHeader("Content-Type", "application/x-www-form-urlencoded");
  Result<Response> res = plain->Do(post);
  ASSERT_TRUE(res) << res.error().Message();
  EXPECT_EQ(res->body, "here");
  EXPECT_EQ(res->url, server.Url("/moved"));
  EXPECT_EQ(seen.Last().method, "GET");
  EXPECT_FALSE(seen.Last().has_header("Content-Type"));

  // 307: the same method and body again.
  post.url = server.Url("/keep");
  res = plain->Do(post);
  ASSERT_TRUE(res) << res.error().Message();
  EXPECT_EQ(res->body, "posted grant_type=x");

  // A streamed body cannot be sent twice: the 307 itself is the answer.
  Request streamed = Get(server.Url("/keep"));
  streamed.method = "POST";
  streamed.bodySource = CountingSource(10);
  streamed.bodyLength = 10;
  res = plain->Do(streamed);
  ASSERT_TRUE(res) << res.error().Message();
  EXPECT_EQ(res->status, 307);

  res = plain->Do(Get(server.Url("/loop")));
  ASSERT_FALSE(res);
  EXPECT_EQ(res.error().Message(),
            "Get \"" + server.Url("/loop") + "\": stopped after 10 redirects");
}

TEST(HttpTest, StatusTexts) {
  HttpServer server;
  server->Get(R"(/status/(\d+)/(\w+))", [](const httplib::Request& req, httplib::Response& res) {
    res.status = std::stoi(req.matches[1]);
    if (req.matches[2] == "body") res.set_content(R"({"message":"nope"})", "application/json");
  });
  server.Start();
  Client client;

  struct Case {
    int status;
    bool body;
    const char* statusText;
  };
  const Case cases[] = {
      {404, false, "404 Not Found"},
      {404, true, "404 Not Found"},
      {500, false, "500 Internal Server Error"},
      {500, true, "500 Internal Server Error"},
      {422, true, "422 Unprocessable Entity"},
      {429, false, "429 Too Many Requests"},
      {503, false, "503 Service Unavailable"},
      {202, false, "202 Accepted"},
  };
  for (const Case& c : cases) {
    std::string url =
        server.Url("/status/" + std::to_string(c.status) + (c.body ? "/body" : "/empty"));
    Result<Response> res = client.Do(Get(url));
    ASSERT_TRUE(res) << url << ": " << res.error().Message();
    EXPECT_EQ(res->status, c.status);
    EXPECT_EQ(res->statusText, c.statusText);
    EXPECT_EQ(res->body, c.body ? R"({"message":"nope"})" : "") << url;
  }
}

TEST(HttpTest, StatusTextOfTheServersOwnPhrase) {
  struct Case {
    const char* statusLine;
    const char* want;
  };
  const Case cases[] = {
      {"HTTP/1.1 599 Network Read Timeout", "599 Network Read Timeout"},
      {"HTTP/1.1 404 Nope", "404 Nope"},
      {"HTTP/1.1 429 Slow Down - quota 100/min", "429 Slow Down - quota 100/min"},
      // Without a phrase of its own, a status gets the standard text.
      {"HTTP/1.1 204", "204 No Content"},
      {"HTTP/1.1 503 ", "503 Service Unavailable"},
      {"HTTP/1.1 599", "599"},
  };
  for (const Case& c : cases) {
    RawServer server(std::string(c.statusLine) + "\r\nContent-Length: 0\r\n\r\n");
    Client client;
    Result<Response> res = client.Do(Get(server.Url("/")));
    ASSERT_TRUE(res) << res.error().Message();
    EXPECT_EQ(res->statusText, c.want);
  }
}

TEST(HttpTest, ConnectionRefused) {
  Fd fd(::socket(AF_INET, SOCK_STREAM, 0));
  int port = BindLoopback(fd);  // bound but not listening: connections are refused
  ASSERT_GT(port, 0);
  std::string url = "http://127.0.0.1:" + std::to_string(port) + "/gateways";
  Client client;
  Request req = Get(url);
  req.SetHeader("X-Norvik-Api-Secret", "very-secret-value");
  Result<Response> res = client.Do(req);
  ASSERT_FALSE(res);
  EXPECT_THAT(res.error().Message(), StartsWith("Get \"" + url + "\": "));
  EXPECT_THAT(res.error().Message(), HasSubstr("connection refused"));
  EXPECT_THAT(res.error().Message(), Not(HasSubstr("very-secret-value")));
}

TEST(HttpTest, BrokenAnswersAreErrors) {
  struct Case {
    const char* name;
    std::string answer;
  };
  const Case cases[] = {
      {"closed before answering", ""},
      {"closed inside the head", "HTTP/1.1 200 OK\r\nContent-Len"},
      {"body short of its length", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789"},
      {"chunked body cut", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawServer server(c.answer);
    Client client;
    Request req = Get(server.Url("/logs"));
    req.SetHeader("X-Norvik-Auth-Token", "access-token-text");
    Result<Response> res = client.Do(req);
    ASSERT_FALSE(res);
    EXPECT_THAT(res.error().Message(), StartsWith("Get \"" + server.Url("/logs") + "\": "));
    EXPECT_THAT(res.error().Message(), Not(HasSubstr("access-token-text")));

    std::string got;
    res = client.DoStreaming(req, [&](std::string_view chunk) -> Status {
      got.append(chunk);
      return {};
    });
    ASSERT_FALSE(res);
  }
}

// An answer whose first header line is a folded continuation has no header
// to continue. After an earlier answer on the same client it must not reach
// back into that answer's headers (libcurl 7.88 keeps a pointer to them across
// transfers of one handle and reads it after it was freed).
TEST(HttpTest, LeadingFoldedLineAfterAnEarlierAnswer) {
  RawServer server(
      "HTTP/1.1 200 OK\r\n folded: yes\r\nX-Name: value\r\nContent-Length: 2\r\n\r\nok");
  Client client;
  RawServer good("HTTP/1.1 200 OK\r\nX-Earlier: header\r\nContent-Length: 0\r\n\r\n");
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(client.Do(Get(good.Url("/"))));
    Result<Response> res = client.Do(Get(server.Url("/")));
    // A malformed answer, the same way each time.
    ASSERT_FALSE(res);
    EXPECT_THAT(res.error().Message(), StartsWith("Get \"" + server.Url("/") + "\": "));
  }
}

TEST(HttpTest, PathTravelsAsBuilt) {
  RawServer server("HTTP/1.1 204 No Content\r\n\r\n");
  Client client;
  const std::string path = "/v1/sites/a%2Fb/./gateways/../x%20y?name=a%252Fb&q=%3F";
  ASSERT_TRUE(client.Do(Get(server.Url(path))));
  std::vector<std::string> heads = server.Heads();
  ASSERT_EQ(heads.size(), 1u);
  EXPECT_THAT(heads[0], StartsWith("GET " + path + " HTTP/1.1\r\n"));
}

TEST(HttpTest, CredentialsStayOutOfErrorTexts) {
  Client client;
  Request req = Get("http://user:hunter2@127.0.0.1:1/x");
  req.SetHeader("X-Norvik-Api-Token", "line\r\nInjected: yes");
  Result<Response> res = client.Do(req);
  ASSERT_FALSE(res);
  EXPECT_EQ(res.error().Message(),
            "Get \"http://user:xxxxx@127.0.0.1:1/x\": invalid header field value for "
            "\"X-Norvik-Api-Token\"");

  Request badName = Get("http://127.0.0.1:1/x");
  badName.SetHeader("X Norvik", "v");
  res = client.Do(badName);
  ASSERT_FALSE(res);
  EXPECT_EQ(res.error().Message(),
            "Get \"http://127.0.0.1:1/x\": invalid header field name \"X Norvik\"");

  res = client.Do(Get("ftp://127.0.0.1/file"));
  ASSERT_FALSE(res);
  EXPECT_EQ(res.error().Message(),
            "Get \"ftp://127.0.0.1/file\": unsupported protocol scheme \"ftp\"");
}

TEST(HttpTest, StreamedUploadWithLengthAndChunked) {
  // Declared first: handlers may still run until the server is gone.
  Seen seen;
  HttpServer server;
  server->Post("/upload", [&](const httplib::Request& req, httplib::Response& res) {
    seen.Add(req);
    res.set_content(std::to_string(req.body.size()), "text/plain");
  });
  server.Start();
  Client client;
  const std::int64_t size = 3 * 1024 * 1024 + 17;

  for (bool known : {true, false}) {
    SCOPED_TRACE(known ? "known length" : "chunked");
    Request req = Get(server.Url("/upload"));
    req.method = "POST";
    req.SetHeader("Content-Type", "application/octet-stream");
    req.bodySource = CountingSource(size, 7000);
    req.bodyLength = known ? size : -1;
    Result<Response> res = client.Do(req);
    ASSERT_TRUE(res) << res.error().Message();
    httplib::Request got = seen.Last();
    EXPECT_EQ(got.get_header_value("Content-Length"), known ? std::to_string(size) : "");
    EXPECT_EQ(got.get_header_value("Transfer-Encoding"), known ? "" : "chunked");
    EXPECT_EQ(got.body.size(), static_cast<std::size_t>(size));
    EXPECT_TRUE(got.body == ExpectedBody(size)) << "the bytes differ";
  }
}

TEST(HttpTest, StreamedUploadMustMatchItsLength) {
  // Declared first: handlers may still run until the server is gone.
  Seen seen;
  HttpServer server;
  server->Post("/upload", [&](const httplib::Request& req, httplib::Response&) { seen.Add(req); });
  server.Start();
  Client client;

  struct Case {
    std::int64_t given;
    std::int64_t declared;
    const char* reason;
  };
  const Case cases[] = {
      {50, 100, "body ended 50 bytes short of its length 100"},
      {150, 100, "body is longer than its length 100"},
  };
  for (const Case& c : cases) {
    Request req = Get(server.Url("/upload"));
    req.method = "POST";
    req.bodySource = CountingSource(c.given);
    req.bodyLength = c.declared;
    Result<Response> res = client.Do(req);
    ASSERT_FALSE(res);
    EXPECT_EQ(res.error().Message(), "Post \"" + server.Url("/upload") + "\": " + c.reason);
  }

  // The source's own error comes back as it is.
  Request req = Get(server.Url("/upload"));
  req.method = "PUT";
  req.bodySource = [](char*, std::size_t) -> Result<std::size_t> {
    return Fail(Error("reading app.snap: permission denied"));
  };
  Result<Response> res = client.Do(req);
  ASSERT_FALSE(res);
  EXPECT_EQ(res.error().Message(), "reading app.snap: permission denied");
  EXPECT_EQ(seen.Count(), 0u);
}

TEST(HttpTest, StreamedDownload) {
  const std::int64_t size = 8 * 1024 * 1024 + 3;
  HttpServer server;
  server->Get("/logs", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/gzip", [&](std::size_t, httplib::DataSink& sink) {
      std::string piece;
      for (std::int64_t off = 0; off < size; off += 100000) {
        std::int64_t n = std::min<std::int64_t>(100000, size - off);
        piece.resize(static_cast<std::size_t>(n));
        for (std::int64_t i = 0; i < n; ++i) piece[static_cast<std::size_t>(i)] = BodyByte(off + i);
        if (!sink.write(piece.data(), piece.size())) return false;
      }
      sink.done();
      return true;
    });
  });
  server.Start();
  Client client;

  std::string got;
  std::size_t chunks = 0, largest = 0;
  int statusSeenFirst = 0;
  auto onHead = [&](const Response& head) -> Status {
    statusSeenFirst = got.empty() ? head.status : -1;
    return {};
  };
  Result<Response> res = client.DoStreaming(
      Get(server.Url("/logs")),
      [&](std::string_view chunk) -> Status {
        ++chunks;
        largest = std::max(largest, chunk.size());
        got.append(chunk);
        return {};
      },
      onHead);
  ASSERT_TRUE(res) << res.error().Message();
  EXPECT_EQ(statusSeenFirst, 200);
  EXPECT_EQ(res->Header("Content-Type"), "application/gzip");
  EXPECT_TRUE(res->body.empty());
  EXPECT_EQ(got.size(), static_cast<std::size_t>(size));
  EXPECT_TRUE(got == ExpectedBody(size)) << "the bytes differ";
  // Handed over as it arrives, in pieces much smaller than the body.
  EXPECT_GT(chunks, 10u);
  EXPECT_LT(largest, static_cast<std::size_t>(size) / 10);
}

TEST(HttpTest, SinkOrHeadErrorAbortsTheTransfer) {
  HttpServer server;
  server->Get("/big", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/octet-stream",
                                     [](std::size_t, httplib::DataSink& sink) {
                                       std::string piece(64 * 1024, 'x');
                                       // Far more than any socket buffer holds.
                                       for (int i = 0; i < 2000; ++i) {
                                         if (!sink.write(piece.data(), piece.size())) return false;
                                       }
                                       sink.done();
                                       return true;
                                     });
  });
  server.Start();
  Client client;

  int calls = 0;
  Result<Response> res =
      client.DoStreaming(Get(server.Url("/big")), [&](std::string_view) -> Status {
        ++calls;
        return Fail(Error("writing norvik-logs.gz: no space left on device"));
      });
  ASSERT_FALSE(res);
  EXPECT_EQ(res.error().Message(), "writing norvik-logs.gz: no space left on device");
  EXPECT_EQ(calls, 1);

  calls = 0;
  res = client.DoStreaming(
      Get(server.Url("/big")),
      [&](std::string_view) -> Status {
        ++calls;
        return {};
      },
      [](const Response& head) -> Status { return Fail(Error("status " + head.statusText)); });
  ASSERT_FALSE(res);
  EXPECT_EQ(res.error().Message(), "status 200 OK");
  EXPECT_EQ(calls, 0);

  // The client is still usable afterwards.
  server->Get("/small", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("fine", "text/plain");
  });
  res = client.Do(Get(server.Url("/small")));
  ASSERT_TRUE(res) << res.error().Message();
  EXPECT_EQ(res->body, "fine");
}

TEST(HttpTest, BodyInMemoryKeepsParserPadding) {
  HttpServer server;
  server->Get(R"(/len/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(ExpectedBody(std::stoll(req.matches[1])), "application/json");
  });
  server->Get(R"(/chunked/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    std::int64_t n = std::stoll(req.matches[1]);
    res.set_chunked_content_provider("application/json", [n](std::size_t, httplib::DataSink& sink) {
      std::string body = ExpectedBody(n);
      sink.write(body.data(), body.size());
      sink.done();
      return true;
    });
  });
  server.Start();
  Client client;
  for (const char* kind : {"/len/", "/chunked/"}) {
    for (std::int64_t n : {0, 1, 15, 16, 4096, 1000003}) {
      Result<Response> res = client.Do(Get(server.Url(kind + std::to_string(n))));
      ASSERT_TRUE(res) << res.error().Message();
      EXPECT_EQ(res->body.size(), static_cast<std::size_t>(n));
      EXPECT_GE(res->body.capacity(), res->body.size() + kBodyPadding) << kind << n;
      // Moving the response keeps the capacity.
      Response moved = std::move(*res);
      EXPECT_GE(moved.body.capacity(), moved.body.size() + kBodyPadding) << kind << n;
    }
  }
}

// The announced length sizes the body buffer only as far as it can be
// trusted: a length shorter than the body keeps what it announced, an absurd
// one is a short body like any other (no up-front allocation of it), and a
// body beyond the up-front reservation arrives whole and padded.
TEST(HttpTest, BodyLengthThatLiesOrIsLarge) {
  Client client;
  {
    RawServer server("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n0123456789");
    Result<Response> res = client.Do(Get(server.Url("/short")));
    ASSERT_TRUE(res) << res.error().Message();
    EXPECT_EQ(res->body, "0123");
    EXPECT_GE(res->body.capacity(), res->body.size() + kBodyPadding);
  }
  for (const char* length : {"1099511627776", "9223372036854775807"}) {
    SCOPED_TRACE(length);
    RawServer server(std::string("HTTP/1.1 200 OK\r\nContent-Length: ") + length +
                     "\r\n\r\n0123456789");
    Result<Response> res = client.Do(Get(server.Url("/huge")));
    ASSERT_FALSE(res);
    EXPECT_THAT(res.error().Message(), StartsWith("Get \"" + server.Url("/huge") + "\": "));
    EXPECT_THAT(res.error().Message(), Not(HasSubstr("out of memory")));
  }
  // More than the 64 MiB reserved before the body arrives.
  const std::int64_t size = (std::int64_t{64} << 20) + 4099;
  RawServer server("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n" +
                   ExpectedBody(size));
  Result<Response> res = client.Do(Get(server.Url("/large")));
  ASSERT_TRUE(res) << res.error().Message();
  EXPECT_TRUE(res->body == ExpectedBody(size)) << "the bytes differ";
  EXPECT_GE(res->body.capacity(), res->body.size() + kBodyPadding);
}

TEST(HttpTest, HttpsWithTheTestAuthority) {
  TestPki pki;
  HttpServer server(pki.NewServer());
  server->Get("/hello", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("secure", "text/plain");
  });
  server.Start("https");

  // Trusted through the hashed folder, alone or among others.
  for (const std::string& dirs :
       {pki.TrustedDir(), "/nonexistent:" + pki.TrustedDir() + ":/etc/ssl/certs"}) {
    Client::Options options;
    options.caPath = dirs;
    Client client(options);
    Result<Response> res = client.Do(Get(server.Url("/hello")));
    ASSERT_TRUE(res) << dirs << ": " << res.error().Message();
    EXPECT_EQ(res->body, "secure");
  }
  // Trusted through a bundle file.
  {
    Client::Options options;
    options.caFile = pki.CaFile();
    Client client(options);
    Result<Response> res = client.Do(Get(server.Url("/hello")));
    ASSERT_TRUE(res) << res.error().Message();
  }
  // The system's authorities do not know the test authority.
  {
    Client client;
    Result<Response> res = client.Do(Get(server.Url("/hello")));
    ASSERT_FALSE(res);
    EXPECT_THAT(res.error().Message(), StartsWith("Get \"" + server.Url("/hello") + "\": "));
    EXPECT_THAT(res.error().Message(), HasSubstr("certificate"));
  }
  // Another authority's folder does not vouch for it either.
  {
    TestPki other;
    Client::Options options;
    options.caPath = other.TrustedDir();
    Client client(options);
    EXPECT_FALSE(client.Do(Get(server.Url("/hello"))));
  }
}

TEST(HttpTest, HttpsChecksTheHostName) {
  TestPki pki("DNS:elsewhere.example");
  HttpServer server(pki.NewServer());
  server->Get("/hello", [](const httplib::Request&, httplib::Response&) {});
  server.Start("https");
  Client::Options options;
  options.caPath = pki.TrustedDir();
  Client client(options);
  Result<Response> res = client.Do(Get(server.Url("/hello")));
  ASSERT_FALSE(res);
  EXPECT_THAT(res.error().Message(), StartsWith("Get \"" + server.Url("/hello") + "\": "));
}

// Trust comes from SSL_CERT_DIR and SSL_CERT_FILE when the client names none.
TEST(HttpTest, HttpsTrustFromTheEnvironment) {
  TestPki pki;
  HttpServer server(pki.NewServer());
  server->Get("/hello", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("secure", "text/plain");
  });
  server.Start("https");

  struct EnvCase {
    const char* name;
    std::string value;
  };
  const EnvCase cases[] = {
      {"SSL_CERT_DIR", pki.TrustedDir() + ":/etc/ssl/certs"},
      {"SSL_CERT_FILE", pki.CaFile()},
  };
  for (const EnvCase& c : cases) {
    SCOPED_TRACE(c.name);
    Result<Response> res = [&] {
      // The TLS library reads these itself: only the environment can say them.
      norvik::testing::ScopedEnv env(c.name, c.value);
      Client client;
      return client.Do(Get(server.Url("/hello")));
    }();
    ASSERT_TRUE(res) << res.error().Message();
    EXPECT_EQ(res->body, "secure");
  }
}

// ---- stalls --------------------------------------------------------------------

TEST(HttpTest, StallTimeoutSetting) {
  struct Case {
    const char* value;  // "": not given
    std::chrono::milliseconds expected;
  };
  const Case cases[] = {
      {"", kDefaultStallTimeout},    {"5", std::chrono::seconds(5)},
      {"86400", kMaxStallTimeout},   {"0", kDefaultStallTimeout},
      {"-3", kDefaultStallTimeout},  {"86401", kDefaultStallTimeout},
      {"1.5", kDefaultStallTimeout}, {"30s", kDefaultStallTimeout},
      {" 5", kDefaultStallTimeout},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    norvik::testing::ScopedSetting setting(std::string(kStallTimeoutSetting), std::string(c.value));
    EXPECT_EQ(StallTimeoutSetting(), c.expected);
  }
}

// A server that answers a request only when the test lets it (or after half
// a minute): a service that has fallen silent.
class SilentAnswers {
 public:
  void Wait() {
    std::unique_lock lock(mu_);
    cv_.wait_for(lock, std::chrono::seconds(30), [this] { return released_; });
  }
  void Release() {
    {
      std::lock_guard lock(mu_);
      released_ = true;
    }
    cv_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool released_ = false;
};

TEST(HttpTest, AStalledTransferEndsAfterTheStallTime) {
  SilentAnswers silence;
  HttpServer server;
  server->Get("/nothing", [&](const httplib::Request&, httplib::Response& res) {
    silence.Wait();
    res.set_content("late", "text/plain");
  });
  server->Get("/head-only", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(100, "text/plain",
                             [&](std::size_t, std::size_t, httplib::DataSink& sink) {
                               sink.write("some", 4);
                               silence.Wait();
                               return false;
                             });
  });
  server.Start();
  // Before the server goes, its handlers are let go.
  struct ReleaseAtEnd {
    SilentAnswers& silence;
    ~ReleaseAtEnd() { silence.Release(); }
  } releaseAtEnd{silence};
  Client::Options options;
  options.stallTimeout = std::chrono::milliseconds(500);
  Client client(options);
  for (const char* path : {"/nothing", "/head-only"}) {
    SCOPED_TRACE(path);
    const auto start = std::chrono::steady_clock::now();
    Result<Response> res = client.Do(Get(server.Url(path)));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(res);
    EXPECT_EQ(res.error().Message(),
              "Get \"" + server.Url(path) + "\": no data received or sent for 500ms");
    EXPECT_GE(elapsed, std::chrono::milliseconds(500));
    EXPECT_LT(elapsed, std::chrono::seconds(15));
  }
}

TEST(HttpTest, TransfersThatKeepMovingAreNeverCut) {
  // Eight pieces, 150 ms apart: over twice the stall time in all, never
  // silent for as long, in either direction.
  constexpr int kPieces = 8;
  constexpr auto kPause = std::chrono::milliseconds(150);
  Seen seen;
  HttpServer server;
  server->Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(kPieces, "text/plain",
                             [&](std::size_t, std::size_t, httplib::DataSink& sink) {
                               std::this_thread::sleep_for(kPause);
                               return sink.write("x", 1);
                             });
  });
  server->Post("/slow", [&](const httplib::Request& req, httplib::Response& res) {
    seen.Add(req);
    res.set_content(std::to_string(req.body.size()), "text/plain");
  });
  server.Start();
  Client::Options options;
  options.stallTimeout = std::chrono::milliseconds(500);
  Client client(options);

  auto start = std::chrono::steady_clock::now();
  Result<Response> down = client.Do(Get(server.Url("/slow")));
  ASSERT_TRUE(down) << down.error().Message();
  EXPECT_EQ(down->body, std::string(kPieces, 'x'));
  EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));

  Request up = Get(server.Url("/slow"));
  up.method = "POST";
  int given = 0;
  up.bodySource = [&](char* buf, std::size_t) -> Result<std::size_t> {
    if (given == kPieces) return std::size_t{0};
    std::this_thread::sleep_for(kPause);
    buf[0] = 'y';
    ++given;
    return std::size_t{1};
  };
  start = std::chrono::steady_clock::now();
  Result<Response> sent = client.Do(up);
  ASSERT_TRUE(sent) << sent.error().Message();
  EXPECT_EQ(sent->body, std::to_string(kPieces));
  EXPECT_EQ(seen.Last().body, std::string(kPieces, 'y'));
  EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

}  // namespace
}  // namespace norvik::platform::http
