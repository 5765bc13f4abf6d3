/*
 * Tests the token file's save, load and empty operations, the login flow through a swappable
 * mechanism, the choice of API credentials for a request, and URL resolution against the endpoint.
 * TokenFileTest gives each test its own temporary directory and points the token-path setting at a
 * file under it, so SaveTokenFile, LoadTokenFile and EmptyTokenFile all act on that path, which
 * UsePath can move within a test. FakeMechanism is a local object installed with
 * SetMechanismForTesting, and each test that installs it sets the mechanism back to nullptr at its
 * end. Tests that change the global options or the endpoint put them back before they return.
 */
#include "cli/auth/auth.h"

#include <gmock/gmock.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>

#include "cli/auth/token_store.h"
#include "cli/commands/root.h"
#include "cli/config/endpoint.h"
#include "cli/halvora/call.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace norvik::cli::auth {
namespace {

using ::testing::HasSubstr;

class TokenFileTest : public ::testing::Test {
 protected:
  // Two folders that do not exist yet lie between the temporary directory and the token file, so
  // the first save has to create them.
  void SetUp() override { UsePath(dir_ / "a" / "b" / "tokens"); }
  // Points the token file's setting at `path`.
  void UsePath(const std::filesystem::path& path) {
    path_ = path;
    setting_.reset();
    setting_.emplace("NORVIK_ACCESS_TOKEN_FILENAME", path_.string());
  }
  // Masks stat's mode with 07777, keeping the permission, setuid, setgid and sticky bits and
  // dropping the file-type bits; a failed stat leaves the zeroed struct, so a missing path reads
  // as mode 0.
  mode_t Mode(const std::filesystem::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
  }
  // Reads the whole token file as raw bytes; a missing file gives an empty string.
  std::string Content() {
    std::ifstream in(path_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Members are initialized in declaration order, so tmp_ exists before dir_ reads its path.
  testing::TempDir tmp_{"norvik-auth"};
  const std::filesystem::path dir_ = tmp_.path();
  std::filesystem::path path_;
  // Held in an optional so that UsePath can replace it; as the last member it is destroyed first,
  // so the setting is restored before the temporary directory goes.
  std::optional<testing::ScopedSetting> setting_;
};

TEST_F(TokenFileTest, WriteCreatesFoldersAndIsOwnerOnly) {
  // The record's fields are username, refresh token, access token and the from-web flag, in the
  // order the JSON below shows.
  ASSERT_TRUE(SaveTokenFile({"Ann", "r1", "a1", true}));
  EXPECT_EQ(Content(),
            R"({"username":"Ann","refresh_token":"r1","access_token":"a1","from_web":true})");
  EXPECT_EQ(Mode(path_), 0600u);
  // Only the file is narrowed; the folders the save had to create are left with mode 0755.
  EXPECT_EQ(Mode(path_.parent_path()), 0755u);

  // An older file with wider permissions is owner-only after the next write.
  ::chmod(path_.c_str(), 0644);
  // Empty strings and a false flag are left out of the JSON, so this record writes only its
  // refresh token.
  ASSERT_TRUE(SaveTokenFile({"", "r2", "", false}));
  EXPECT_EQ(Content(), R"({"refresh_token":"r2"})");
  EXPECT_EQ(Mode(path_), 0600u);
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path_.parent_path()),
                          std::filesystem::directory_iterator()),
            1);

  // Keys absent from the file load as empty fields.
  auto loaded = LoadTokenFile();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->RefreshToken, "r2");
  EXPECT_TRUE(loaded->Username.empty());
}

TEST_F(TokenFileTest, LoadFailures) {
  // With no file at all the load fails as well; at this point not even the folders exist.
  EXPECT_FALSE(LoadTokenFile());
  std::filesystem::create_directories(path_.parent_path());
  // Empty, cut-off, non-object and wrongly typed contents each fail to load; each text is streamed
  // into the failure message so that a failing case is named.
  for (const char* bad : {"", "{", "[1]", "{\"access_token\":5}"}) {
    // The temporary stream is closed at the end of its statement, so the text is on disk before
    // the load.
    std::ofstream(path_) << bad;
    EXPECT_FALSE(LoadTokenFile()) << bad;
  }
}

