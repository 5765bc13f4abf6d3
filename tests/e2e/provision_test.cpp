// The provision-token commands end to end: what reaches the service, what the
// user sees, and how each command fails.
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include "e2e/harness.h"
#include "platform/jwt.h"
#include "sim/demo.h"
#include "sim/demo_fleet.h"

namespace norvik::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// Copies of the demo fleet's identifiers as std::string, so they can be joined with + into the
// expected outputs below.
const std::string kOrg(sim::demo::kOrganizationID);
const std::string kOrgToken(sim::demo::kOrganizationProvisionToken);
const std::string kGatewayToken(sim::demo::kGatewayProvisionToken);
const std::string kNew(sim::demo::kNewGateway);

// The delete prompt has no newline and the answer is not echoed, so expected output is this text
// followed directly by the command's next line.
constexpr const char* kQuestion =
    "Are you sure you want to delete the provision token(s)? [yes/no. default no]: ";

class ProvisionTest : public E2E {
 protected:
  // Sets the demo API token and secret as the environment and feeds input to standard input, where
  // delete reads its confirmation.
  ProcessResult RunAPIWithInput(const std::vector<std::string>& args, const std::string& input) {
    return Run(args,
               {{"NORVIK_API_TOKEN", std::string(sim::demo::kAPIToken)},
                {"NORVIK_API_SECRET", std::string(sim::demo::kAPISecret)}},
               input);
  }
  // Used to prove that a refused command sent nothing to the provisioning routes.
  std::vector<sim::RecordedRequest> ProvisionRequests() const {
    return RequestsTo("/v1/provision");
  }
  sim::RecordedRequest OnlyRequest() const { return OnlyRequestTo("/v1/provision"); }
  // Copies the simulator's tokens for the demo organization out of the WithState callback; the
  // seed holds two, and a create appends to the back.
  std::vector<shared::provision::TokenMarshal> Stored() {
    std::vector<shared::provision::TokenMarshal> out;
    sim_->WithState([&](sim::State& s) { out = s.provisioning.byOrganization[kOrg]; });
    return out;
  }
  // Keeps the stored order, so a whole vector can be compared after a delete.
  std::vector<std::string> StoredIDs() {
    std::vector<std::string> ids;
    for (const auto& t : Stored()) ids.push_back(t.ID);
    return ids;
  }
};

// ---- list -----------------------------------------------------------------------

TEST_F(ProvisionTest, ListShowsTheTokensWithoutTheirTexts) {
  auto r = RunAPI({"provision-token", "list"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto req = OnlyRequest();
  EXPECT_EQ(req.method, "GET");
  EXPECT_EQ(req.target, "/v1/provision");
  // List is a plain GET with no body.
  EXPECT_EQ(req.body, "");
  // Fixed-width columns; the organization-scoped token shows N/A as its gateway, and no token text
  // appears in the table.
  EXPECT_EQ(r.out,
            "  TOKEN ID                              SCOPE         GATEWAY           "
            "EXPIRATION            \n"
            "  " +
                kOrgToken +
                "  organization  N/A               2030-01-01T00:00:00Z  \n"
                "  " +
                kGatewayToken + "  gateway       " + kNew + "  2030-06-30T12:00:00Z  \n");
  // The token texts all begin with this prefix, so its absence proves none leaked into the table.
  EXPECT_THAT(r.out, Not(HasSubstr("halvora-sim.demo")));

  // pt is the short name of the group. JSON does include the token texts, in record order, and
  // omits serial for the organization scope.
  auto json = RunAPI({"pt", "list", "--json"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(json.out, R"({"tokens":[{"orgID":")" + kOrg + R"(","tokenID":")" + kOrgToken +
                          R"(","scope":"organization","expiration":"2030-01-01T00:00:00Z",)"
                          R"("jwt":"halvora-sim.demo-provisioning-token.organization"},)"
                          R"({"orgID":")" +
                          kOrg + R"(","tokenID":")" + kGatewayToken +
                          R"(","scope":"gateway","serial":")" + kNew +
                          R"(","expiration":"2030-06-30T12:00:00Z",)"
                          R"("jwt":"halvora-sim.demo-provisioning-token.gateway"}]})"
                          "\n");
}

