// The browser login end to end: the real norvik binary, the simulator as
// service and identity provider, and a browser given as BROWSER (a scripted
// one that follows redirects, and headless Chromium).
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "e2e/harness.h"
#include "sim/demo.h"
#include "support/paths.h"
#include "support/sockets.h"

namespace norvik::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const std::string kOpening =
    "Opening a web browser to complete authentication. Please log in using the browser.";
const std::string kPressEnter = "You're logged in! Press enter to continue.";
const std::string kLogIn = "token file not found, or invalid. Please run `norvik auth login`";

std::string Quoted(const std::string& word) { return "'" + word + "'"; }

// norvik does not wait for the browser it starts, so a browser may still be
// writing what it saw when the command has ended: waits for the file the
// browser writes last.
bool WaitForFile(const std::filesystem::path& path) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!std::filesystem::exists(path)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

class LoginTest : public E2E {
 protected:
  void SetUp() override {
    E2E::SetUp();
    browser_ = home_ / "browser";
    // norvik's login server takes any free port; the relay tells the
    // simulator which one before the browser goes on.
    relay_ = std::make_unique<LoginPortRelay>(home_ / "relay", [this](int port) {
      port_ = port;
      sim_->SetLoginPort(port);
    });
  }
  void TearDown() override {
    relay_.reset();
    E2E::TearDown();
  }

  // The environment of a login whose server takes any free port, with
  // `browser` as the browser command.
  std::map<std::string, std::string> AnyPortEnv(const std::string& browser) const {
    return {{"NORVIK_LOGIN_PORT", "0"}, {"BROWSER", relay_->Wrap(browser)}};
  }
  // The environment of a login with the scripted browser.
  std::map<std::string, std::string> LoginEnv() const {
    std::string script = SourceDir().string() + "/tests/e2e/fake_browser.sh";
    return AnyPortEnv("sh " + Quoted(script) + " " + Quoted(browser_.string()));
  }
  ProcessResult Login(const std::string& input = "\n") {
    return Run({"auth", "login"}, LoginEnv(), input);
  }

  bool BrowserOpened() const { return std::filesystem::exists(browser_.string() + ".log"); }
  std::string BrowserLog() const { return ReadFile(browser_.string() + ".log"); }
  std::string BrowserPage() const { return ReadFile(browser_.string() + ".html"); }
  bool BrowserEnded() const { return WaitForFile(browser_.string() + ".done"); }

  std::string LoginPage() const { return "http://localhost:" + std::to_string(port_) + "/login"; }

  int Count(const std::string& path) {
    int n = 0;
    for (const auto& r : sim_->Requests()) n += r.path == path ? 1 : 0;
    return n;
  }
  mode_t TokenFileMode() {
    struct stat st {};
    ::stat(TokenFilePath().c_str(), &st);
    return st.st_mode & 0777;
  }

  std::atomic<int> port_{0};
  std::filesystem::path browser_;
  std::unique_ptr<LoginPortRelay> relay_;
};

