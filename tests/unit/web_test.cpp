#include "cli/auth/web.h"

#include <gmock/gmock.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "cli/auth/token_store.h"
#include "cli/config/endpoint.h"
#include "platform/config_store.h"
#include "platform/file.h"
#include "platform/jwt.h"
#include "platform/pkce.h"
#include "platform/url.h"
#include "sim/router.h"
#include "sim/simulator.h"
#include "support/scoped_env.h"
#include "support/sim_fixture.h"
#include "support/sim_test_client.h"
#include "support/sockets.h"
#include "version/version.h"

namespace norvik::cli::auth {
namespace {

using sim::testing::Fetch;
using sim::testing::FetchOptions;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The refusal text that every rejected /callback gets.
const std::string kInvalidState = "Invalid state parameter\n";

// The handlers, called directly: the simulator sends the browser on to a
// login port that nothing needs to hold.
class WebTest : public testing::ClientFixture {
 protected:
  void SetUp() override {
    ClientFixture::SetUp();
    if (HasFatalFailure()) return;
    UseWeb(kDefaultLoginPort);
  }
  void TearDown() override {
    web_.reset();
    ClientFixture::TearDown();
  }

  // A new server object on `port`; the simulator sends the browser there.
  void UseWeb(int port) {
    port_ = port;
    sim_->SetLoginPort(port);
    quit_ = std::make_shared<QuitSignal>();
    web_ = std::make_unique<Web>(port, quit_);
  }

  WebAnswer Get(const std::string& path, std::vector<std::pair<std::string, std::string>> q = {}) {
    WebRequest r;
    r.path = path;
    r.query = std::move(q);
    return web_->Router(r);
  }

  // What the browser does between the /login answer and the local
  // /callback: visits the identity provider and the service's callback, and
  // returns the request they send it on with.
  WebRequest BrowseToCallback(const WebAnswer& login) {
    WebRequest out;
    std::string location = login.Header("Location");
    for (int hop = 0; hop < 2; ++hop) {
      auto got = Fetch(location);
      EXPECT_EQ(got.status, 302) << location << ": " << got.body;
      location = testing::LocationOf(got.headers);
    }
    auto url = platform::ParseURL(location);
    EXPECT_TRUE(url);
    if (!url) return out;
    EXPECT_EQ(url->scheme + "://" + url->Authority(), "http://localhost:" + std::to_string(port_));
    out.path = url->path;
    for (auto& [k, v] : sim::ParseForm(url->query)) out.query.emplace_back(k, v);
    return out;
  }

  // One login up to the answer of the local /callback.
  WebAnswer LoginToCallback() {
    WebAnswer login = Get("/login");
    EXPECT_EQ(login.status, 307) << login.body;
    return web_->Router(BrowseToCallback(login));
  }

  bool QuitRaised() { return quit_->WaitFor(std::chrono::milliseconds(0)).has_value(); }

  int port_ = 0;
  std::shared_ptr<QuitSignal> quit_;
  std::unique_ptr<Web> web_;
};

TEST_F(WebTest, LoginRedirectsToTheProviderWithStateAndPKCE) {
  WebAnswer a = Get("/login");
  ASSERT_EQ(a.status, 307) << a.body;
  auto url = platform::ParseURL(a.Header("Location"));
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme + "://" + url->Authority() + url->path, sim_->AuthURL() + "/authorize");

  auto params = sim::ParseForm(url->query);
  std::vector<std::string> names;
  std::map<std::string, std::string> values;
  for (auto& [k, v] : params) {
    names.push_back(k);
    values[k] = v;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"audience", "client_id", "code_challenge",
                                             "code_challenge_method", "prompt", "redirect_uri",
                                             "response_type", "scope", "state"}));
  EXPECT_EQ(values["audience"], version::APIAudience());
  EXPECT_EQ(values["client_id"], version::ClientID());
  EXPECT_EQ(values["code_challenge_method"], "S256");
  EXPECT_EQ(values["code_challenge"].size(), 43u);
  EXPECT_EQ(values["prompt"], "login");
  EXPECT_EQ(values["redirect_uri"], sim_->Endpoint() + "/auth0/cli/callback");
  EXPECT_EQ(values["response_type"], "code");
  EXPECT_EQ(values["scope"], "openid profile offline_access");
  // 32 random bytes in standard Base64 with its padding.
  const std::string& state = values["state"];
  ASSERT_EQ(state.size(), 44u);
  EXPECT_EQ(state.back(), '=');
  auto raw = platform::jwt::Base64Decode(state);
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->size(), 32u);
  // The query is form-encoded: a Base64 "+", "/" or "=" never travels bare.
  EXPECT_EQ(url->query.find("state=" + state), std::string::npos);

  // A second visit issues a new state and a new challenge.
  auto again = sim::ParseForm(platform::ParseURL(Get("/login").Header("Location"))->query);
  std::map<std::string, std::string> second(again.begin(), again.end());
  EXPECT_NE(second["state"], state);
  EXPECT_NE(second["code_challenge"], values["code_challenge"]);
}