TEST_F(TokenFileTest, EmptyingKeepsTheFile) {
  EXPECT_TRUE(EmptyTokenFile());  // no file is fine
  ASSERT_TRUE(SaveTokenFile({"Ann", "r1", "a1", true}));
  ASSERT_TRUE(EmptyTokenFile());
  EXPECT_TRUE(std::filesystem::exists(path_));
  // Emptying truncates the file to zero bytes instead of removing it.
  EXPECT_EQ(std::filesystem::file_size(path_), 0u);
}

TEST_F(TokenFileTest, WriteFailureNamesThePath) {
  std::filesystem::create_directories(dir_ / "a");
  // A plain file stands where the token file's parent folder must be, so creating the folders
  // fails.
  std::ofstream(dir_ / "a" / "b") << "a file where a folder should be";
  auto s = SaveTokenFile({"Ann", "r1", "a1", true});
  ASSERT_FALSE(s);
  // Only the temporary directory's path is required in the message, not the exact part of the path
  // that failed.
  EXPECT_THAT(s.error().Message(), HasSubstr(dir_.string()));
}

// Reading must not wait for a writer of a FIFO or read a device without end:
// every operation on such a token path fails at once, and leaves it alone.
TEST_F(TokenFileTest, FIFOInTheFilesPlaceFailsAtOnce) {
  // The token path now lies directly in the temporary directory, so that directory holds nothing
  // but the FIFO.
  UsePath(dir_ / "fifo");
  ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
  const auto start = std::chrono::steady_clock::now();
  auto loaded = LoadTokenFile();
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().Message(), "read " + path_.string() + ": not a regular file");
  auto saved = SaveTokenFile({"Ann", "r1", "a1", true});
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().Message(), "open " + path_.string() + ": not a regular file");
  auto emptied = EmptyTokenFile();
  ASSERT_FALSE(emptied);
  EXPECT_EQ(emptied.error().Message(), "truncate " + path_.string() + ": not a regular file");
  // A blocking open of the FIFO would stall one of the three calls; staying under one second shows
  // that none of them waited.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_TRUE(std::filesystem::is_fifo(path_));
  // Nothing was left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(TokenFileTest, DeviceInTheFilesPlaceFailsAtOnce) {
  // On the system's devices only reading is tried, so nothing is written to them or truncated.
  for (const char* device : {"/dev/null", "/dev/zero"}) {
    UsePath(device);
    auto loaded = LoadTokenFile();
    ASSERT_FALSE(loaded) << device;
    EXPECT_EQ(loaded.error().Message(), std::string("read ") + device + ": not a regular file");
  }
  // A device of our own, so that nothing of the system's is at stake if it
  // were replaced: making one needs the privilege to.
  UsePath(dir_ / "null");
  // If the node cannot be made, the rest of the test is skipped rather than failed.
  if (::mknod(path_.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "cannot make a device node here";
  }
  auto saved = SaveTokenFile({"Ann", "r1", "a1", true});
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().Message(), "open " + path_.string() + ": not a regular file");
  EXPECT_TRUE(std::filesystem::is_character_file(path_));
  // Emptying a device fails too; its message is not pinned here.
  EXPECT_FALSE(EmptyTokenFile());
}

TEST_F(TokenFileTest, ALinkInTheFilesPlaceIsReplacedNotFollowed) {
  std::filesystem::create_directories(path_.parent_path());
  const auto target = dir_ / "elsewhere";
  std::ofstream(target) << "must stay";
  // Before the first save, the token path is a symbolic link to another file.
  std::filesystem::create_symlink(target, path_);
  ASSERT_TRUE(SaveTokenFile({"Ann", "r1", "a1", true}));
  // The save puts a regular file in the link's place, so the link is gone and its target keeps its
  // old content.
  EXPECT_FALSE(std::filesystem::is_symlink(path_));
  EXPECT_EQ(testing::ReadFile(target), "must stay");
  EXPECT_EQ(LoadTokenFile()->Username, "Ann");
}

// A mechanism that logs in by writing what it is given, or fails.
class FakeMechanism : public Auth0AuthMechanism {
 public:
  // Records every process it is asked for, in call order, then either fails with an auth error of
  // the no-processes type or saves `written` as the token file, so a successful login leaves
  // whatever the test put there.
  Status Authenticate(const Process& process) override {
    processes.push_back(process);
    if (!succeed) {
      return Fail(Error::Auth(std::string(kNoProcessesType), "no"));
    }
    return SaveTokenFile(written);
  }
  // Every process passed to Authenticate, across all calls.
  std::vector<Process> processes;
  // False by default, so a new fake refuses every process.
  bool succeed = false;
  // The record saved as the token file when a login succeeds.
  SavedRefreshTokenFile written;
};