TEST_F(LoginTest, LoginWritesTheTokenFileAndLaterCommandsUseIt) {
  auto r = Login();
  ASSERT_EQ(r.exitCode, 0) << r.err << BrowserLog();
  EXPECT_THAT(r.err, HasSubstr(kOpening));
  EXPECT_THAT(r.err, HasSubstr(kPressEnter));
  EXPECT_THAT(r.err, HasSubstr("Successfully logged in"));
  EXPECT_EQ(r.out, "");

  // The browser was sent to the local login page and ended on the
  // logged-in page.
  ASSERT_TRUE(BrowserEnded());
  EXPECT_THAT(BrowserLog(), HasSubstr("open " + LoginPage() + "\n"));
  EXPECT_THAT(BrowserLog(),
              HasSubstr("200 http://localhost:" + std::to_string(port_) + "/kthxbye\n"));
  EXPECT_THAT(BrowserPage(), HasSubstr("Logged in! Return to the command line."));

  // The token file: owner-only, the four fields.
  EXPECT_EQ(TokenFileMode(), 0600u);
  auto file = nlohmann::json::parse(ReadTokenFile());
  std::vector<std::string> keys;
  for (const auto& [k, v] : file.items()) keys.push_back(k);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"access_token", "from_web", "refresh_token", "username"}));
  EXPECT_EQ(file["username"], std::string(sim::demo::kAdminName));
  EXPECT_EQ(file["from_web"], true);
  EXPECT_FALSE(file["refresh_token"].get<std::string>().empty());

  // The code was redeemed once, with a PKCE verifier.
  EXPECT_EQ(Count("/idp/authorize"), 1);
  int exchanges = 0;
  for (const auto& req : sim_->Requests()) {
    if (req.path != "/idp/oauth/token") continue;
    ++exchanges;
    EXPECT_THAT(req.body, HasSubstr("grant_type=authorization_code"));
    EXPECT_THAT(req.body, HasSubstr("code_verifier="));
  }
  EXPECT_EQ(exchanges, 1);

  // A later command sends the new access token.
  auto whoami = Run({"auth", "whoami"});
  ASSERT_EQ(whoami.exitCode, 0) << whoami.err;
  auto requests = sim_->Requests();
  ASSERT_EQ(requests.back().path, "/v1/whoami");
  EXPECT_EQ(requests.back().Header("X-Norvik-Auth-Token"), file["access_token"].get<std::string>());
  EXPECT_EQ(requests.back().Header("X-Norvik-Front-End"), "true");
  // No refresh was needed.
  EXPECT_EQ(exchanges, Count("/idp/oauth/token"));
}

TEST_F(LoginTest, LogoutThenCommandsAskForALoginAndLoginOpensTheBrowserAgain) {
  ASSERT_EQ(Login().exitCode, 0);
  auto out = Run({"auth", "logout"});
  ASSERT_EQ(out.exitCode, 0);
  EXPECT_THAT(out.err, HasSubstr("Logged out."));

  auto after = Run({"auth", "whoami"});
  EXPECT_EQ(after.exitCode, 1);
  EXPECT_THAT(after.err, HasSubstr("Error: " + kLogIn));

  std::filesystem::remove(browser_.string() + ".log");
  auto again = Login();
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_TRUE(BrowserOpened());
  EXPECT_EQ(Run({"auth", "whoami"}).exitCode, 0);
}

TEST_F(LoginTest, StillValidTokenOpensNoBrowser) {
  SignIn();
  std::string before = ReadTokenFile();
  auto r = Login("");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("Successfully logged in"));
  EXPECT_THAT(r.err, Not(HasSubstr(kOpening)));
  EXPECT_FALSE(BrowserOpened());
  EXPECT_EQ(Count("/idp/authorize"), 0);
  EXPECT_EQ(ReadTokenFile(), before);
}

TEST_F(LoginTest, RefreshTokenTheProviderRefusesFailsWithTheRefreshError) {
  SignIn(std::chrono::seconds(-60));
  std::string before = ReadTokenFile();
  sim_->RevokeRefreshToken(nlohmann::json::parse(before)["refresh_token"]);
  auto r = Login();
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_THAT(r.err, HasSubstr("Error: the ID token is invalid"));
  EXPECT_THAT(r.err, Not(HasSubstr("couldn't authenticate")));
  EXPECT_FALSE(BrowserOpened());
  EXPECT_EQ(ReadTokenFile(), before);
}

TEST_F(LoginTest, PortTakenOpensNoBrowserAndFails) {
  auto holder = ListenOn("127.0.0.1", 0);
  ASSERT_TRUE(holder);
  const std::string port = std::to_string(holder->port());
  auto env = LoginEnv();
  env["NORVIK_LOGIN_PORT"] = port;
  auto r = Run({"auth", "login"}, env, "\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out,
            "Server failed: listen tcp 127.0.0.1:" + port + ": bind: address already in use\n");
  EXPECT_THAT(r.err, HasSubstr("Error: couldn't authenticate"));
  EXPECT_THAT(r.err, Not(HasSubstr(kOpening)));
  EXPECT_FALSE(BrowserOpened());
  EXPECT_FALSE(std::filesystem::exists(TokenFilePath()));
}

