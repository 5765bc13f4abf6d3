// User credentials end to end: the token file, its refresh through the
// identity provider, logout and who-am-I.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "e2e/harness.h"
#include "sim/demo.h"

namespace norvik::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class AuthTest : public E2E {
 protected:
  // Walks the recorded requests newest first, so it returns the auth token header of the latest
  // whoami call; it yields nullopt when no whoami call was recorded, which makes equality checks
  // against a stored token fail.
  std::optional<std::string> LastAuthToken() {
    auto requests = sim_->Requests();
    for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
      if (it->path == "/v1/whoami") return it->Header("X-Norvik-Auth-Token");
    }
    return std::nullopt;
  }
  // Counts calls to the identity provider's token endpoint across every recorded request; tests
  // use it to show a refresh happened exactly once, or not at all.
  int TokenRequests() {
    int n = 0;
    for (const auto& r : sim_->Requests()) n += r.path == "/idp/oauth/token" ? 1 : 0;
    return n;
  }
  // The stat result is ignored, so a missing file leaves the zeroed struct and yields 0; the mask
  // keeps only the permission bits, such as 0600.
  mode_t TokenFileMode() {
    struct stat st {};
    ::stat(TokenFilePath().c_str(), &st);
    return st.st_mode & 0777;
  }
};