TEST_F(WebTest, CompleteLoginStoresTheTokensOnceAndRaisesTheQuitSignal) {
  WebAnswer callback = LoginToCallback();
  ASSERT_EQ(callback.status, 303) << callback.body;
  EXPECT_EQ(callback.Header("Location"), "/kthxbye");
  // Nothing is stored before /kthxbye.
  EXPECT_FALSE(std::filesystem::exists(tokenFile_));
  EXPECT_FALSE(QuitRaised());

  // The code went to the token endpoint with a verifier that fits the
  // challenge of the authorization request.
  std::string challenge;
  std::string verifier;
  for (const auto& r : sim_->Requests()) {
    auto form = sim::ParseForm(r.path == "/idp/oauth/token" ? r.body : r.query);
    std::map<std::string, std::string> m(form.begin(), form.end());
    if (r.path == "/idp/authorize") challenge = m["code_challenge"];
    if (r.path == "/idp/oauth/token") {
      EXPECT_EQ(m["grant_type"], "authorization_code");
      EXPECT_EQ(m["redirect_uri"], sim_->Endpoint() + "/auth0/cli/callback");
      verifier = m["code_verifier"];
    }
  }
  EXPECT_TRUE(platform::pkce::IsVerifier(verifier)) << verifier;
  EXPECT_EQ(platform::pkce::S256Challenge(verifier), challenge);

  WebAnswer page = Get("/kthxbye");
  ASSERT_EQ(page.status, 200) << page.body;
  EXPECT_THAT(page.contentType, StartsWith("text/html"));
  EXPECT_THAT(page.body, HasSubstr("<pre>"));
  EXPECT_EQ(page.body.find("<script"), std::string::npos);
  EXPECT_EQ(page.body.find("<link"), std::string::npos);
  EXPECT_EQ(page.body.find("<style"), std::string::npos);
  auto outcome = quit_->WaitFor(std::chrono::milliseconds(0));
  ASSERT_TRUE(outcome);
  EXPECT_TRUE(*outcome);

  auto saved = LoadTokenFile();
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->Username, "Demo Admin");
  EXPECT_TRUE(saved->FromWeb);
  EXPECT_FALSE(saved->RefreshToken.empty());
  // The stored access token is one the service accepts.
  FetchOptions withToken;
  withToken.headers = {"X-Norvik-Auth-Token: " + saved->AccessToken};
  auto whoami = Fetch(sim_->Endpoint() + "/whoami", withToken);
  EXPECT_EQ(whoami.status, 200) << whoami.body;

  // A second visit finds nothing to store and changes nothing.
  std::filesystem::remove(tokenFile_);
  EXPECT_EQ(Get("/kthxbye").status, 400);
  EXPECT_FALSE(std::filesystem::exists(tokenFile_));
}

TEST_F(WebTest, CallbackRefusesAStateThatWasNotIssued) {
  // Before any /login: with no state, an empty one, or any value.
  EXPECT_EQ(Get("/callback").status, 400);
  EXPECT_EQ(Get("/callback", {{"state", ""}, {"code", "x"}}).body, kInvalidState);
  EXPECT_EQ(Get("/callback", {{"state", "anything"}, {"code", "x"}}).status, 400);

  WebAnswer login = Get("/login");
  WebRequest callback = BrowseToCallback(login);
  std::string state = callback.Query("state").value_or("");
  ASSERT_FALSE(state.empty());
  std::string code = callback.Query("code").value_or("");

  const std::vector<std::pair<const char*, std::vector<std::pair<std::string, std::string>>>>
      wrong = {
          {"missing", {{"code", code}}},
          {"empty", {{"state", ""}, {"code", code}}},
          {"changed", {{"state", state.substr(1) + "A"}, {"code", code}}},
          {"prefix", {{"state", state.substr(0, 43)}, {"code", code}}},
          {"longer", {{"state", state + "A"}, {"code", code}}},
          // Only the first state parameter counts.
          {"second", {{"state", "x"}, {"state", state}, {"code", code}}},
      };
  for (const auto& [name, query] : wrong) {
    WebAnswer a = Get("/callback", query);
    EXPECT_EQ(a.status, 400) << name;
    EXPECT_EQ(a.body, kInvalidState) << name;
  }
  // None of the refusals used the state up.
  EXPECT_EQ(web_->Router(callback).status, 303);
  // Accepted once: the same answer again is refused.
  EXPECT_EQ(web_->Router(callback).status, 400);
  EXPECT_EQ(Get("/kthxbye").status, 200);
}

