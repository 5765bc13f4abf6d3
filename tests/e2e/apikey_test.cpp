// The apikey commands end to end: what reaches the service, what the user
// sees, that a created key works as credentials, and that a key's secret
// shows in the API-key views and nowhere else.
#include <gmock/gmock.h>

#include <map>
#include <nlohmann/json.hpp>
#include <ostream>

#include "e2e/harness.h"
#include "sim/demo.h"

namespace norvik::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Demo fixtures copied into std::string so the expectations can join them with '+'.
const std::string kOrg(sim::demo::kOrganizationID);
const std::string kDemoToken(sim::demo::kAPIToken);
const std::string kDemoSecret(sim::demo::kAPISecret);

// Adds helpers to E2E for reading what the simulator received and holds for the apikey routes.
class APIKeyTest : public E2E {
 protected:
  // Keeps only requests under /v1/apikeys, so the credential checks that a run makes elsewhere do
  // not count against the single-request expectations.
  std::vector<sim::RecordedRequest> KeyRequests() {
    std::vector<sim::RecordedRequest> out;
    for (auto& r : sim_->Requests()) {
      if (r.path.starts_with("/v1/apikeys")) out.push_back(std::move(r));
    }
    return out;
  }
  // Records a failure unless exactly one key request was made. It returns a default record when
  // there was none, so the caller's checks fail instead of reading out of range. With several
  // requests, the last one is returned.
  sim::RecordedRequest OnlyRequest() {
    auto requests = KeyRequests();
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? sim::RecordedRequest{} : requests.back();
  }
  // Copies the stored key out of the WithState callback; nullopt when the simulator holds no key
  // under that token.
  std::optional<sim::APIKey> Stored(const std::string& token) {
    std::optional<sim::APIKey> key;
    sim_->WithState([&](sim::State& s) {
      if (auto it = s.apiKeys.find(token); it != s.apiKeys.end()) key = it->second;
    });
    return key;
  }
  // Runs with the given key pair as the environment's credentials.
  ProcessResult RunAs(const std::string& token, const std::string& secret,
                      const std::vector<std::string>& args) {
    // The two environment variables are the run's only credentials, so this exercises a key pair
    // without a login.
    return Run(args, {{"NORVIK_API_TOKEN", token}, {"NORVIK_API_SECRET", secret}});
  }
};

