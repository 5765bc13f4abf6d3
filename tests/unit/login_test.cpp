#include "cli/auth/login.h"

#include <gmock/gmock.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "cli/auth/auth.h"
#include "cli/auth/token_store.h"
#include "cli/auth/web.h"
#include "cli/config/endpoint.h"
#include "cli/prompt/prompt.h"
#include "platform/config_store.h"
#include "platform/url.h"
#include "sim/simulator.h"
#include "unit/sim_test_client.h"
#include "unit/web_test_support.h"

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
        std::string next = webtest::LocationOf(got.headers);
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

class BrowserLoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Options options;
    options.signingKey = webtest::SharedSigningKey();
    sim_ = std::make_unique<sim::Simulator>(options);
    ASSERT_TRUE(sim_->Start());
    port_ = webtest::FreeLoopbackPort();
    ASSERT_GT(port_, 0);
    sim_->SetLoginPort(port_);
    ::setenv("NORVIK_LOGIN_PORT", std::to_string(port_).c_str(), 1);
    ::setenv("NORVIK_AUTH_URL", sim_->AuthURL().c_str(), 1);
    config::SetEndpointForTesting(sim_->Endpoint());
    char tmpl[] = "/tmp/norvik-login-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    platform::Config().Set("NORVIK_ACCESS_TOKEN_FILENAME", (dir_ / "tokens").string());
  }
  void TearDown() override {
    prompt::Terminal::UseStandardStreams();
    ::unsetenv("NORVIK_LOGIN_PORT");
    ::unsetenv("NORVIK_AUTH_URL");
    sim_->Stop();
    std::filesystem::remove_all(dir_);
  }

  // Opens a FollowingBrowser and keeps a pointer to it.
  BrowserOpener Following() {
    return [this](const std::string& url) -> Result<std::unique_ptr<platform::browser::Browser>> {
      openedURL_ = url;
      auto b = std::make_unique<FollowingBrowser>(url);
      browser_ = b.get();
      return std::unique_ptr<platform::browser::Browser>(std::move(b));
    };
  }

  std::unique_ptr<sim::Simulator> sim_;
  int port_ = 0;
  std::filesystem::path dir_;
  std::string openedURL_;
  FollowingBrowser* browser_ = nullptr;
};

TEST_F(BrowserLoginTest, LogsInThroughTheBrowserAndWaitsForEnter) {
  std::istringstream in("\nlater answers stay unread\n");
  std::ostringstream out;
  prompt::Terminal::SetForTesting(in, out);

  Status s = BrowserLogin(Following());
  ASSERT_TRUE(s) << s.error().Message();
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
  Status notStarted =
      BrowserLogin([&](const std::string&) -> Result<std::unique_ptr<platform::browser::Browser>> {
        ++opened;
        return Fail("exec: \"nobrowser\": no such file or directory");
      });
  ASSERT_FALSE(notStarted);
  EXPECT_THAT(notStarted.error().Message(), HasSubstr("nobrowser"));

  Status failed =
      BrowserLogin([&](const std::string&) -> Result<std::unique_ptr<platform::browser::Browser>> {
        ++opened;
        return std::unique_ptr<platform::browser::Browser>(
            std::make_unique<EndedBrowser>(Fail("xdg-open: exit status 3")));
      });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().Message(), "xdg-open: exit status 3");
  EXPECT_EQ(opened, 2);
  EXPECT_FALSE(LoadTokenFile());

  // The server of a failed login is gone: the port is free again.
  EXPECT_TRUE(webtest::ListenOn("127.0.0.1", port_));
}

TEST_F(BrowserLoginTest, PortTakenOpensNoBrowser) {
  auto holder = webtest::ListenOn("127.0.0.1", port_);
  ASSERT_TRUE(holder);
  bool opened = false;
  Status s =
      BrowserLogin([&](const std::string&) -> Result<std::unique_ptr<platform::browser::Browser>> {
        opened = true;
        return Fail("not expected");
      });
  ASSERT_FALSE(s);
  EXPECT_THAT(s.error().Message(), HasSubstr("address already in use"));
  EXPECT_FALSE(opened);

  ::setenv("NORVIK_LOGIN_PORT", "not-a-port", 1);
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