TEST_F(WebTest, OnlyTheLatestLoginsStateIsAccepted) {
  WebRequest first = BrowseToCallback(Get("/login"));
  WebRequest second = BrowseToCallback(Get("/login"));
  EXPECT_EQ(web_->Router(first).status, 400);
  EXPECT_EQ(web_->Router(second).status, 303);
}

TEST_F(WebTest, KthxbyeWithoutACompletedCallbackChangesNothing) {
  SavedRefreshTokenFile before{"Earlier User", "r-earlier", "a-earlier", true};
  ASSERT_TRUE(SaveTokenFile(before));

  // Before anything, after a /login, and after a refused callback.
  EXPECT_EQ(Get("/kthxbye").status, 400);
  WebRequest callback = BrowseToCallback(Get("/login"));
  EXPECT_EQ(Get("/kthxbye").status, 400);
  for (auto& [k, v] : callback.query) {
    if (k == "code") v = "not-a-code-of-the-provider";
  }
  EXPECT_EQ(web_->Router(callback).status, 401);
  WebAnswer refused = Get("/kthxbye");
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(refused.body.find("Logged"), std::string::npos);

  EXPECT_EQ(LoadTokenFile(), before);
  EXPECT_FALSE(QuitRaised());
}

TEST_F(WebTest, CodeTheProviderRefusesIs401) {
  WebRequest callback = BrowseToCallback(Get("/login"));
  sim_->SetFault("POST /idp/oauth/token",
                 sim::Fault::WithStatus(403, R"({"error":"invalid_grant"})").Times(1));
  WebAnswer a = web_->Router(callback);
  EXPECT_EQ(a.status, 401);
  EXPECT_EQ(a.body, "");
  EXPECT_EQ(Get("/kthxbye").status, 400);
  EXPECT_FALSE(std::filesystem::exists(tokenFile_));
}

TEST_F(WebTest, IDTokenThatFailsVerificationIsRefused) {
  struct Case {
    sim::IdTokenMode mode;
    std::string body;  // the start of the answer's body
  };
  const Case cases[] = {
      {sim::IdTokenMode::OtherKey, "Failed to verify ID Token: failed to verify signature"},
      {sim::IdTokenMode::OtherAudience, "Failed to verify ID Token: "},
      {sim::IdTokenMode::OtherIssuer, "Failed to verify ID Token: "},
      {sim::IdTokenMode::Expired, "Failed to verify ID Token: "},
      {sim::IdTokenMode::WithoutName, "error parsing name from token profile\n"},
      {sim::IdTokenMode::NameNotText, "error parsing name from token profile\n"},
      {sim::IdTokenMode::Missing, "No id_token field in oauth2 token.\n"},
  };
  for (const auto& c : cases) {
    sim_->SetIdTokenMode(c.mode);
    WebAnswer a = LoginToCallback();
    EXPECT_EQ(a.status, 500) << static_cast<int>(c.mode);
    EXPECT_THAT(a.body, StartsWith(c.body)) << static_cast<int>(c.mode);
    // The verifier's reason is given, never the token.
    EXPECT_EQ(a.body.find("eyJ"), std::string::npos);
    EXPECT_EQ(Get("/kthxbye").status, 400) << static_cast<int>(c.mode);
  }
  EXPECT_FALSE(std::filesystem::exists(tokenFile_));
  EXPECT_FALSE(QuitRaised());
}

TEST_F(WebTest, TokenFileThatCannotBeWrittenFailsTheLogin) {
  // A file where the token file's folder should be.
  std::ofstream(dir_ / ".norvik") << "not a folder";
  ASSERT_EQ(LoginToCallback().status, 303);
  WebAnswer a = Get("/kthxbye");
  EXPECT_EQ(a.status, 500);
  EXPECT_EQ(a.body.find("Logged"), std::string::npos);
  auto outcome = quit_->WaitFor(std::chrono::milliseconds(0));
  ASSERT_TRUE(outcome);
  EXPECT_FALSE(*outcome);
}