// With an unexpired token the CLI must send the stored access token as is, and the token endpoint
// count must stay at 0.
TEST_F(AuthTest, UserModeWithAValidToken) {
  SignIn();
  auto file = nlohmann::json::parse(ReadTokenFile());
  auto r = Run({"auth", "whoami"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(LastAuthToken(), file["access_token"].get<std::string>());
  auto requests = sim_->Requests();
  // The header checks apply to the last recorded request, which is taken to be the whoami call.
  auto req = requests.back();
  EXPECT_EQ(req.Header("X-Norvik-Front-End"), "true");
  EXPECT_EQ(req.Header("X-Norvik-Refresh-Username"), "Demo Admin");
  EXPECT_EQ(TokenRequests(), 0);
}

TEST_F(AuthTest, ExpiredTokenIsRefreshed) {
  // A negative offset signs in with an access token that expired 60 seconds ago, forcing a refresh
  // on the next command.
  SignIn(std::chrono::seconds(-60));
  std::string before = ReadTokenFile();
  ::chmod(TokenFilePath().c_str(), 0644);

  auto r = Run({"auth", "whoami"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(TokenRequests(), 1);
  std::string after = ReadTokenFile();
  EXPECT_NE(after, before);
  auto file = nlohmann::json::parse(after);
  EXPECT_EQ(file["username"], std::string(sim::demo::kAdminName));
  EXPECT_EQ(file["from_web"], true);
  EXPECT_NE(file["refresh_token"], nlohmann::json::parse(before)["refresh_token"]);
  EXPECT_EQ(LastAuthToken(), file["access_token"].get<std::string>());
  // The file was widened to 0644 before the run, so 0600 here shows the refresh rewrote it with
  // owner-only permissions rather than keeping the old mode.
  EXPECT_EQ(TokenFileMode(), 0600u);
  // The file is written compact, without a final line break.
  EXPECT_EQ(after.find('\n'), std::string::npos);

  // The next command uses the new token without another refresh.
  auto again = Run({"auth", "whoami"});
  EXPECT_EQ(again.exitCode, 0);
  // The count stays at 1, so the refreshed token written to the file is reused as valid.
  EXPECT_EQ(TokenRequests(), 1);
}

TEST_F(AuthTest, RefreshAnswerWithoutRefreshTokenKeepsTheStoredOne) {
  SignIn(std::chrono::seconds(-60));
  std::string refresh = nlohmann::json::parse(ReadTokenFile())["refresh_token"];
  // The simulator now answers the refresh without a new refresh token, and the stored one must be
  // kept rather than dropped.
  sim_->SetRefreshTokenRotation(false);
  auto r = Run({"auth", "whoami"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(nlohmann::json::parse(ReadTokenFile())["refresh_token"], refresh);
}

TEST_F(AuthTest, FailedRefreshLeavesTheFileUnchanged) {
  struct Case {
    const char* name;
    sim::IdTokenMode mode;
    const char* message;
  };
  // Only the "refused" case keeps a valid ID token; its failure comes from the revoked refresh
  // token. Every other case fails on the ID token itself.
  const Case cases[] = {
      {"refused", sim::IdTokenMode::Valid, "the ID token is invalid"},
      {"audience", sim::IdTokenMode::OtherAudience, "the ID token is invalid"},
      {"issuer", sim::IdTokenMode::OtherIssuer, "the ID token is invalid"},
      {"expired", sim::IdTokenMode::Expired, "the ID token is invalid"},
      {"key", sim::IdTokenMode::OtherKey, "the ID token is invalid"},
      {"name", sim::IdTokenMode::WithoutName, "error parsing name from token profile"},
  };
  for (const auto& c : cases) {
    // Each case signs in afresh, so a case never sees the file left by the one before.
    SignIn(std::chrono::seconds(-60));
    std::string refresh = nlohmann::json::parse(ReadTokenFile())["refresh_token"];
    if (std::string(c.name) == "refused") sim_->RevokeRefreshToken(refresh);
    sim_->SetIdTokenMode(c.mode);
    std::string before = ReadTokenFile();
    auto r = Run({"auth", "whoami"});
    EXPECT_EQ(r.exitCode, 1) << c.name;
    EXPECT_THAT(r.err, HasSubstr(c.message)) << c.name;
    EXPECT_EQ(ReadTokenFile(), before) << c.name;
    // Neither the refresh token nor the access token shows in the error.
    EXPECT_THAT(r.err, Not(HasSubstr(refresh))) << c.name;
    EXPECT_THAT(r.err, Not(HasSubstr("eyJ"))) << c.name;
  }
}

TEST_F(AuthTest, UnreachableIdentityProvider) {
  SignIn(std::chrono::seconds(-60));
  std::string before = ReadTokenFile();
  // Nothing listens on loopback port 1, so the refresh cannot connect; the command fails and the
  // file stays byte for byte as before.
  auto r = Run({"auth", "whoami"}, {{"NORVIK_AUTH_URL", "http://127.0.0.1:1/idp"}});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(ReadTokenFile(), before);

  // A plain http identity provider URL also fails, and the error mentions https.
  auto plain = Run({"auth", "whoami"}, {{"NORVIK_AUTH_URL", "http://idp.example.com"}});
  EXPECT_EQ(plain.exitCode, 1);
  EXPECT_THAT(plain.err, HasSubstr("https"));
}

TEST_F(AuthTest, NoUsableTokensTellsTheUserToLogIn) {
  const std::string message =
      "Error: token file not found, or invalid. Please run `norvik auth login`";
  auto none = Run({"auth", "whoami"});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_THAT(none.err, HasSubstr(message));

  // An empty file and malformed JSON both give the same login prompt as a missing file.
  WriteTokenFile("");
  EXPECT_THAT(Run({"auth", "whoami"}).err, HasSubstr(message));
  WriteTokenFile("{not json");
  EXPECT_THAT(Run({"auth", "whoami"}).err, HasSubstr(message));
  // No exp claim counts as expired, and without a refresh token that is the end.
  WriteTokenFile(R"({"access_token":"eyJhbGciOiJub25lIn0.eyJzdWIiOiJ4In0.","username":"x"})");
  EXPECT_THAT(Run({"auth", "whoami"}).err, HasSubstr(message));
}

TEST_F(AuthTest, LogoutEmptiesTheFile) {
  SignIn();
  auto out = Run({"auth", "logout"});
  EXPECT_EQ(out.exitCode, 0);
  EXPECT_THAT(out.err, HasSubstr("Logged out."));
  // Logout truncates the file to zero bytes instead of deleting it; the next whoami then treats it
  // as unusable.
  EXPECT_TRUE(std::filesystem::exists(TokenFilePath()));
  EXPECT_EQ(std::filesystem::file_size(TokenFilePath()), 0u);

  auto after = Run({"auth", "whoami"});
  EXPECT_EQ(after.exitCode, 1);
  EXPECT_THAT(after.err, HasSubstr("Please run `norvik auth login`"));

  std::filesystem::remove(TokenFilePath());
  // Logout still succeeds and prints the same message when there is no token file at all.
  auto noFile = Run({"auth", "logout"});
  EXPECT_EQ(noFile.exitCode, 0);
  EXPECT_THAT(noFile.err, HasSubstr("Logged out."));
}

TEST_F(AuthTest, TokenFileFromTheEnvironment) {
  SignIn();
  // The token is copied out and the default file removed, so success can only come from the path
  // given in the environment variable.
  auto moved = home_ / "elsewhere" / "tokens.json";
  WriteFile(moved, ReadTokenFile());
  std::filesystem::remove(TokenFilePath());
  auto r = Run({"auth", "whoami"}, {{"NORVIK_ACCESS_TOKEN_FILENAME", moved.string()}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST_F(AuthTest, WhoAmIInTextAndJSON) {
  SignIn();
  auto text = Run({"auth", "whoami"});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  // The text output is a padded table: a header row and one data row, each starting with two
  // spaces.
  EXPECT_EQ(text.out,
            "  AUTHENTICATED BY  ORGANIZATION  \n"
            "  user              Demo Org      \n");

  auto json = Run({"auth", "whoami", "--json"});
  ASSERT_EQ(json.exitCode, 0);
  auto doc = nlohmann::json::parse(json.out);
  // The only line break is the final character, so the JSON is printed on one line followed by a
  // single newline.
  EXPECT_EQ(json.out.find('\n'), json.out.size() - 1);
  EXPECT_EQ(doc["authenticatedBy"], "user");
  EXPECT_EQ(doc["organizationName"], "Demo Org");
  EXPECT_EQ(doc["organization"], std::string(sim::demo::kOrganizationID));
  EXPECT_EQ(doc["role"], "admin");
  EXPECT_TRUE(doc["permissions"].is_array());
  // This pins the key order, with authenticatedBy first.
  EXPECT_EQ(json.out.substr(0, 19), "{\"authenticatedBy\":");
}

}  // namespace
}  // namespace norvik::testing