TEST_F(ProvisionTest, ListOfNoTokensSaysSoOnStandardOutputInEveryMode) {
  // Clears every organization's tokens so the service returns an empty list.
  sim_->WithState([](sim::State& s) { s.provisioning.byOrganization.clear(); });
  const std::vector<std::vector<std::string>> runs = {{"provision-token", "list"},
                                                      {"provision-token", "list", "--json"},
                                                      {"provision-token", "list", "--silent"}};
  for (const auto& args : runs) {
    auto r = RunAPI(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Even --json and --silent print the plain message to standard output; args.back() names the
    // mode that failed.
    EXPECT_EQ(r.out, "No provision tokens found\n") << args.back();
  }
}

// A 201 with a valid body still fails with the status in brackets; a 500 carries the body after
// "API Error - ". A 200 with a numeric tokenID fails decoding, and a dropped connection fails
// sending.
TEST_F(ProvisionTest, ListFailures) {
  struct Case {
    sim::Fault fault;
    std::string error;
  } cases[] = {
      {sim::Fault::WithStatus(201, R"({"tokens":[]})"),
       "Error: error encountered when trying to get provisioning tokens in org: error getting "
       "provisioning tokens [201]: {\"tokens\":[]}\n"},
      {sim::Fault::WithStatus(500, R"({"message":"down"})"),
       "Error: error encountered when trying to get provisioning tokens in org: error getting "
       "provisioning tokens: API Error - {\"message\":\"down\"}\n"},
      {sim::Fault::WithStatus(200, R"({"tokens":[{"tokenID":5}]})"),
       "Error: error encountered when trying to get provisioning tokens in org: error "
       "unmarshaling JSON: "},
      {sim::Fault::DropConnection(),
       "Error: error encountered when trying to get provisioning tokens in org: error getting "
       "provisioning tokens: error sending request to server - "},
  };
  for (const auto& c : cases) {
    // Each case sets the fault for the same route before its run.
    sim_->SetFault("GET /v1/provision", c.fault);
    auto r = RunAPI({"provision-token", "list"});
    EXPECT_EQ(r.exitCode, 1) << c.error;
    // StartsWith, because the decoder and socket messages after the prefix vary.
    EXPECT_THAT(r.err, StartsWith(c.error));
    // A failure writes nothing to standard output.
    EXPECT_EQ(r.out, "") << c.error;
  }
  // A positional argument is refused before any request.
  auto args = RunAPI({"provision-token", "list", "extra"});
  EXPECT_EQ(args.exitCode, 1);
  EXPECT_THAT(args.err, StartsWith("Error: accepts 0 arg(s), received 1\n"));
}

// ---- create ---------------------------------------------------------------------

TEST_F(ProvisionTest, CreateForTheOrganizationSendsBothQueryKeysAndShowsTheToken) {
  auto r = RunAPI({"provision-token", "create", "--scope", "organization"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto req = OnlyRequest();
  EXPECT_EQ(req.method, "POST");
  // Both query keys are sent even without a serial, which then travels empty.
  EXPECT_EQ(req.target, "/v1/provision?scope=organization&serial=");
  EXPECT_EQ(req.body, "");

  auto stored = Stored();
  // Two seeded tokens plus the new one, so back() is what the command created.
  ASSERT_EQ(stored.size(), 3u);
  const auto& token = stored.back();
  // The organization scope prints no Serial line; the gateway case adds one between Scope and
  // Expiration.
  EXPECT_EQ(r.out,
            "Provisioning Token Info:\n"
            "\tOrg: " +
                kOrg +
                "\n"
                "\tScope: organization\n"
                "\tExpiration: " +
                token.Expiration +
                "\n"
                "===== TOKEN =====\n" +
                token.JWT +
                "\n"
                "===== END TOKEN =====\n");
  EXPECT_EQ(r.err, "");

  // The simulator's own signed token, for no audience of the service.
  platform::jwt::KeySet keys;
  keys.Add(sim_->SigningKey());
  platform::jwt::VerifyOptions options;
  options.issuer = sim_->Issuer();
  options.audience = sim_->Endpoint() + "/provision";
  // Checks the token against the simulator's key, issuer and audience, then that sub, jti and
  // scope name the organization, the stored id and the scope.
  auto claims = platform::jwt::Verify(token.JWT, keys, options);
  ASSERT_TRUE(claims) << claims.error().Message();
  EXPECT_EQ(claims->at("sub").get<std::string>(), kOrg);
  EXPECT_EQ(claims->at("jti").get<std::string>(), token.ID);
  EXPECT_EQ(claims->at("scope").get<std::string>(), "organization");
}

TEST_F(ProvisionTest, CreateForAGatewayShowsTheSerialAndWritesJSONInRecordOrder) {
  auto r = RunAPI({"pt", "create", "--scope", "gateway", "--serial", kNew, "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The serial is the second query key after the scope.
  EXPECT_EQ(OnlyRequest().target, "/v1/provision?scope=gateway&serial=" + kNew);
  const auto token = Stored().back();
  // Keys follow the record's order: orgID, tokenID, scope, serial, expiration, jwt.
  EXPECT_EQ(r.out, R"({"orgID":")" + kOrg + R"(","tokenID":")" + token.ID +
                       R"(","scope":"gateway","serial":")" + kNew + R"(","expiration":")" +
                       token.Expiration + R"(","jwt":")" + token.JWT + "\"}\n");

  auto text = RunAPI({"pt", "create", "--scope", "gateway", "--serial", kNew});
  EXPECT_THAT(text.out, HasSubstr("\tScope: gateway\n\tSerial: " + kNew + "\n\tExpiration: "));
}

TEST_F(ProvisionTest, CreateSendsScopeAndSerialUncheckedAndWrapsFailures) {
  // Neither is checked here: the service refuses a gateway scope without a
  // serial.
  auto noSerial = RunAPI({"pt", "create", "--scope", "gateway"});
  EXPECT_EQ(noSerial.exitCode, 1);
  // The request goes out unchanged, and the service's refusal comes back wrapped with its body.
  EXPECT_EQ(OnlyRequest().target, "/v1/provision?scope=gateway&serial=");
  EXPECT_THAT(noSerial.err,
              StartsWith("Error: error encountered when trying to create provisioning token: "
                         "error getting provisioning token: API Error - "));
  EXPECT_THAT(noSerial.err, HasSubstr("needs a serial"));

  // Cleared so OnlyRequest sees only the next command's request.
  sim_->ClearRequests();
  auto odd = RunAPI({"pt", "create", "--scope", "a b&c=d", "--serial", "x/y"});
  EXPECT_EQ(odd.exitCode, 1);
  // Each value is form-encoded, then escaped once more, as the service
  // expects: the space travels as "%2B".
  EXPECT_EQ(OnlyRequest().target, "/v1/provision?scope=a%2Bb%2526c%253Dd&serial=x%252Fy");
  // The service's message quotes the decoded scope, with its quotes escaped inside the JSON body.
  EXPECT_THAT(odd.err, HasSubstr("invalid scope \\\"a b&c=d\\\""));

  // A body that is not JSON fails decoding, and standard output stays empty.
  sim_->SetFault("POST /v1/provision", sim::Fault::NonJSON());
  auto bad = RunAPI({"pt", "create", "--scope", "organization"});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_THAT(bad.err,
              StartsWith("Error: error encountered when trying to create provisioning token: "
                         "error unmarshaling JSON: "));
  EXPECT_EQ(bad.out, "");
}

TEST_F(ProvisionTest, CreateRefusals) {
  auto noScope = RunAPI({"pt", "create", "--serial", kNew});
  EXPECT_EQ(noScope.exitCode, 1);
  EXPECT_THAT(noScope.err, StartsWith("Error: required flag(s) \"scope\" not set\n"));
  auto positional = RunAPI({"pt", "create", "organization", "--scope", "organization"});
  EXPECT_EQ(positional.exitCode, 1);
  EXPECT_THAT(positional.err, StartsWith("Error: accepts 0 arg(s), received 1\n"));
  EXPECT_THAT(ProvisionRequests(), IsEmpty());
}

// ---- get ----------------------------------------------------------------------------

TEST_F(ProvisionTest, GetShowsOneToken) {
  auto r = RunAPI({"provision-token", "get", "--tokenId", kGatewayToken});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto req = OnlyRequest();
  EXPECT_EQ(req.method, "GET");
  // The token id is a path segment, not a query key.
  EXPECT_EQ(req.target, "/v1/provision/" + kGatewayToken);
  EXPECT_EQ(r.out,
            "Provisioning Token Info:\n"
            "\tOrg: " +
                kOrg +
                "\n"
                "\tScope: gateway\n"
                "\tSerial: " +
                kNew +
                "\n"
                "\tExpiration: 2030-06-30T12:00:00Z\n"
                "===== TOKEN =====\n"
                "halvora-sim.demo-provisioning-token.gateway\n"
                "===== END TOKEN =====\n");

  // Short forms -t and -j behave like --tokenId and --json.
  auto json = RunAPI({"pt", "get", "-t", kOrgToken, "-j"});
  EXPECT_EQ(json.out, R"({"orgID":")" + kOrg + R"(","tokenID":")" + kOrgToken +
                          R"(","scope":"organization","expiration":"2030-01-01T00:00:00Z",)"
                          R"("jwt":"halvora-sim.demo-provisioning-token.organization"})"
                          "\n");
}

TEST_F(ProvisionTest, GetFailures) {
  auto missing = RunAPI({"pt", "get"});
  EXPECT_EQ(missing.exitCode, 1);
  // --tokenId is required.
  EXPECT_THAT(missing.err, StartsWith("Error: required flag(s) \"tokenId\" not set\n"));

  // An id that names no token: nothing is sent.
  auto dots = RunAPI({"pt", "get", "-t", ".."});
  EXPECT_EQ(dots.exitCode, 1);
  EXPECT_THAT(dots.err, StartsWith("Error: error encountered when trying to get provisioning "
                                   "token [..]: error getting URL: "));
  // The URL could not be built, so nothing reached the service.
  EXPECT_THAT(ProvisionRequests(), IsEmpty());

  auto unknown = RunAPI({"pt", "get", "-t", "no/such"});
  EXPECT_EQ(unknown.exitCode, 1);
  // A slash inside the id is percent-encoded so it stays one segment: "no/such" becomes
  // "no%2Fsuch". The error shows the id as typed.
  EXPECT_EQ(OnlyRequest().path, "/v1/provision/no%2Fsuch");
  EXPECT_THAT(unknown.err, StartsWith("Error: error encountered when trying to get provisioning "
                                      "token [no/such]: error getting provisioning token: API "
                                      "Error - {\"error\":\"not_found\""));

  // The fault is set on the templated route; an array where scope should be a string fails
  // decoding.
  sim_->SetFault("GET /v1/provision/{tokenID}", sim::Fault::WithStatus(200, R"({"scope":[]})"));
  auto bad = RunAPI({"pt", "get", "-t", kOrgToken});
  EXPECT_THAT(bad.err, StartsWith("Error: error encountered when trying to get provisioning "
                                  "token [" +
                                  kOrgToken + "]: error unmarshaling JSON: "));
}

// ---- delete -------------------------------------------------------------------------

TEST_F(ProvisionTest, DeleteOneAfterConfirmation) {
  // "yes" confirms, and DELETE goes to the token's own path.
  auto r = RunAPIWithInput({"provision-token", "delete", "--tokenId", kOrgToken}, "yes\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto req = OnlyRequest();
  EXPECT_EQ(req.method, "DELETE");
  EXPECT_EQ(req.target, "/v1/provision/" + kOrgToken);
  EXPECT_EQ(req.body, "");
  // A single token gets the singular message, printed after the prompt.
  EXPECT_EQ(r.out, std::string(kQuestion) + "Provisioning Token successfully deleted\n");
  // Only the gateway token remains.
  EXPECT_EQ(StoredIDs(), std::vector<std::string>{kGatewayToken});

  // Not there any more.
  auto again = RunAPIWithInput({"pt", "delete", "-t", kOrgToken}, "y\n");
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_THAT(again.err, StartsWith("Error: error deleting provision token(s): error deleting "
                                    "provisioning token: API Error - "));
}

TEST_F(ProvisionTest, DeleteAllAfterConfirmationThenTheListIsEmpty) {
  // "Y" confirms too. --silent still prints the prompt and the result to standard output.
  auto r = RunAPIWithInput({"pt", "delete", "--all", "--silent"}, "Y\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto req = OnlyRequest();
  EXPECT_EQ(req.method, "DELETE");
  // Deleting all uses the collection path and the plural message.
  EXPECT_EQ(req.target, "/v1/provision");
  EXPECT_EQ(r.out, std::string(kQuestion) + "Provisioning Token(s) successfully deleted\n");
  EXPECT_THAT(Stored(), IsEmpty());

  // After deleting all, list reports that no tokens are left.
  auto sim204 = RunAPI({"pt", "list"});
  EXPECT_EQ(sim204.out, "No provision tokens found\n");
}

// Traced cases: no flag, or an empty -t, is refused before the prompt, so out is empty. Both flags
// show the prompt first and are refused only after "yes"; with "no", the same flags exit 0
// silently. An empty line or "maybe" counts as no.
TEST_F(ProvisionTest, DeleteAsksBeforeItRefusesBothFlagsAndSendsNothingUnconfirmed) {
  struct Case {
    std::vector<std::string> flags;
    std::string input;
    int exitCode;
    std::string out;
    std::string error;
  } cases[] = {
      {{}, "yes\n", 1, "", "Error: specify either --all or --tokenId\n"},
      {{"-t", ""}, "yes\n", 1, "", "Error: specify either --all or --tokenId\n"},
      {{"-a", "-t", kOrgToken},
       "yes\n",
       1,
       kQuestion,
       "Error: specify either --all or --tokenId, but not both\n"},
      {{"-a", "-t", kOrgToken}, "no\n", 0, kQuestion, ""},
      {{"-a"}, "\n", 0, kQuestion, ""},
      {{"-t", kOrgToken}, "maybe\n", 0, kQuestion, ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"pt", "delete"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto r = RunAPIWithInput(args, c.input);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.error << c.input;
    EXPECT_EQ(r.out, c.out) << c.input;
    if (c.error.empty()) {
      EXPECT_EQ(r.err, "") << c.input;
    } else {
      EXPECT_THAT(r.err, StartsWith(c.error));
    }
  }
  EXPECT_THAT(ProvisionRequests(), IsEmpty());
  // Both seeded tokens survive every case.
  EXPECT_EQ(Stored().size(), 2u);

  // No answer at all ends the command with a fatal line.
  auto closed = RunAPIWithInput({"pt", "delete", "-a"}, "");
  EXPECT_EQ(closed.exitCode, 1);
  EXPECT_THAT(ProvisionRequests(), IsEmpty());
}

TEST_F(ProvisionTest, DeleteTakesOnly204ForDone) {
  // Only 204 counts as done; a 200 with a body is an error, and standard output holds just the
  // prompt.
  sim_->SetFault("DELETE /v1/provision/{tokenID}", sim::Fault::WithStatus(200, "{}"));
  auto one = RunAPIWithInput({"pt", "delete", "-t", kOrgToken}, "yes\n");
  EXPECT_EQ(one.exitCode, 1);
  EXPECT_EQ(one.out, kQuestion);
  EXPECT_THAT(one.err,
              StartsWith("Error: error deleting provision token(s): received unexpected response "
                         "code 200\n"));

  // A 202 with an empty body fails the same way on the collection route.
  sim_->SetFault("DELETE /v1/provision", sim::Fault::WithEmptyBody(202));
  auto all = RunAPIWithInput({"pt", "delete", "-a"}, "yes\n");
  EXPECT_EQ(all.exitCode, 1);
  EXPECT_THAT(all.err, StartsWith("Error: error deleting provision token(s): received "
                                  "unexpected response code 202\n"));

  // A refusal carries the service's body after "API Error - " and prints no success line.
  sim_->SetFault("DELETE /v1/provision", sim::Fault::WithStatus(403, R"({"message":"no"})"));
  auto refused = RunAPIWithInput({"pt", "delete", "-a"}, "yes\n");
  EXPECT_THAT(refused.err, StartsWith("Error: error deleting provision token(s): error deleting "
                                      "provisioning tokens: API Error - {\"message\":\"no\"}\n"));
  EXPECT_THAT(refused.out, Not(HasSubstr("successfully")));

  // Without faults, an unknown id gets the service's not_found body, and both stored tokens
  // remain.
  sim_->ClearFaults();
  auto unknown = RunAPIWithInput({"pt", "delete", "-t", "no-such-token"}, "yes\n");
  EXPECT_EQ(unknown.exitCode, 1);
  EXPECT_THAT(unknown.err, StartsWith("Error: error deleting provision token(s): error deleting "
                                      "provisioning token: API Error - {\"error\":\"not_found\""));
  EXPECT_THAT(unknown.out, Not(HasSubstr("successfully")));
  EXPECT_EQ(Stored().size(), 2u);
}

TEST_F(ProvisionTest, HelpShowsUsageAndFlags) {
  // The group's description, the delete usage line and the short flags are checked against the
  // help text.
  auto group = Run({"provision-token", "--help"});
  EXPECT_THAT(group.out, HasSubstr("Interact with Docker Gateway Provisioning Tokens"));
  auto del = Run({"pt", "delete", "--help"});
  EXPECT_THAT(del.out, HasSubstr("norvik provision-token delete [--tokenId TOKEN_ID | --all]"));
  EXPECT_THAT(del.out, HasSubstr("-t, --tokenId"));
  EXPECT_THAT(del.out, HasSubstr("-a, --all"));
  auto create = Run({"pt", "create", "--help"});
  EXPECT_THAT(create.out,
              HasSubstr("Scope of the provision token. Either 'organization' or 'serial'"));
}

}  // namespace
}  // namespace norvik::testing
