#include "cli/auth/login.h"

#include <gmock/gmock.h>

#include <atomic>
#include <charconv>
#include <sstream>
#include <thread>

#include "cli/auth/auth.h"
#include "cli/auth/token_store.h"
#include "cli/auth/web.h"
#include "cli/prompt/prompt.h"
#include "platform/url.h"
#include "support/scoped_env.h"
#include "support/sim_fixture.h"
#include "support/sim_test_client.h"
#include "support/sockets.h"

namespace norvik::cli::auth {
namespace {

using sim::testing::Fetch;
using ::testing::HasSubstr;

// A browser in this process: on its own thread it follows the redirects from
// the URL it is given, as a browser does, and ends with the last page's
// status.
class FollowingBrowser : public platform::browser::Browser {
 public:
  explicit FollowingBrowser(std::string url) {
    thread_ = std::thread([this, url = std::move(url)]() mutable {
      int status = 0;
      for (int hop = 0; hop < 10; ++hop) {
        auto got = Fetch(url);
        status = static_cast<int>(got.status);
        visited_.push_back(url);
        if (status < 300 || status > 399) break;
        std::string next = testing::LocationOf(got.headers);
        if (next.starts_with("/")) {
          auto current = platform::ParseURL(url);
          next = current->scheme + "://" + current->Authority() + next;
        }
        url = next;
      }
      lastStatus_ = status;
      done_ = true;
    });
  }
  ~FollowingBrowser() override { thread_.join(); }

  std::optional<Status> Ended() override {
    if (!done_) return std::nullopt;
    return Status();
  }

  int lastStatus() const { return lastStatus_; }
  const std::vector<std::string>& visited() const { return visited_; }

 private:
  std::thread thread_;
  std::atomic<bool> done_{false};
  std::atomic<int> lastStatus_{0};
  std::vector<std::string> visited_;
};

// A browser command that ends at once with the given outcome.
class EndedBrowser : public platform::browser::Browser {
 public:
  explicit EndedBrowser(Status outcome) : outcome_(std::move(outcome)) {}
  std::optional<Status> Ended() override { return outcome_; }

 private:
  Status outcome_;
};

// The port of "http://localhost:<port>/login", or 0.
int PortOf(const std::string& url) {
  auto parsed = platform::ParseURL(url);
  if (!parsed || parsed->scheme != "http" || parsed->host != "localhost" ||
      parsed->path != "/login") {
    return 0;
  }
  int port = 0;
  const std::string& text = parsed->port;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  return ec == std::errc() && end == text.data() + text.size() ? port : 0;
}

// The login server takes any free port; the browser opener learns it from the
// URL it is given and tells the simulator, as the service would know it.
class BrowserLoginTest : public testing::ClientFixture {
 protected:
  void SetUp() override {
    ClientFixture::SetUp();
    if (HasFatalFailure()) return;
    anyPort_.emplace("NORVIK_LOGIN_PORT", "0");
  }
  void TearDown() override {
    prompt::Terminal::UseStandardStreams();
    anyPort_.reset();
    ClientFixture::TearDown();
  }

  // Notes the URL and the port of the login page the browser is sent to.
  void Opened(const std::string& url) {
    openedURL_ = url;
    port_ = PortOf(url);
    sim_->SetLoginPort(port_);
  }

  // Opens a FollowingBrowser and keeps a pointer to it.
  BrowserOpener Following() {
    return [this](const std::string& url) -> Result<std::unique_ptr<platform::browser::Browser>> {
      Opened(url);
      auto b = std::make_unique<FollowingBrowser>(url);
      browser_ = b.get();
      return std::unique_ptr<platform::browser::Browser>(std::move(b));
    };
  }

  std::optional<testing::ScopedSetting> anyPort_;
  int port_ = 0;
  std::string openedURL_;
  FollowingBrowser* browser_ = nullptr;
};

TEST_F(BrowserLoginTest, LogsInThroughTheBrowserAndWaitsForEnter) {
  std::istringstream in("\nlater answers stay unread\n");
  std::ostringstream out;
  prompt::Terminal::SetForTesting(in, out);

  Status s = BrowserLogin(Following());
  ASSERT_TRUE(s) << s.error().Message();
  ASSERT_GT(port_, 0) << openedURL_;
  EXPECT_EQ(openedURL_, "http://localhost:" + std::to_string(port_) + "/login");
  ASSERT_NE(browser_, nullptr);
  auto tokens = LoadTokenFile();
  ASSERT_TRUE(tokens);
  EXPECT_EQ(tokens->Username, "Demo Admin");
  EXPECT_TRUE(tokens->FromWeb);
  EXPECT_FALSE(tokens->AccessToken.empty());
  // Exactly one line was read.
  auto rest = prompt::Terminal::Get().ReadLine();
  ASSERT_TRUE(rest);
  EXPECT_EQ(*rest, "later answers stay unread\n");
}

TEST_F(BrowserLoginTest, InputThatEndsBeforeEnterFailsAfterStoringTheTokens) {
  std::istringstream in("");
  std::ostringstream out;
  prompt::Terminal::SetForTesting(in, out);
  Status s = BrowserLogin(Following());
  ASSERT_FALSE(s);
  EXPECT_TRUE(LoadTokenFile());
}

TEST_F(BrowserLoginTest, BrowserThatCannotStartOrFailsEndsTheWait) {
  int opened = 0;
  Status notStarted = BrowserLogin(
      [&](const std::string& url) -> Result<std::unique_ptr<platform::browser::Browser>> {
        ++opened;
        Opened(url);
        return Fail("exec: \"nobrowser\": no such file or directory");
      });
  ASSERT_FALSE(notStarted);
  EXPECT_THAT(notStarted.error().Message(), HasSubstr("nobrowser"));

  Status failed = BrowserLogin(
      [&](const std::string& url) -> Result<std::unique_ptr<platform::browser::Browser>> {
        ++opened;
        Opened(url);
        return std::unique_ptr<platform::browser::Browser>(
            std::make_unique<EndedBrowser>(Fail("xdg-open: exit status 3")));
      });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().Message(), "xdg-open: exit status 3");
  EXPECT_EQ(opened, 2);
  EXPECT_FALSE(LoadTokenFile());

  // The server of a failed login is gone: the port is free again.
  ASSERT_GT(port_, 0);
  EXPECT_TRUE(testing::ListenOn("127.0.0.1", port_));
}

TEST_F(BrowserLoginTest, PortTakenOpensNoBrowser) {
  auto holder = testing::ListenOn("127.0.0.1", 0);
  ASSERT_TRUE(holder);
  std::optional<testing::ScopedSetting> taken;
  taken.emplace("NORVIK_LOGIN_PORT", std::to_string(holder->port()));
  bool opened = false;
  Status s =
      BrowserLogin([&](const std::string&) -> Result<std::unique_ptr<platform::browser::Browser>> {
        opened = true;
        return Fail("not expected");
      });
  ASSERT_FALSE(s);
  EXPECT_THAT(s.error().Message(), HasSubstr("address already in use"));
  EXPECT_FALSE(opened);

  taken.emplace("NORVIK_LOGIN_PORT", "not-a-port");
  Status bad =
      BrowserLogin([&](const std::string&) -> Result<std::unique_ptr<platform::browser::Browser>> {
        opened = true;
        return Fail("not expected");
      });
  ASSERT_FALSE(bad);
  EXPECT_FALSE(opened);
}

}  // namespace
}  // namespace norvik::cli::auth