TEST_F(WebTest, LogoutRedirectsToTheProvidersLogoutPage) {
  WebAnswer a = Get("/logout");
  ASSERT_EQ(a.status, 307);
  std::string loginPage = "http://localhost:" + std::to_string(port_) + "/login";
  EXPECT_EQ(a.Header("Location"), sim_->AuthURL() +
                                      "/v2/logout?client_id=" + std::string(version::ClientID()) +
                                      "&returnTo=" + platform::QueryEscape(loginPage));
  // The provider accepts it and sends the browser back to the login page.
  auto got = Fetch(a.Header("Location"));
  EXPECT_EQ(got.status, 302);
  EXPECT_EQ(testing::LocationOf(got.headers), loginPage);

  testing::ScopedSetting plainHTTP("NORVIK_AUTH_URL", "http://idp.example.com");
  EXPECT_EQ(Get("/logout").status, 500);
}

TEST_F(WebTest, ProviderThatCannotBeFoundIs500) {
  testing::ScopedSetting nowhere("NORVIK_AUTH_URL", "http://127.0.0.1:1/idp");
  WebAnswer a = Get("/login");
  EXPECT_EQ(a.status, 500);
  EXPECT_FALSE(a.body.empty());
}

TEST_F(WebTest, RouterAnswersGETOnly) {
  struct Case {
    const char* method;
    const char* path;
    int status;
  };
  const Case cases[] = {
      {"POST", "/login", 405},    {"HEAD", "/kthxbye", 405}, {"PUT", "/callback", 405},
      {"DELETE", "/logout", 405}, {"GET", "/", 404},         {"GET", "/login/", 404},
      {"GET", "/LOGIN", 404},     {"POST", "/nothing", 404}, {"GET", "/favicon.ico", 404},
  };
  for (const auto& c : cases) {
    WebRequest r;
    r.method = c.method;
    r.path = c.path;
    WebAnswer a = web_->Router(r);
    EXPECT_EQ(a.status, c.status) << c.method << " " << c.path;
    if (c.status == 405) {
      EXPECT_EQ(a.Header("Allow"), "GET");
    }
  }
  // A refused HEAD or POST to /kthxbye stored nothing and ended nothing.
  EXPECT_FALSE(QuitRaised());
}

TEST(LoginPortTest, ReadsTheSettingNORVIK_LOGIN_PORT) {
  struct Case {
    const char* value;  // "": not given
    int want;           // -1: an error
  };
  const Case cases[] = {
      {"", 6969},
      {"7001", 7001},
      {"1", 1},
      {"65535", 65535},
      // Any free port.
      {"0", 0},
      {"65536", -1},
      {"-1", -1},
      {"+80", -1},
      {"80x", -1},
      {" 80", -1},
      {"0x50", -1},
      {"99999999999999999999", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    testing::ScopedSetting setting("NORVIK_LOGIN_PORT", c.value);
    auto got = LoginPort();
    if (c.want < 0) {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().Message(), "invalid NORVIK_LOGIN_PORT \"" + std::string(c.value) +
                                           "\": not a port number from 1 to 65535");
    } else {
      ASSERT_TRUE(got) << got.error().Message();
      EXPECT_EQ(*got, c.want);
    }
  }
}

TEST(QuitSignalTest, FirstOutcomeWins) {
  QuitSignal quit;
  EXPECT_FALSE(quit.WaitFor(std::chrono::milliseconds(0)));
  quit.Raise(Fail("first"));
  quit.Raise({});
  auto outcome = quit.WaitFor(std::chrono::milliseconds(0));
  ASSERT_TRUE(outcome);
  ASSERT_FALSE(*outcome);
  EXPECT_EQ(outcome->error().Message(), "first");
}

// The server over real sockets, on a port the system chose.
class WebServerTest : public WebTest {
 protected:
  // Serves on any free port and sends the simulator's browser there.
  void Serve() {
    UseWeb(0);
    ASSERT_TRUE(web_->Run());
    port_ = web_->port();
    ASSERT_GT(port_, 0);
    sim_->SetLoginPort(port_);
  }
};

