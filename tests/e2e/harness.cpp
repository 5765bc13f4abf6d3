/*
 * Runs the CLI binary as a child process against the simulator, with an environment built from the
 * test's home directory, the simulator's URLs and fixed PATH and TZ. Run and RunAPI both go
 * through RunWithOptions, RunAPI adding the demo API credentials and SignIn writing a token file
 * instead. LoginPortRelay runs beside a test on its own thread, watching for a login URL file,
 * passing that URL's port to a callback and then letting a wrapper script continue. RequestsTo
 * filters the simulator's request log by path prefix, and ExpectGolden compares output with a
 * stored text or rewrites it.
 */
#include "e2e/harness.h"

#include <charconv>
#include <cstdlib>
#include <fstream>

#include "platform/url.h"
#include "sim/demo.h"
#include "support/paths.h"

namespace norvik::testing {

std::map<std::string, std::string> E2E::BaseEnv() const {
  // HOME points at the test's own directory, so configuration and the token file live there; TZ is
  // UTC so printed times match everywhere.
  return {
      {"HOME", home_.string()},
      {"ENDPOINT", sim_->Endpoint()},
      {"NORVIK_AUTH_URL", sim_->AuthURL()},
      {"NORVIK_STORE_UPLOAD_URL", sim_->StoreUploadURL()},
      {"PATH", "/usr/bin:/bin"},
      {"TZ", "UTC"},
  };
}

ProcessResult E2E::Run(const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& extraEnv,
                       const std::string& input) {
  ProcessOptions options;
  options.input = input;
  return RunWithOptions(args, extraEnv, std::move(options));
}

ProcessResult E2E::RunWithOptions(const std::vector<std::string>& args,
                                  const std::map<std::string, std::string>& extraEnv,
                                  ProcessOptions options) {
  options.env = BaseEnv();
  // extraEnv overrides the base; an empty value removes the variable instead, so {"TZ", ""} runs
  // with no TZ at all.
  for (const auto& [k, v] : extraEnv) {
    if (v.empty()) {
      options.env.erase(k);
    } else {
      options.env[k] = v;
    }
  }
  options.workingDir = home_.string();
  return RunProcess(NorvikBinary(), args, options);
}

ProcessResult E2E::RunAPI(const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& extraEnv) {
  auto env = extraEnv;
  // emplace does not overwrite, so a caller's own value for either key wins, and an empty one then
  // removes it in RunWithOptions.
  env.emplace("NORVIK_API_TOKEN", std::string(sim::demo::kAPIToken));
  env.emplace("NORVIK_API_SECRET", std::string(sim::demo::kAPISecret));
  return Run(args, env);
}

std::filesystem::path E2E::TokenFilePath() const {
  return home_ / ".norvik" / "Halvora.RefreshToken";
}

void E2E::WriteTokenFile(const std::string& json) const { WriteFile(TokenFilePath(), json); }

std::string E2E::ReadTokenFile() const { return ReadFile(TokenFilePath()); }

void E2E::SignIn(std::chrono::seconds ttl) {
  std::string user(sim::demo::kAdminEmail);
  // The simulator issues both tokens for the demo admin; ttl bounds how long the access token
  // stays valid.
  std::string access = sim_->IssueAccessToken(user, ttl);
  std::string refresh = sim_->IssueRefreshToken(user);
  // The file is written in the JSON shape the CLI reads from the token file path.
  WriteTokenFile(R"({"username":"Demo Admin","refresh_token":")" + refresh +
                 R"(","access_token":")" + access + R"(","from_web":true})");
}

// ---- LoginPortRelay ------------------------------------------------------------

namespace {

std::string Quoted(const std::string& word) { return "'" + word + "'"; }

// The port of "http://localhost:<port>/login", or 0.
int PortOf(const std::string& url) {
  auto parsed = platform::ParseURL(url);
  if (!parsed) return 0;
  int port = 0;
  const std::string& text = parsed->port;
  // The whole port text must parse: "8080" gives 8080, while "80x" or an absent port gives 0.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  return ec == std::errc() && end == text.data() + text.size() ? port : 0;
}

}  // namespace

LoginPortRelay::LoginPortRelay(std::filesystem::path prefix, std::function<void(int)> onPort)
    : prefix_(std::move(prefix)), onPort_(std::move(onPort)) {
  thread_ = std::thread([this] {
    const std::filesystem::path url = prefix_.string() + ".url";
    const std::filesystem::path go = prefix_.string() + ".go";
    // Polls every 5 ms until the destructor sets stop_; the callback runs on this thread.
    while (!stop_.load()) {
      if (std::filesystem::exists(url)) {
        std::string text = ReadFile(url);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        // Taken away before the browser may go on, so that the next login
        // of the same test is seen afresh.
        std::filesystem::remove(url);
        onPort_(PortOf(text));
        // Creating the .go file lets the waiting script carry on.
        std::ofstream(go).flush();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
}

LoginPortRelay::~LoginPortRelay() {
  // The thread sees stop_ within one poll interval, and join waits for it before the members go
  // away.
  stop_.store(true);
  thread_.join();
}

std::string LoginPortRelay::Wrap(const std::string& browser) const {
  std::string script = SourceDir().string() + "/tests/e2e/login_port_relay.sh";
  // The browser command is appended unquoted after the script and prefix, so it may carry its own
  // arguments.
  return "sh " + Quoted(script) + " " + Quoted(prefix_.string()) + " " + browser;
}

std::vector<sim::RecordedRequest> E2E::RequestsTo(std::string_view prefix) const {
  std::vector<sim::RecordedRequest> out;
  for (auto& r : sim_->Requests()) {
    if (r.path.starts_with(prefix)) out.push_back(std::move(r));
  }
  return out;
}

sim::RecordedRequest E2E::OnlyRequestTo(std::string_view prefix) const {
  auto requests = RequestsTo(prefix);
  EXPECT_EQ(requests.size(), 1u);
  // Same contract as the fixture's OnlyRequest: a failed expectation unless exactly one, and the
  // last request or an empty record.
  return requests.empty() ? sim::RecordedRequest{} : requests.back();
}

void ExpectGolden(const std::string& file, const std::string& actual) {
  const std::filesystem::path path = SourceDir() / "tests" / "e2e" / "golden" / file;
  const char* update = std::getenv("UPDATE_GOLDEN");
  // With UPDATE_GOLDEN=1 the text is written and the test marked skipped; the assertion macros
  // here return only from this helper.
  if (update != nullptr && std::string(update) == "1") {
    WriteFile(path, actual);
    GTEST_SKIP() << "wrote " << path;
  }
  ASSERT_TRUE(std::filesystem::exists(path)) << path << " is missing; run with UPDATE_GOLDEN=1";
  EXPECT_EQ(actual, ReadFile(path)) << "differs from " << path;
}

}  // namespace norvik::testing