// Create posts an empty body with no Content-Type header, and nothing goes to standard error.
TEST_F(APIKeyTest, CreateShowsTheNewKeyWithItsSecret) {
  auto r = RunAPI({"apikey", "create"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto req = OnlyRequest();
  EXPECT_EQ(req.method, "POST");
  EXPECT_EQ(req.target, "/v1/apikeys");
  EXPECT_EQ(req.body, "");
  EXPECT_FALSE(req.HasHeader("Content-Type"));
  EXPECT_EQ(r.err, "");

  // Only the newly created key carries the "hvk-" prefix here, so exactly one match shows that
  // create stored one key.
  std::vector<std::string> tokens;
  sim_->WithState([&](sim::State& s) {
    for (const auto& [token, key] : s.apiKeys) {
      if (token.starts_with("hvk-")) tokens.push_back(token);
    }
  });
  ASSERT_EQ(tokens.size(), 1u);
  auto key = Stored(tokens[0]);
  // The text view is Created, Token, Secret in that order, each on its own line, with the values
  // taken from the stored key.
  EXPECT_EQ(r.out, "Created: " + key->created + "\nToken: " + key->token +
                       "\nSecret: " + key->secret + "\n");

  // "k" is accepted as an alias. ordered_json keeps the fields in the order the command wrote
  // them, so the field order itself is checked.
  auto json = RunAPI({"k", "create", "--json"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  auto parsed = nlohmann::ordered_json::parse(json.out);
  std::vector<std::string> keys;
  for (auto it = parsed.begin(); it != parsed.end(); ++it) keys.push_back(it.key());
  EXPECT_THAT(keys,
              ::testing::ElementsAre("token", "secret", "updated", "created", "organization"));
  EXPECT_EQ(parsed.at("organization"), kOrg);
  // The secret printed must be the one the simulator stored for that token.
  EXPECT_EQ(Stored(parsed.at("token"))->secret, parsed.at("secret").get<std::string>());
}

// The pair a create shows authenticates at once, and no longer once deleted.
TEST_F(APIKeyTest, ACreatedKeyIsUsableAsCredentials) {
  // Creates a key as the demo user, then switches to that key's own pair for every later run.
  auto created = RunAPI({"apikey", "create", "--json"});
  ASSERT_EQ(created.exitCode, 0) << created.err;
  auto key = nlohmann::json::parse(created.out);
  const std::string token = key.at("token");
  const std::string secret = key.at("secret");

  auto whoami = RunAs(token, secret, {"auth", "whoami", "--json"});
  ASSERT_EQ(whoami.exitCode, 0) << whoami.err;
  auto who = nlohmann::json::parse(whoami.out);
  EXPECT_EQ(who.at("authenticatedBy"), "api-key");
  EXPECT_EQ(who.at("organization"), kOrg);
  EXPECT_EQ(RunAs(token, secret, {"user", "list"}).exitCode, 0);
  // The request that the key-authenticated run sent names the new token in the X-Norvik-Api-Token
  // header.
  auto sent = sim_->Requests().back();
  EXPECT_EQ(sent.Header("X-Norvik-Api-Token"), token);

  // A wrong secret for the token is refused.
  auto wrong = RunAs(token, secret + "x", {"user", "list"});
  // A wrong secret exits 1 with the service's refusal text.
  EXPECT_EQ(wrong.exitCode, 1);
  EXPECT_THAT(wrong.err, HasSubstr("invalid API token or API secret"));

  // The new key can delete itself; then it opens nothing.
  auto deleted = RunAs(token, secret, {"apikey", "delete", token});
  ASSERT_EQ(deleted.exitCode, 0) << deleted.err;
  // Deletion takes effect at once, so the same pair is refused on the very next call.
  auto after = RunAs(token, secret, {"auth", "whoami"});
  EXPECT_EQ(after.exitCode, 1);
  EXPECT_THAT(after.err, HasSubstr("API Error - "));
}

// Info fetches one key by token and, unlike list, prints its secret.
TEST_F(APIKeyTest, InfoShowsTheSecret) {
  auto r = RunAPI({"apikey", "info", kDemoToken});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto req = OnlyRequest();
  EXPECT_EQ(req.method, "GET");
  EXPECT_EQ(req.target, "/v1/apikeys/demo-api-token");
  EXPECT_EQ(r.out,
            "Created: 2024-01-15T09:00:00Z\nToken: demo-api-token\nSecret: " + kDemoSecret + "\n");
  EXPECT_EQ(RunAPI({"apikey", "info", kDemoToken, "-j"}).out,
            R"({"token":"demo-api-token","secret":")" + kDemoSecret +
                R"(","updated":"2024-01-15T09:00:00Z","created":"2024-01-15T09:00:00Z",)"
                R"("organization":")" +
                kOrg + R"("})" + "\n");

  // A key the service answers without its secret.
  sim_->SetFault("GET /v1/apikeys/{token}",
                 sim::Fault::WithStatus(200, R"({"token":"t","secret":"","created":"c"})"));
  // An empty secret in the answer is shown as "<redacted>", not as an empty value.
  EXPECT_EQ(RunAPI({"apikey", "info", "t"}).out, "Created: c\nToken: t\nSecret: <redacted>\n");
}

// The token "../whoami" is escaped into one segment ("..%2Fwhoami"), so the request still reaches
// the apikeys route. The service refuses the unknown token, and the command fails with an API
// error.
TEST_F(APIKeyTest, TokensAreOnePathSegment) {
  auto odd = RunAPI({"apikey", "info", "../whoami"});
  EXPECT_EQ(odd.exitCode, 1);
  EXPECT_EQ(OnlyRequest().path, "/v1/apikeys/..%2Fwhoami");
  EXPECT_THAT(odd.err, StartsWith("Error: API Error - "));

  // A token that names nothing is not sent at all.
  sim_->ClearRequests();
  // Build refuses empty, "." and ".." arguments for both commands, so the checks at the end find
  // no key request after ClearRequests.
  for (const char* token : {"", ".", ".."}) {
    for (const char* command : {"info", "delete"}) {
      auto r = RunAPI({"apikey", command, token});
      EXPECT_EQ(r.exitCode, 1) << command << " " << token;
      EXPECT_THAT(r.err, StartsWith("Error: "));
    }
  }
  EXPECT_TRUE(KeyRequests().empty());
}