TEST_F(LoginTest, BrowserThatCannotBeStartedFailsTheLogin) {
  for (const std::string browser : {"/nonexistent/norvik-test-browser", "false", "sh 'unclosed"}) {
    auto r = Run({"auth", "login"}, {{"NORVIK_LOGIN_PORT", "0"}, {"BROWSER", browser}});
    EXPECT_EQ(r.exitCode, 1) << browser;
    EXPECT_THAT(r.err, HasSubstr("Error: couldn't authenticate")) << browser;
    EXPECT_FALSE(std::filesystem::exists(TokenFilePath())) << browser;
  }
}

TEST_F(LoginTest, InputThatEndsBeforeEnterFailsTheCommandAfterTheFileIsWritten) {
  auto r = Login("");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_THAT(r.err, HasSubstr(kPressEnter));
  EXPECT_THAT(r.err, HasSubstr("Error: couldn't authenticate"));
  auto file = nlohmann::json::parse(ReadTokenFile());
  EXPECT_EQ(file["username"], std::string(sim::demo::kAdminName));
}

// Headless Chromium as the user's browser.
class ChromiumLoginTest : public LoginTest {
 protected:
  static constexpr const char* kChromium = "/usr/bin/chromium";

  // The browser command: Chromium loads the URL, follows its redirects and
  // prints the final page's document; page.html appears only once Chromium
  // has ended.
  std::string ChromiumScript() {
    std::filesystem::path script = home_ / "chromium.sh";
    WriteFile(script,
              std::string(kChromium) +
                  " --headless --no-sandbox --disable-gpu --disable-quic --no-first-run"
                  " --disable-background-networking --disable-component-update --disable-sync"
                  " --user-data-dir=\"$HOME/chromium-profile\" --dump-dom \"$1\""
                  " > \"$HOME/page.partial\" 2> \"$HOME/chromium.log\"\n"
                  "status=$?\n"
                  "mv \"$HOME/page.partial\" \"$HOME/page.html\"\n"
                  "exit $status\n");
    return "sh " + Quoted(script.string());
  }

  // The page Chromium ended with, once it has ended.
  std::string FinalPage() {
    EXPECT_TRUE(WaitForFile(home_ / "page.html")) << "Chromium did not end";
    return ReadFile(home_ / "page.html");
  }

  // Empty when Chromium runs here; else why it cannot.
  std::string ChromiumUnavailable() {
    if (::access(kChromium, X_OK) != 0) return std::string(kChromium) + " is not installed";
    std::string script = ChromiumScript();
    ProcessOptions options;
    options.env = BaseEnv();
    options.feedInput = false;
    auto probe =
        RunProcess("/bin/sh", {"-c", script + " 'data:text/html,<p>chromium-ok</p>'"}, options);
    std::string page = ReadFile(home_ / "page.html");
    if (probe.exitCode != 0 || page.find("chromium-ok") == std::string::npos) {
      return "Chromium cannot be started here (exit " + std::to_string(probe.exitCode) +
             "): " + ReadFile(home_ / "chromium.log").substr(0, 2000);
    }
    std::filesystem::remove(home_ / "page.html");
    return {};
  }
};

TEST_F(ChromiumLoginTest, LoginInARealBrowser) {
  if (std::string why = ChromiumUnavailable(); !why.empty()) GTEST_SKIP() << why;
  auto r = Run({"auth", "login"}, AnyPortEnv(ChromiumScript()), "\n");
  ASSERT_EQ(r.exitCode, 0) << r.err << ReadFile(home_ / "chromium.log");
  EXPECT_THAT(r.err, HasSubstr("Successfully logged in"));

  std::string page = FinalPage();
  EXPECT_THAT(page, HasSubstr("<title>Logged in! Return to the command line.</title>")) << page;
  EXPECT_THAT(page, HasSubstr("<pre>"));

  auto file = nlohmann::json::parse(ReadTokenFile());
  EXPECT_EQ(file["username"], std::string(sim::demo::kAdminName));
  EXPECT_EQ(file["from_web"], true);
  EXPECT_EQ(TokenFileMode(), 0600u);
  auto whoami = Run({"auth", "whoami"});
  EXPECT_EQ(whoami.exitCode, 0) << whoami.err;
}

}  // namespace
}  // namespace norvik::testing
