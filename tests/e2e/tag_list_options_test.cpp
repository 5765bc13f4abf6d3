// The global options, credentials and failure paths of the simplest read
// command, `tag list`, as a user meets them.
#include <gmock/gmock.h>

#include "e2e/harness.h"
#include "sim/demo.h"

namespace norvik::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// The demo key pair the simulator accepts; the secret also serves as the string that must never
// appear in verbose or error output.
const std::string kToken(sim::demo::kAPIToken);
const std::string kSecret(sim::demo::kAPISecret);
const std::string kAdmin(sim::demo::kAdminEmail);

// The demo organization's tags in the text view: two leading spaces, each column as wide as its
// widest cell plus two (TAG is eight wide, from region at six), and FOR SITES true only for region
// and tier.
constexpr const char* kText =
    "  TAG     FOR SITES  \n"
    "  bench   false      \n"
    "  floor   false      \n"
    "  line    false      \n"
    "  region  true       \n"
    "  tier    true       \n";

class TagListOptionsTest : public E2E {
 protected:
  // Only requests whose path is exactly /v1/tags count, so a test can prove a command sent
  // nothing, or sent one request carrying the expected headers.
  std::vector<sim::RecordedRequest> TagRequests() {
    std::vector<sim::RecordedRequest> out;
    for (auto& r : sim_->Requests()) {
      if (r.path == "/v1/tags") out.push_back(std::move(r));
    }
    return out;
  }
  // Neither the environment's key pair nor a token file.
  ProcessResult RunWithout(const std::vector<std::string>& args) {
    // Empty values blank the key pair the environment would otherwise hold, so the command can
    // authenticate only with flags given in args or a token stored by SignIn.
    return Run(args, {{"NORVIK_API_TOKEN", ""}, {"NORVIK_API_SECRET", ""}});
  }
  // Reference JSON output for the other checks; a failed exit is recorded, but whatever was
  // printed is still returned for comparison.
  std::string JSONLine() {
    auto r = RunAPI({"tag", "list", "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
  }
};

TEST_F(TagListOptionsTest, JSONFlagAnywhereAndFromTheConfigurationFile) {
  const std::string json = JSONLine();
  EXPECT_THAT(json, StartsWith("{\"tags\":["));
  // The JSON view is a single line: its only newline is the last character.
  EXPECT_EQ(json.find('\n'), json.size() - 1);
  // The short flag works before the group, between group and verb, or after the verb, and the
  // alias t works with the long flag; each must print exactly the reference bytes.
  for (const auto& args : std::vector<std::vector<std::string>>{{"-j", "tag", "list"},
                                                                {"tag", "-j", "list"},
                                                                {"tag", "list", "-j"},
                                                                {"--json", "t", "list"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    EXPECT_EQ(RunAPI(args).out, json);
  }

  // outputJSON in the file --config names; without the option the file is
  // not read, and the view is text.
  WriteFile(home_ / "conf" / "norvik.toml", "outputJSON = true\n");
  // --config and its short form -c both load the file, and its outputJSON setting switches the
  // view to JSON.
  auto fromFile = RunAPI({"tag", "list", "--config", (home_ / "conf" / "norvik.toml").string()});
  EXPECT_EQ(fromFile.exitCode, 0) << fromFile.err;
  EXPECT_EQ(fromFile.out, json);
  EXPECT_EQ(RunAPI({"tag", "list", "-c", (home_ / "conf" / "norvik.toml").string()}).out, json);
  // With no --config, the file written above is ignored and the default text view comes back.
  EXPECT_EQ(RunAPI({"tag", "list"}).out, kText);
  // An OUTPUTJSON variable set to true selects JSON with neither the flag nor the file.
  EXPECT_EQ(RunAPI({"tag", "list"}, {{"OUTPUTJSON", "true"}}).out, json);
}

TEST_F(TagListOptionsTest, SilentAndVerbose) {
  auto silent = RunAPI({"tag", "list", "--silent"});
  EXPECT_EQ(silent.exitCode, 0);
  EXPECT_EQ(silent.out, "");
  EXPECT_EQ(silent.err, "");
  // Silent wins over both -j and -v together, printing nothing at all.
  EXPECT_EQ(RunAPI({"-s", "tag", "list", "-j", "-v"}).out, "");
  // Both silent runs still reached the service, so silence hides only output, not the request.
  EXPECT_EQ(TagRequests().size(), 2u);

  // A failure is still said, silent or not.
  sim_->SetFault("GET /v1/tags", sim::Fault::WithEmptyBody(500));
  // Even with -s, the error reaches stderr and the exit code is 1.
  auto failing = RunAPI({"tag", "list", "-s"});
  EXPECT_EQ(failing.exitCode, 1);
  EXPECT_EQ(failing.out, "");
  EXPECT_THAT(failing.err, StartsWith("Error: API Error - Status: 500"));
  // Faults stay set until cleared, so the runs below must see the normal list again.
  sim_->ClearFaults();

  auto quiet = RunAPI({"tag", "list"});
  EXPECT_EQ(quiet.err, "");
  auto verbose = RunAPI({"tag", "list", "--verbose"});
  EXPECT_EQ(verbose.out, kText);
  // Verbose logging writes the call's method and URL and the build version to stderr, while stdout
  // keeps the plain table and the secret is not echoed.
  EXPECT_THAT(verbose.err, HasSubstr("Halvora call GET " + sim_->Endpoint() + "/tags"));
  EXPECT_THAT(verbose.err, HasSubstr("Version: 1.0 Build Time:"));
  EXPECT_THAT(verbose.err, Not(HasSubstr(kSecret)));
  EXPECT_THAT(RunAPI({"-v", "tag", "list"}).err, HasSubstr("Halvora call GET "));
}

TEST_F(TagListOptionsTest, APIKeyPairFromFlagsOrEnvironment) {
  // Both flags together make a full pair: the request carries the token and secret headers and no
  // user auth token header.
  auto flags = RunWithout({"tag", "list", "--apitoken", kToken, "--apisecret", kSecret});
  EXPECT_EQ(flags.exitCode, 0) << flags.err;
  EXPECT_EQ(flags.out, kText);
  auto requests = TagRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Header("X-Norvik-Api-Token"), kToken);
  EXPECT_EQ(requests[0].Header("X-Norvik-Api-Secret"), kSecret);
  EXPECT_FALSE(requests[0].HasHeader("X-Norvik-Auth-Token"));

  // Half a pair is refused before anything is sent.
  sim_->ClearRequests();
  // Only the secret is given, so the local check fails and TagRequests stays empty.
  auto half = RunWithout({"tag", "list", "--apisecret", kSecret});
  EXPECT_EQ(half.exitCode, 1);
  EXPECT_THAT(half.err, StartsWith("Error: API Token and API Secret must both be provided"));
  EXPECT_TRUE(TagRequests().empty());

  // A secret the service does not know: its refusal, without the secret.
  auto wrong = RunAPI({"tag", "list"}, {{"NORVIK_API_SECRET", "not-the-secret"}});
  // The environment's token stays and only the secret is replaced, so the service's own
  // unauthorized body is printed verbatim while the wrong secret appears nowhere in stderr.
  EXPECT_EQ(wrong.exitCode, 1);
  EXPECT_THAT(wrong.err, StartsWith("Error: API Error - {\"error\":\"unauthorized\",\"message\":"
                                    "\"invalid API token or API secret\"}"));
  EXPECT_THAT(wrong.err, Not(HasSubstr("not-the-secret")));
  EXPECT_EQ(wrong.out, "");
}

TEST_F(TagListOptionsTest, StoredUserTokenOrNone) {
  // With no key pair and no token file yet, the command stops before any request and points at the
  // login command.
  auto none = RunWithout({"tag", "list"});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_THAT(
      none.err,
      StartsWith("Error: token file not found, or invalid. Please run `norvik auth login`"));
  EXPECT_TRUE(TagRequests().empty());

  // After SignIn, the stored user token is sent in the auth token header instead of the key pair
  // headers.
  SignIn();
  auto user = RunWithout({"tag", "list"});
  EXPECT_EQ(user.exitCode, 0) << user.err;
  EXPECT_EQ(user.out, kText);
  auto requests = TagRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].HasHeader("X-Norvik-Auth-Token"));
  EXPECT_FALSE(requests[0].HasHeader("X-Norvik-Api-Token"));

  // An expired token is refreshed first, and the list still comes.
  SignIn(std::chrono::seconds(-60));
  auto refreshed = RunWithout({"tag", "list", "-j"});
  EXPECT_EQ(refreshed.exitCode, 0) << refreshed.err;
  EXPECT_THAT(refreshed.out, StartsWith("{\"tags\":"));
}

// The list of the organization of the user acted for.
TEST_F(TagListOptionsTest, ImpersonationListsTheOtherUsersTags) {
  // A second organization with one member and a single site tag, kept apart from the demo
  // organization's five tags.
  sim_->AddOrganization(sim::Organization{"org-2", "Second Org"});
  sim_->AddUser(sim::User{"eve@second.example", "Eve", "org-2", "member", {}});
  sim_->WithState([](sim::State& s) { s.fleet.tags["org-2"] = {marshal::Tag{"dock", "", true}}; });

  // The email goes in the impersonate header, and the service answers with that user's
  // organization's list.
  auto other = RunAPI({"tag", "list", "--impersonate", "eve@second.example"});
  EXPECT_EQ(other.exitCode, 0) << other.err;
  // Here the TAG column is six wide (dock at four plus two), against eight in the demo table.
  EXPECT_EQ(other.out,
            "  TAG   FOR SITES  \n"
            "  dock  true       \n");
  auto requests = TagRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Header("X-Norvik-Impersonate-User"), "eve@second.example");