// Extra arguments to list are ignored. The table pads each column and shows "<redacted>" for every
// secret.
TEST_F(APIKeyTest, ListLeavesTheSecretsOut) {
  auto r = RunAPI({"apikey", "list", "any", "argument"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto req = OnlyRequest();
  EXPECT_EQ(req.method, "GET");
  EXPECT_EQ(req.target, "/v1/apikeys");
  EXPECT_EQ(r.out,
            "  CREATED               TOKEN                   SECRET      \n"
            "  2024-01-15T09:00:00Z  demo-api-token          <redacted>  \n"
            "  2024-02-10T11:00:00Z  demo-provisioner-token  <redacted>  \n");
  // In JSON the secrets are empty strings, and "provisioner" appears only on the key that has it.
  EXPECT_EQ(RunAPI({"apikey", "list", "--json"}).out,
            R"({"apiKeys":[{"token":"demo-api-token","secret":"",)"
            R"("updated":"2024-01-15T09:00:00Z","created":"2024-01-15T09:00:00Z",)"
            R"("organization":")" +
                kOrg +
                R"("},)"
                R"({"token":"demo-provisioner-token","secret":"",)"
                R"("updated":"2024-02-10T11:00:00Z","created":"2024-02-10T11:00:00Z",)"
                R"("provisioner":true,"organization":")" +
                kOrg + R"("}]})" + "\n");

  // An empty list prints a notice on standard output rather than an empty table.
  sim_->SetFault("GET /v1/apikeys", sim::Fault::WithStatus(200, R"({"apiKeys":[]})"));
  EXPECT_EQ(RunAPI({"apikey", "list"}).out, "No API Keys found\n");
}

// Delete sends no body and prints nothing on standard output. Its confirmation is an info line on
// standard error.
TEST_F(APIKeyTest, DeleteRemovesTheKey) {
  auto r = RunAPI({"apikey", "delete", "demo-provisioner-token"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto req = OnlyRequest();
  EXPECT_EQ(req.method, "DELETE");
  EXPECT_EQ(req.target, "/v1/apikeys/demo-provisioner-token");
  EXPECT_EQ(req.body, "");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "info: API Key 'demo-provisioner-token' deleted.\n");
  EXPECT_FALSE(Stored("demo-provisioner-token"));

  // A second delete of the same token is an API error, and no confirmation is printed.
  auto again = RunAPI({"apikey", "delete", "demo-provisioner-token"});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_THAT(again.err, StartsWith("Error: API Error - "));
  EXPECT_THAT(again.err, Not(HasSubstr("deleted.")));
}

// An empty url marks the command that never reads the answer. For the others it is the path that
// the decode error reports after the endpoint.
TEST_F(APIKeyTest, ServiceFailures) {
  struct Case {
    std::vector<std::string> args;
    std::string route;
    std::string url;
  } cases[] = {
      {{"apikey", "create"}, "POST /v1/apikeys", "/apikeys"},
      {{"apikey", "info", kDemoToken}, "GET /v1/apikeys/{token}", "/apikeys/demo-api-token"},
      {{"apikey", "list"}, "GET /v1/apikeys", "/apikeys"},
      {{"apikey", "delete", kDemoToken}, "DELETE /v1/apikeys/{token}", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1]);
    // A 500 with an empty body yields a message built from the status line alone.
    sim_->SetFault(c.route, sim::Fault::WithEmptyBody(500));
    auto api = RunAPI(c.args);
    EXPECT_EQ(api.exitCode, 1);
    EXPECT_THAT(api.err,
                StartsWith("Error: API Error - Status: 500, Message: 500 Internal Server Error\n"));

    // An answer that is not JSON fails each command that decodes it, and the error quotes the full
    // URL and the body.
    sim_->SetFault(c.route, sim::Fault::NonJSON());
    auto undecodable = RunAPI(c.args);
    if (c.url.empty()) {
      // Delete does not read the answer.
      EXPECT_EQ(undecodable.exitCode, 0) << undecodable.err;
    } else {
      EXPECT_EQ(undecodable.exitCode, 1);
      EXPECT_THAT(
          undecodable.err,
          StartsWith("Error: couldn't understand response from server: " + sim_->Endpoint() +
                     c.url + " - response: <html><body>Service Unavailable</body></html>\n"));
    }
    // Faults are cleared after each case so the next command meets the normal service.
    sim_->ClearFaults();
  }
}

