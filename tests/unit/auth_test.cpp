#include "cli/auth/auth.h"

#include <gmock/gmock.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "cli/auth/token_store.h"
#include "cli/config/endpoint.h"
#include "cli/halvora/call.h"
#include "platform/config_store.h"

namespace norvik::cli::auth {
namespace {

using ::testing::HasSubstr;

class TokenFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/norvik-auth-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    path_ = dir_ / "a" / "b" / "tokens";
    platform::Config().Set("NORVIK_ACCESS_TOKEN_FILENAME", path_.string());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  mode_t Mode(const std::filesystem::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
  }
  std::string Content() {
    std::ifstream in(path_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path dir_;
  std::filesystem::path path_;
};

TEST_F(TokenFileTest, WriteCreatesFoldersAndIsOwnerOnly) {
  ASSERT_TRUE(SaveTokenFile({"Ann", "r1", "a1", true}));
  EXPECT_EQ(Content(),
            R"({"username":"Ann","refresh_token":"r1","access_token":"a1","from_web":true})");
  EXPECT_EQ(Mode(path_), 0600u);
  EXPECT_EQ(Mode(path_.parent_path()), 0755u);

  // An older file with wider permissions is owner-only after the next write.
  ::chmod(path_.c_str(), 0644);
  ASSERT_TRUE(SaveTokenFile({"", "r2", "", false}));
  EXPECT_EQ(Content(), R"({"refresh_token":"r2"})");
  EXPECT_EQ(Mode(path_), 0600u);
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path_.parent_path()),
                          std::filesystem::directory_iterator()),
            1);

  auto loaded = LoadTokenFile();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->RefreshToken, "r2");
  EXPECT_TRUE(loaded->Username.empty());
}

TEST_F(TokenFileTest, LoadFailures) {
  EXPECT_FALSE(LoadTokenFile());
  std::filesystem::create_directories(path_.parent_path());
  for (const char* bad : {"", "{", "[1]", "{\"access_token\":5}"}) {
    std::ofstream(path_) << bad;
    EXPECT_FALSE(LoadTokenFile()) << bad;
  }
}

TEST_F(TokenFileTest, EmptyingKeepsTheFile) {
  EXPECT_TRUE(EmptyTokenFile());  // no file is fine
  ASSERT_TRUE(SaveTokenFile({"Ann", "r1", "a1", true}));
  ASSERT_TRUE(EmptyTokenFile());
  EXPECT_TRUE(std::filesystem::exists(path_));
  EXPECT_EQ(std::filesystem::file_size(path_), 0u);
}

TEST_F(TokenFileTest, WriteFailureNamesThePath) {
  std::filesystem::create_directories(dir_ / "a");
  std::ofstream(dir_ / "a" / "b") << "a file where a folder should be";
  auto s = SaveTokenFile({"Ann", "r1", "a1", true});
  ASSERT_FALSE(s);
  EXPECT_THAT(s.error().Message(), HasSubstr(dir_.string()));
}

// A mechanism that logs in by writing what it is given, or fails.
class FakeMechanism : public Auth0AuthMechanism {
 public:
  Status Authenticate(const Process& process) override {
    processes.push_back(process);
    if (!succeed) {
      return Fail(Error::Auth(std::string(kNoProcessesType), "no"));
    }
    return SaveTokenFile(written);
  }
  std::vector<Process> processes;
  bool succeed = false;
  SavedRefreshTokenFile written;
};

TEST_F(TokenFileTest, UserAuthWithoutTokens) {
  FakeMechanism fake;
  SetMechanismForTesting(&fake);
  auto none = UserAuth({});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().Message(),
            "token file not found, or invalid. Please run `norvik auth login`");

  auto refused = UserAuth({"browser"});
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().IsAuth());
  EXPECT_EQ(refused.error().Message(),
            "authentication mechanism doesn't provide processes for [browser]");
  EXPECT_EQ(fake.processes, std::vector<Process>{"browser"});

  // A login that leaves no access token behind is no login.
  fake.succeed = true;
  fake.written = {"Ann", "", "", true};
  auto empty = UserAuth({"browser"});
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().Message(), "couldn't authenticate");
  SetMechanismForTesting(nullptr);
}

TEST(AuthenticateTest, ExhaustedProcessesNameTheList) {
  FakeMechanism fake;
  SetMechanismForTesting(&fake);
  auto s = Authenticate({"a", "b"});
  ASSERT_FALSE(s);
  EXPECT_TRUE(s.error().IsAuth());
  EXPECT_EQ(s.error().Message(), "authentication mechanism doesn't provide processes for [a b]");
  EXPECT_EQ(fake.processes, (std::vector<Process>{"a", "b"}));
  EXPECT_EQ(Authenticate({}).error().Message(),
            "authentication mechanism doesn't provide processes for []");
  SetMechanismForTesting(nullptr);
}

TEST(ResolveURLTest, JoinsWithTheEndpoint) {
  struct Case {
    const char* endpoint;
    const char* url;
    const char* want;
  };
  const Case cases[] = {
      {"https://api.example.com/v1", "gateways/ABC123/reboot",
       "https://api.example.com/v1/gateways/ABC123/reboot"},
      {"https://api.example.com/v1/", "gateways/ABC123/reboot",
       "https://api.example.com/v1/gateways/ABC123/reboot"},
      {"http://127.0.0.1:8080/v1?drop=me", "sites/a%2Fb?x=a%252B",
       "http://127.0.0.1:8080/v1/sites/a%2Fb?x=a%252B"},
      {"https://api.example.com", "whoami", "https://api.example.com/whoami"},
      {"https://api.example.com/v1", "http://other.example.com/x", "http://other.example.com/x"},
  };
  for (const auto& c : cases) {
    config::SetEndpointForTesting(c.endpoint);
    auto got = halvora::ResolveURL(c.url);
    ASSERT_TRUE(got) << c.url;
    EXPECT_EQ(*got, c.want);
  }
  config::SetEndpointForTesting("");
  auto none = halvora::ResolveURL("whoami");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().Message(),
            "This tool doesn't have a ServerEndpoint set! Contact Norvik support");
  EXPECT_TRUE(halvora::ResolveURL("http://abs.example.com/x"));
}

}  // namespace
}  // namespace norvik::cli::auth