  // Impersonation also works with a stored user token and the short flags; in JSON the empty value
  // field is left out while forSite true is kept.
  SignIn();
  auto asUser = RunWithout({"tag", "list", "-i", "eve@second.example", "-j"});
  EXPECT_EQ(asUser.out, "{\"tags\":[{\"key\":\"dock\",\"forSite\":true}]}\n");

  // An unknown user is refused by the service, and its error names the email.
  auto unknown = RunAPI({"tag", "list", "-i", "nobody@example.com"});
  EXPECT_EQ(unknown.exitCode, 1);
  EXPECT_THAT(unknown.err, StartsWith("Error: API Error - "));
  EXPECT_THAT(unknown.err, HasSubstr("nobody@example.com"));
}

TEST_F(TagListOptionsTest, ServiceFailures) {
  struct Case {
    const char* name;
    sim::Fault fault;
    std::string error;
  };
  // API errors with and without a body, a body that is not JSON, JSON of the wrong shape, and two
  // transport failures; the last three cases check only the fixed start of the message.
  const Case cases[] = {
      {"API error with a body",
       sim::Fault::WithStatus(403, R"({"error":"forbidden","message":"no tags for you"})"),
       "Error: API Error - {\"error\":\"forbidden\",\"message\":\"no tags for you\"}\n"},
      {"API error without a body", sim::Fault::WithEmptyBody(502),
       "Error: API Error - Status: 502, Message: 502 Bad Gateway\n"},
      {"undecodable answer", sim::Fault::NonJSON("<html>maintenance</html>"),
       "Error: couldn't understand response from server: " + sim_->Endpoint() +
           "/tags - response: <html>maintenance</html>\n"},
      {"wrong shape", sim::Fault::WithStatus(200, R"({"tags":{"key":"x"}})"),
       "Error: couldn't understand response from server: " + sim_->Endpoint() + "/tags"},
      {"dropped connection", sim::Fault::DropConnection(),
       "Error: error sending request to server - "},
      {"truncated answer", sim::Fault::TruncatedBody(),
       "Error: error sending request to server - "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim_->SetFault("GET /v1/tags", c.fault);
    // Each fault is tried in both views so JSON mode cannot skip the error path; an empty string
    // stands for no flag.
    for (const char* json : {"", "--json"}) {
      std::vector<std::string> args = {"tag", "list"};
      if (*json != '\0') args.emplace_back(json);
      auto r = RunAPI(args);
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_THAT(r.err, StartsWith(c.error));
      // Every failure also prints the command's usage, while nothing reaches stdout.
      EXPECT_THAT(r.err, HasSubstr("Usage:\n  norvik tag list"));
    }
  }
}

}  // namespace
}  // namespace norvik::testing
