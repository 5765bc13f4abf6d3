#include "cli/auth/login.h"

#include <chrono>
#include <cstdio>

#include "cli/auth/auth.h"
#include "cli/auth/web.h"
#include "cli/prompt/prompt.h"
#include "platform/log.h"

namespace norvik::cli::auth {

namespace log = platform::log;

namespace {

// How often the wait for the login looks at whether the browser command has
// failed; the login itself ends the wait at once.
constexpr std::chrono::milliseconds kBrowserCheck{50};

void ServerFailed(const Error& error) {
  std::string line = platform::Sprintf("Server failed: %s\n", error);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

Status BrowserLogin(const BrowserOpener& open) {
  auto port = LoginPort();
  if (!port) {
    ServerFailed(port.error());
    return Fail(port.error());
  }
  auto quit = std::make_shared<QuitSignal>();
  Web web(*port, quit);
  // Listening comes first: a browser sent to a port that another program
  // holds would hand that program the authorization code.
  if (Status s = web.Run(); !s) {
    ServerFailed(s.error());
    return s;
  }

  log::Info("Opening a web browser to complete authentication. Please log in using the browser.");
  auto browser = open(web.LoginURL());
  if (!browser) {
    log::Debugf("  error opening the browser: %v", browser.error());
    return Fail(browser.error());
  }

  bool browserDone = false;
  while (true) {
    if (auto outcome = quit->WaitFor(kBrowserCheck)) {
      if (!*outcome) return *outcome;
      break;
    }
    if (browserDone) continue;
    if (auto ended = (*browser)->Ended()) {
      if (!*ended) {
        log::Debugf("  error opening the browser: %v", ended->error());
        return *ended;
      }
      // The opener handed the page to a browser and left; keep waiting.
      browserDone = true;
    }
  }

  log::Info("You're logged in! Press enter to continue.");
  auto line = prompt::Terminal::Get().ReadLine();
  if (!line) return Fail(line.error());
  return {};
}

Status Auth0AuthMechanism::Authenticate(const Process&) {
  // Every process name leads to the browser login.
  return BrowserLogin(platform::browser::Open);
}

}  // namespace norvik::cli::auth