TEST_F(TokenFileTest, UserAuthWithoutTokens) {
  FakeMechanism fake;
  SetMechanismForTesting(&fake);
  // With no processes to try and no token file, UserAuth fails with the login hint; the check of
  // fake.processes below shows that this call never reached the mechanism.
  auto none = UserAuth({});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().Message(),
            "token file not found, or invalid. Please run `norvik auth login`");

  auto refused = UserAuth({"browser"});
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().IsAuth());
  EXPECT_EQ(refused.error().Message(),
            "authentication mechanism doesn't provide processes for [browser]");
  // Only the second call reached the mechanism, once, for its single process.
  EXPECT_EQ(fake.processes, std::vector<Process>{"browser"});

  // A login that leaves no access token behind is no login.
  fake.succeed = true;
  // A username with empty refresh and access tokens.
  fake.written = {"Ann", "", "", true};
  auto empty = UserAuth({"browser"});
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().Message(), "couldn't authenticate");
  SetMechanismForTesting(nullptr);
}

TEST(AuthenticateTest, ExhaustedProcessesNameTheList) {
  FakeMechanism fake;
  SetMechanismForTesting(&fake);
  // Authenticate tries each process in the given order and, when all are refused, joins them with
  // spaces inside the brackets: "a" and "b" give [a b].
  auto s = Authenticate({"a", "b"});
  ASSERT_FALSE(s);
  EXPECT_TRUE(s.error().IsAuth());
  EXPECT_EQ(s.error().Message(), "authentication mechanism doesn't provide processes for [a b]");
  EXPECT_EQ(fake.processes, (std::vector<Process>{"a", "b"}));
  // An empty list gives empty brackets.
  EXPECT_EQ(Authenticate({}).error().Message(),
            "authentication mechanism doesn't provide processes for []");
  SetMechanismForTesting(nullptr);
}

// The API credentials come from the flags, else from their settings (the
// environment's, or here the store's), each on its own.
TEST(CreateAuthedRequestTest, APICredentialsFromTheFlagsElseTheSettings) {
  auto& globals = commands::Globals();
  // Globals() is shared by the whole process; this copy is assigned back at the end so the flags
  // set here do not reach later tests.
  const commands::GlobalOptions saved = globals;
  testing::ScopedSetting token("NORVIK_API_TOKEN", "token-of-setting");
  testing::ScopedSetting secret("NORVIK_API_SECRET", "secret-of-setting");

  auto fromSettings = CreateAuthedRequest();
  ASSERT_TRUE(fromSettings) << fromSettings.error().Message();
  EXPECT_EQ(fromSettings->Header("X-Norvik-API-Token"), "token-of-setting");
  EXPECT_EQ(fromSettings->Header("X-Norvik-API-Secret"), "secret-of-setting");

  // Setting only the token flag replaces only the token; the secret still comes from its setting.
  globals.apiToken = "token-of-flag";
  auto mixed = CreateAuthedRequest();
  ASSERT_TRUE(mixed) << mixed.error().Message();
  EXPECT_EQ(mixed->Header("X-Norvik-API-Token"), "token-of-flag");
  EXPECT_EQ(mixed->Header("X-Norvik-API-Secret"), "secret-of-setting");

  {
    // A setting given as the empty string counts as not given, which leaves a token with no
    // secret; the inner scope restores the secret setting.
    testing::ScopedSetting noSecret("NORVIK_API_SECRET", "");
    auto half = CreateAuthedRequest();
    ASSERT_FALSE(half);
    EXPECT_EQ(half.error().Message(), "API Token and API Secret must both be provided");
  }
  globals = saved;
}

TEST(ResolveURLTest, JoinsWithTheEndpoint) {
  struct Case {
    const char* endpoint;
    const char* url;
    const char* want;
  };
  // A trailing slash on the endpoint is not doubled, the endpoint's query is dropped, the relative
  // URL's escapes such as %2F and %252B pass through undecoded, and an absolute URL ignores the
  // endpoint.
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
  // With an empty endpoint, relative URLs fail but absolute ones still resolve.
  config::SetEndpointForTesting("");
  auto none = halvora::ResolveURL("whoami");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().Message(),
            "This tool doesn't have a ServerEndpoint set! Contact Norvik support");
  EXPECT_TRUE(halvora::ResolveURL("http://abs.example.com/x"));
}

}  // namespace
}  // namespace norvik::cli::auth
