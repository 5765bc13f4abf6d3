// The call path end to end: what reaches the service, and what the user sees
// when the service fails.
#include <gmock/gmock.h>

#include "e2e/harness.h"
#include "sim/demo.h"
#include "sim/demo_fleet.h"

namespace norvik::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Fixture for the call path, adding a lookup of the newest whoami request.
class CallTest : public E2E {
 protected:
  // Scans from the newest request back, so in a test with several commands it returns the one just
  // run. A miss is a non-fatal failure that returns an empty request.
  sim::RecordedRequest LastWhoAmI() {
    auto requests = sim_->Requests();
    for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
      if (it->path == "/v1/whoami") return *it;
    }
    ADD_FAILURE() << "no whoami request arrived";
    return {};
  }
};

TEST_F(CallTest, APIModeHeaders) {
  auto r = RunAPI({"auth", "whoami"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto req = LastWhoAmI();
  EXPECT_EQ(req.method, "GET");
  // In API mode the token and secret travel as headers holding the demo credentials.
  EXPECT_EQ(req.Header("X-Norvik-Api-Token"), std::string(sim::demo::kAPIToken));
  EXPECT_EQ(req.Header("X-Norvik-Api-Secret"), std::string(sim::demo::kAPISecret));
  // The client identification headers are fixed texts compared exactly.
  EXPECT_EQ(req.Header("X-Norvik-Client"), "Norvik Halvora Customer CLI 1.0 c0263f8b");
  EXPECT_EQ(req.Header("User-Agent"), "norvik CLI c0263f8b");
  // Plain API mode sends neither a user token nor an impersonation header.
  EXPECT_FALSE(req.HasHeader("X-Norvik-Auth-Token"));
  EXPECT_FALSE(req.HasHeader("X-Norvik-Impersonate-User"));
  // The header names travel in their canonical form.
  bool canonical = false;
  // Recorded names are compared exactly, so only the canonical spelling X-Norvik-Api-Token sets
  // the flag.
  for (const auto& [name, value] : req.headers) canonical |= name == "X-Norvik-Api-Token";
  EXPECT_TRUE(canonical);
}

TEST_F(CallTest, FlagWinsOverEnvironmentAndBothAreNeeded) {
  // The token comes from the flag and the secret from the environment. The environment token is
  // ignored because the flag wins; success shows the right token went out.
  auto mixed = Run({"auth", "whoami", "--apitoken", std::string(sim::demo::kAPIToken)},
                   {{"NORVIK_API_SECRET", std::string(sim::demo::kAPISecret)},
                    {"NORVIK_API_TOKEN", "not-this-one"}});
  EXPECT_EQ(mixed.exitCode, 0) << mixed.err;

  sim_->ClearRequests();
  // A token without a secret is refused before any request is made.
  auto half = Run({"auth", "whoami", "--apitoken", "X"});
  EXPECT_EQ(half.exitCode, 1);
  EXPECT_THAT(half.err, HasSubstr("Error: API Token and API Secret must both be provided"));
  EXPECT_TRUE(sim_->Requests().empty());
}

TEST_F(CallTest, APIModeNeverTouchesTheTokenFile) {
  WriteTokenFile("{\"access_token\":\"not-a-jwt\"}");
  // The write time is kept so that even a rewrite with the same content would be caught.
  auto before = std::filesystem::last_write_time(TokenFilePath());
  auto r = RunAPI({"auth", "whoami"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(ReadTokenFile(), "{\"access_token\":\"not-a-jwt\"}");
  EXPECT_EQ(std::filesystem::last_write_time(TokenFilePath()), before);
}

TEST_F(CallTest, ImpersonationInBothModes) {
  // -v makes the command log the impersonation target to stderr.
  auto api = RunAPI({"auth", "whoami", "--impersonate", std::string(sim::demo::kAdminEmail), "-v"});
  EXPECT_EQ(api.exitCode, 0) << api.err;
  EXPECT_EQ(LastWhoAmI().Header("X-Norvik-Impersonate-User"), std::string(sim::demo::kAdminEmail));
  EXPECT_THAT(api.err,
              HasSubstr("Trying to impersonate user: " + std::string(sim::demo::kAdminEmail)));

  // After SignIn the command runs in user mode, and the short -i sets the same header.
  SignIn();
  auto user = Run({"auth", "whoami", "-i", std::string(sim::demo::kAdminEmail)});
  EXPECT_EQ(user.exitCode, 0) << user.err;
  EXPECT_EQ(LastWhoAmI().Header("X-Norvik-Impersonate-User"), std::string(sim::demo::kAdminEmail));

  // Without the flag, verbose mode reports that no impersonation is used.
  auto none = RunAPI({"auth", "whoami", "-v"});
  EXPECT_THAT(none.err, HasSubstr("No impersonation"));
}

TEST_F(CallTest, APIErrorWithAndWithoutBody) {
  // The body arrives with leading spaces and a trailing newline; the error shows it trimmed.
  sim_->SetFault("GET /v1/whoami",
                 sim::Fault::WithStatus(404, "  {\"error\":\"not found\",\"message\":\"nope\"}\n"));
  auto withBody = RunAPI({"auth", "whoami"});
  EXPECT_EQ(withBody.exitCode, 1);
  EXPECT_THAT(withBody.err,
              HasSubstr("Error: API Error - {\"error\":\"not found\",\"message\":\"nope\"}\n"));
  // The usage text follows the API error.
  EXPECT_THAT(withBody.err, HasSubstr("Usage:"));

  sim_->SetFault("GET /v1/whoami", sim::Fault::WithEmptyBody(500));
  auto empty = RunAPI({"auth", "whoami"});
  EXPECT_EQ(empty.exitCode, 1);
  EXPECT_THAT(empty.err,
              HasSubstr("Error: API Error - Status: 500, Message: 500 Internal Server Error\n"));
}

// An error answer without a body shows the status line as the service sent
// it, not a standard text in its place, whichever way the request went out.
TEST_F(CallTest, AnEmptyErrorAnswerShowsTheServicesOwnStatusLine) {
  const std::string serial(sim::demo::kFullGateway);
  // config create needs a file on disk, so a minimal TIME document is written into the test's
  // home.
  const std::string file = (home_ / "time.json").string();
  WriteFile(file, R"({"type":"TIME"})");
  struct Case {
    const char* name;
    const char* route;
    std::vector<std::string> args;
  };
  // The cases cover the ways a request can go out: a plain call, a call outside the call log, a
  // streamed request body and a streamed answer.
  const Case cases[] = {
      {"call", "GET /v1/whoami", {"auth", "whoami"}},
      {"outside the call log",
       "PUT /v1/gateways/{serial}/eapmode",
       {"gateway", "eapmode", serial, "--disable"}},
      {"streamed body",
       "POST /v1/configurations",
       {"config", "create", "--serial", serial, "--filename", file}},
      {"streamed answer",
       "GET /v1/gateways/{serial}/logs/{requestId}",
       {"gateway", "logs", serial}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim_->ClearFaults();
    // A 429 with a non-standard reason phrase. The expected message uses that phrase, not a
    // standard one for the code.
    sim_->SetFault(c.route, sim::Fault::WithReason(429, "Slow Down - quota 100/min"));
    auto r = RunAPI(c.args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr("Error: API Error - Status: 429, Message: 429 Slow Down - quota "
                                 "100/min\n"));
  }
}

TEST_F(CallTest, ServiceTextCannotDriveTheTerminal) {
  // The body holds an escape sequence ended by BEL, a tab and a newline.
  sim_->SetFault("GET /v1/whoami",
                 sim::Fault::WithStatus(400, "bad \x1b]0;owned\x07 request\tplease\nthanks"));
  auto r = RunAPI({"auth", "whoami"});
  EXPECT_EQ(r.exitCode, 1);
  // ESC and BEL are printed as the literal texts \x1b and \x07, while the tab and newline are kept
  // as they are.
  EXPECT_THAT(r.err, HasSubstr("API Error - bad \\x1b]0;owned\\x07 request\tplease\nthanks"));
  EXPECT_THAT(r.err, Not(HasSubstr("\x1b")));
}

TEST_F(CallTest, RedirectIsNotFollowed) {
  // The redirect points at another path on the same simulator.
  sim_->SetFault("GET /v1/whoami", sim::Fault::RedirectTo(sim_->Endpoint() + "/elsewhere"));
  auto r = RunAPI({"auth", "whoami"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_THAT(r.err, HasSubstr("Error: error sending request to server - "));
  EXPECT_THAT(r.err, HasSubstr("auto redirect is disabled"));
  // No request reached the redirect's target.
  for (const auto& req : sim_->Requests()) EXPECT_NE(req.path, "/v1/elsewhere");
}

TEST_F(CallTest, TransportFailures) {
  // A dropped connection and a cut-off body both count as transport failures, not parsing errors.
  for (auto fault : {sim::Fault::DropConnection(), sim::Fault::TruncatedBody()}) {
    sim_->SetFault("GET /v1/whoami", fault);
    auto r = RunAPI({"auth", "whoami"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr("Error: error sending request to server - "));
  }
}

TEST_F(CallTest, UndecodableAnswer) {
  sim_->SetFault("GET /v1/whoami", sim::Fault::NonJSON("<html>oops</html>"));
  auto r = RunAPI({"auth", "whoami"});
  EXPECT_EQ(r.exitCode, 1);
  // The URL in the message is the endpoint joined with /whoami, followed by the raw body.
  EXPECT_THAT(r.err, HasSubstr("Error: couldn't understand response from server: " +
                               sim_->Endpoint() + "/whoami - response: <html>oops</html>"));
}

TEST_F(CallTest, EndpointPathJoinsWithOneSlash) {
  // With a trailing slash on the endpoint, the target still comes out as /v1/whoami with a single
  // slash.
  auto r = RunAPI({"auth", "whoami"}, {{"ENDPOINT", sim_->Endpoint() + "/"}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(LastWhoAmI().target, "/v1/whoami");
}

}  // namespace
}  // namespace norvik::testing
