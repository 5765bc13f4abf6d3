#include "e2e/harness.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "sim/demo.h"

namespace norvik::testing {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

const platform::jwt::KeyPair& E2E::SharedKey() {
  static const platform::jwt::KeyPair key = [] {
    auto k = platform::jwt::KeyPair::Generate();
    if (!k) std::abort();
    return *k;
  }();
  return key;
}

void E2E::SetUp() {
  sim::Options options;
  options.signingKey = SharedKey();
  sim_ = std::make_unique<sim::Simulator>(options);
  ASSERT_TRUE(sim_->Start());
  char tmpl[] = "/tmp/norvik-e2e-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  home_ = tmpl;
}

void E2E::TearDown() {
  if (sim_) sim_->Stop();
  std::error_code ec;
  std::filesystem::remove_all(home_, ec);
}

std::map<std::string, std::string> E2E::BaseEnv() const {
  return {
      {"HOME", home_.string()},
      {"ENDPOINT", sim_->Endpoint()},
      {"NORVIK_AUTH_URL", sim_->AuthURL()},
      {"PATH", "/usr/bin:/bin"},
      {"TZ", "UTC"},
  };
}

ProcessResult E2E::Run(const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& extraEnv,
                       const std::string& input) {
  ProcessOptions options;
  options.env = BaseEnv();
  for (const auto& [k, v] : extraEnv) {
    if (v.empty()) {
      options.env.erase(k);
    } else {
      options.env[k] = v;
    }
  }
  options.input = input;
  options.workingDir = home_.string();
  return RunProcess(NORVIK_BINARY, args, options);
}

ProcessResult E2E::RunAPI(const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& extraEnv) {
  auto env = extraEnv;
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
  std::string access = sim_->IssueAccessToken(user, ttl);
  std::string refresh = sim_->IssueRefreshToken(user);
  WriteTokenFile(R"({"username":"Demo Admin","refresh_token":")" + refresh +
                 R"(","access_token":")" + access + R"(","from_web":true})");
}

}  // namespace norvik::testing