// With --verbose every log line the commands write is shown; none of them,
// and no error, carries a secret, whether the answers are sound or not.
TEST_F(APIKeyTest, SecretsNeverReachStandardError) {
  // The key is created with --verbose, so its own run is checked for leaks along with the later
  // runs.
  auto created = RunAPI({"apikey", "create", "--json", "--verbose"});
  ASSERT_EQ(created.exitCode, 0) << created.err;
  auto key = nlohmann::json::parse(created.out);
  const std::string token = key.at("token");
  const std::string secret = key.at("secret");
  // A secret that a broken answer sends as a number, which a decoder quotes.
  const std::string numeric = "918273645546372819";
  // The map is keyed by a label, so a failure names the run through SCOPED_TRACE.
  std::map<std::string, ProcessResult> runs;
  runs["create"] = created;
  runs["create text"] = RunAPI({"apikey", "create", "-v"});
  runs["info"] = RunAPI({"apikey", "info", token, "-v"});
  runs["info demo"] = RunAPI({"apikey", "info", kDemoToken, "-v", "-j"});
  runs["list"] = RunAPI({"apikey", "list", "-v"});
  // The new key lists the keys itself, to show that its own credentials do not appear in its logs.
  runs["list by the new key"] = RunAs(token, secret, {"apikey", "list", "-v"});

  // Answers that carry the secret yet fail: cut short, of the wrong shape,
  // refused with the key in the body.
  const std::string answer = R"({"token":")" + token + R"(","secret":")" + secret +
                             R"(","updated":"u","created":"c","organization":")" + kOrg + R"("})";
  const std::string info = "GET /v1/apikeys/{token}";
  // Each fault is given with Times(1), and the final plain delete is expected to succeed after the
  // refused one.
  sim_->SetFault(info, sim::Fault::TruncatedBody().Times(1));
  runs["info cut"] = RunAPI({"apikey", "info", token, "-v"});
  sim_->SetFault(info, sim::Fault::WithStatus(
                           200, R"({"token":"t","secret":")" + secret + R"(","created":42})")
                           .Times(1));
  runs["info wrong type"] = RunAPI({"apikey", "info", token, "-v"});
  sim_->SetFault(info,
                 sim::Fault::WithStatus(200, R"({"token":"t","Secret":)" + numeric + "}").Times(1));
  runs["info numeric secret"] = RunAPI({"apikey", "info", token, "-v"});
  sim_->SetFault("GET /v1/apikeys", sim::Fault::WithStatus(200, "[" + answer + "]").Times(1));
  runs["list wrong shape"] = RunAPI({"apikey", "list", "-v"});
  sim_->SetFault("POST /v1/apikeys", sim::Fault::WithStatus(409, answer).Times(1));
  runs["create refused"] = RunAPI({"apikey", "create", "-v"});
  sim_->SetFault("POST /v1/apikeys",
                 sim::Fault::TruncatedBody(answer, answer.size() - 20).Times(1));
  runs["create cut"] = RunAPI({"apikey", "create", "-v"});
  sim_->SetFault("DELETE /v1/apikeys/{token}", sim::Fault::WithStatus(500, answer).Times(1));
  runs["delete refused"] = RunAPI({"apikey", "delete", token, "-v"});
  runs["delete"] = RunAPI({"apikey", "delete", token, "-v"});

  // Every run is checked twice: the debug line proves verbose logging reached standard error, and
  // none of the three secrets may appear there.
  for (const auto& [name, r] : runs) {
    SCOPED_TRACE(name);
    // Verbose indeed: the call's own debug line is there.
    EXPECT_THAT(r.err, HasSubstr("debug: Halvora call "));
    for (const std::string& hidden : {secret, kDemoSecret, numeric}) {
      EXPECT_THAT(r.err, Not(HasSubstr(hidden)));
    }
  }
  // The failures did fail; those with a whole body told what they could.
  for (const char* failed : {"info cut", "create cut"}) EXPECT_EQ(runs[failed].exitCode, 1);
  // Each whole but rejected body is echoed with its values replaced by "REDACTED".
  for (const char* failed : {"info wrong type", "info numeric secret", "list wrong shape",
                             "create refused", "delete refused"}) {
    SCOPED_TRACE(failed);
    EXPECT_EQ(runs[failed].exitCode, 1);
    EXPECT_THAT(runs[failed].err, HasSubstr(R"("REDACTED")"));
  }
  // A numeric value is reported by its kind followed by REDACTED, never by its digits.
  EXPECT_THAT(runs["info numeric secret"].err, HasSubstr("number REDACTED"));
  // A refused create echoes the service's body with both the token and the secret masked.
  EXPECT_THAT(runs["create refused"].err,
              HasSubstr("\nError: API Error - {\"token\":\"REDACTED\",\"secret\":\"REDACTED\","));
  EXPECT_EQ(runs["delete"].exitCode, 0);
}