TEST_F(WebServerTest, ServesOnLoopbackOnly) {
  Serve();
  EXPECT_EQ(web_->address(), "localhost:" + std::to_string(port_));
  EXPECT_EQ(web_->LoginURL(), "http://localhost:" + std::to_string(port_) + "/login");
  std::string base = "http://127.0.0.1:" + std::to_string(port_);
  auto missing = Fetch(base + "/nothing");
  EXPECT_EQ(missing.status, 404);
  FetchOptions postOptions;
  postOptions.method = "POST";
  postOptions.body = "a=b";
  auto post = Fetch(base + "/login", postOptions);
  EXPECT_EQ(post.status, 405);
  auto login = Fetch("http://localhost:" + std::to_string(port_) + "/login");
  EXPECT_EQ(login.status, 307);
  EXPECT_THAT(login.headers, HasSubstr("Cache-Control: no-store"));
  if (testing::HasIPv6Loopback()) {
    EXPECT_EQ(Fetch("http://[::1]:" + std::to_string(port_) + "/nothing").status, 404);
  }

  // Every listening socket of the port is bound to a loopback address.
  for (const auto& addr : testing::ListeningAddresses(port_)) {
    EXPECT_TRUE(platform::IsLoopbackHost(addr)) << addr;
  }
  EXPECT_EQ(testing::ListeningAddresses(port_).size(), testing::HasIPv6Loopback() ? 2u : 1u);
}

TEST_F(WebServerTest, PortTakenIsAnErrorBeforeAnythingIsServed) {
  auto holder = testing::ListenOn("127.0.0.1", 0);
  ASSERT_TRUE(holder);
  UseWeb(holder->port());
  Status s = web_->Run();
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().Message(),
            "listen tcp 127.0.0.1:" + std::to_string(port_) + ": bind: address already in use");
}

TEST_F(WebServerTest, PortTakenOnIPv6LoopbackIsAnErrorToo) {
  if (!testing::HasIPv6Loopback()) GTEST_SKIP() << "this machine has no IPv6 loopback";
  auto holder = testing::ListenOn("::1", 0);
  ASSERT_TRUE(holder);
  UseWeb(holder->port());
  Status s = web_->Run();
  ASSERT_FALSE(s);
  EXPECT_THAT(s.error().Message(), HasSubstr("[::1]:" + std::to_string(port_)));
  // What was bound before the failure was let go again.
  EXPECT_TRUE(testing::ListenOn("127.0.0.1", port_));
}

TEST_F(WebServerTest, RequestWhoseHeadersNeverEndIsRefused) {
  Serve();
  // The server gives up on the headers after its limit and says so; without
  // the limit the read would wait for its own 20-second guard and fail.
  auto reply = testing::SendAndWaitForTheServer(port_, "GET /login HTTP/1.1\r\nHost: x\r\n", 20);
  ASSERT_TRUE(reply.ended);
  EXPECT_THAT(reply.bytes, StartsWith("HTTP/1.1 400"));
  EXPECT_FALSE(QuitRaised());
}

TEST_F(WebServerTest, RequestsThatAreNotHTTPOrTooLargeAreRefused) {
  Serve();
  struct Case {
    const char* name;
    std::string request;
    const char* status;
  };
  const Case cases[] = {
      {"no version", "GET /login\r\n\r\n", "HTTP/1.1 400 "},
      {"not a path", "GET login HTTP/1.1\r\n\r\n", "HTTP/1.1 400 "},
      {"a broken escape", "GET /lo%zzgin HTTP/1.1\r\n\r\n", "HTTP/1.1 400 "},
      {"a head too large",
       "GET /login HTTP/1.1\r\nX-Filler: " + std::string(20000, 'a') + "\r\n\r\n", "HTTP/1.1 431 "},
      {"an escaped path", "GET /%6Cogin?unused=a+b%26 HTTP/1.1\r\n\r\n", "HTTP/1.1 307 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto reply = testing::SendAndWaitForTheServer(port_, c.request, 10);
    ASSERT_TRUE(reply.ended);
    EXPECT_THAT(reply.bytes, StartsWith(c.status));
  }
  EXPECT_FALSE(QuitRaised());
}

// A browser opens connections ahead of time and may leave them idle; each is
// served on its own, so they never hold up the request that matters.
TEST_F(WebServerTest, IdleConnectionsHoldNothingUp) {
  Serve();
  std::vector<platform::FileDescriptor> idle;
  for (int i = 0; i < 3; ++i) {
    platform::FileDescriptor fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port_));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    idle.push_back(std::move(fd));
  }
  // Served one after another, the idle ones would take their full three
  // seconds each first.
  auto login = testing::SendAndWaitForTheServer(port_, "GET /login HTTP/1.1\r\n\r\n", 2);
  ASSERT_TRUE(login.ended);
  EXPECT_THAT(login.bytes, StartsWith("HTTP/1.1 307 "));
}

}  // namespace
}  // namespace norvik::cli::auth