// The group's help and the info command's help end their first sentence with the same pointer to
// the guide.
TEST_F(APIKeyTest, HelpPointsToTheGuide) {
  const std::string guide =
      ".\n\nFor a detailed guide on how to use API keys, see "
      "[Halvora API Authentication](doc:halvora-api-authentication).";
  EXPECT_THAT(Run({"apikey", "--help"}).out,
              StartsWith("Interacts with the API Keys in your organization" + guide));
  EXPECT_THAT(Run({"apikey", "info", "--help"}).out,
              StartsWith("Retrieves info about an API Key, including secret" + guide));
  EXPECT_THAT(Run({"apikey", "create", "--help"}).out, HasSubstr("norvik apikey create"));
}

// One wrong-argument-count case: a label for the test name, the command line, and the expected
// error.
struct ArgsCase {
  std::string name;
  std::vector<std::string> args;
  std::string error;
};

// Listed by its name, not its bytes.
void PrintTo(const ArgsCase& c, std::ostream* os) { *os << c.name; }

// Parameterized over ArgsCase and reuses the APIKeyTest helpers.
class APIKeyArgsTest : public APIKeyTest, public ::testing::WithParamInterface<ArgsCase> {};

// Cobra-style count errors come first, then the usage of the subcommand, and nothing is sent.
TEST_P(APIKeyArgsTest, WrongCountsAreRefusedBeforeSending) {
  const ArgsCase& c = GetParam();
  auto r = RunAPI(c.args);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_THAT(r.err, StartsWith("Error: " + c.error + "\n"));
  EXPECT_THAT(r.err, HasSubstr("Usage:\n  norvik apikey " + c.args[1]));
  EXPECT_TRUE(KeyRequests().empty());
}

// Each instance is named after the case's name field, which must therefore be a valid test-name
// identifier.
INSTANTIATE_TEST_SUITE_P(
    Commands, APIKeyArgsTest,
    ::testing::Values(
        ArgsCase{"CreateOne", {"apikey", "create", "x"}, "accepts 0 arg(s), received 1"},
        ArgsCase{"DeleteNone", {"apikey", "delete"}, "accepts 1 arg(s), received 0"},
        ArgsCase{"DeleteTwo", {"apikey", "delete", "a", "b"}, "accepts 1 arg(s), received 2"},
        ArgsCase{"InfoNone", {"apikey", "info"}, "accepts 1 arg(s), received 0"}),
    [](const ::testing::TestParamInfo<ArgsCase>& info) { return info.param.name; });

}  // namespace
}  // namespace norvik::testing
