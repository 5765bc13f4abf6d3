// The user and usersites commands end to end: what reaches the service, what
// the user sees, and how each command fails.
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>
#include <ostream>

#include "e2e/harness.h"
#include "sim/demo.h"

namespace norvik::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;
using ::testing::StartsWith;

const std::string kOrg(sim::demo::kOrganizationID);
const std::string kAdmin(sim::demo::kAdminEmail);
const std::string kOps = "ops@demo-org.example";
const std::string kLab = "lab@demo-org.example";

// Adds helpers that look only at user routes and at the simulator's stored users, so each test can
// check what was sent and what the simulator kept.
class UserTest : public E2E {
 protected:
  // The requests that reached the user and user-site routes.
  std::vector<sim::RecordedRequest> UserRequests() {
    std::vector<sim::RecordedRequest> out;
    // A prefix match on path, so both /v1/users... and /v1/usersites requests are kept and every
    // other route is dropped.
    for (auto& r : sim_->Requests()) {
      if (r.path.starts_with("/v1/users")) out.push_back(std::move(r));
    }
    return out;
  }
  // Records a non-fatal failure unless exactly one user or usersites request was made. With none,
  // it returns an empty RecordedRequest so the caller's field checks fail rather than crash.
  sim::RecordedRequest OnlyRequest() {
    auto requests = UserRequests();
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? sim::RecordedRequest{} : requests.back();
  }
  // Copies the user out of the simulator state inside WithState. An empty result means the
  // simulator holds no user with that e-mail.
  std::optional<sim::User> Stored(const std::string& email) {
    std::optional<sim::User> user;
    sim_->WithState([&](sim::State& s) {
      if (auto it = s.users.find(email); it != s.users.end()) user = it->second;
    });
    return user;
  }
};

// ---- user -------------------------------------------------------------------

TEST_F(UserTest, ListShowsTheOrganizationsUsers) {
  // list takes extra positional arguments without complaint.
  auto r = RunAPI({"user", "list", "any", "arguments"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto req = OnlyRequest();
  EXPECT_EQ(req.method, "GET");
  EXPECT_EQ(req.target, "/v1/users");
  EXPECT_EQ(req.body, "");
  // Each column is padded to its widest cell plus two spaces. Rows come sorted by e-mail, not by
  // creation time; the JSON below keeps the same order.
  EXPECT_EQ(r.out,
            "  EMAIL                   ORGANIZATION  ORGANIZATION ID                       \n"
            "  admin@demo-org.example  Demo Org      " +
                kOrg +
                "  \n"
                "  lab@demo-org.example    Demo Org      " +
                kOrg +
                "  \n"
                "  ops@demo-org.example    Demo Org      " +
                kOrg + "  \n");

  // u is an alias of user. The JSON keys keep a fixed order: email, creationTime, organization,
  // organizationName, role.
  auto json = RunAPI({"u", "list", "--json"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(json.out,
            R"({"users":[{"email":"admin@demo-org.example",)"
            R"("creationTime":"2024-01-10T09:00:00Z","organization":")" +
                kOrg +
                R"(","organizationName":"Demo Org","role":"admin"},)"
                R"({"email":"lab@demo-org.example","creationTime":"2024-02-02T14:05:00Z",)"
                R"("organization":")" +
                kOrg +
                R"(","organizationName":"Demo Org","role":"user"},)"
                R"({"email":"ops@demo-org.example","creationTime":"2024-01-20T08:30:00Z",)"
                R"("organization":")" +
                kOrg +
                R"(","organizationName":"Demo Org","role":"user"}]})"
                "\n");
}

TEST_F(UserTest, ListOfNoUsers) {
  // An empty object, with no users key at all, is read as zero users in both output modes.
  sim_->SetFault("GET /v1/users", sim::Fault::WithStatus(200, "{}"));
  EXPECT_EQ(RunAPI({"user", "list"}).out, "No users found\n");
  EXPECT_EQ(RunAPI({"user", "list", "-j"}).out, "{\"users\":[]}\n");
}

TEST_F(UserTest, AddSendsTheEmailAndRoleAndShowsTheNewUser) {
  auto r = RunAPI({"user", "add", "new@demo-org.example", "--role", "admin"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto req = OnlyRequest();
  EXPECT_EQ(req.method, "POST");
  EXPECT_EQ(req.target, "/v1/users");
  // The body is compact JSON with email before role.
  EXPECT_EQ(req.body, R"({"email":"new@demo-org.example","role":"admin"})");
  EXPECT_EQ(req.Header("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(r.out,
            "  EMAIL                 ORGANIZATION  ORGANIZATION ID                       \n"
            "  new@demo-org.example  Demo Org      " +
                kOrg + "  \n");
  // The simulator's record shows the role really arrived, and it supplies the creation time the
  // info line below must repeat.
  auto stored = Stored("new@demo-org.example");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->role, "admin");
  // The info line on stderr dumps the created user's fields; stdout carries only the table.
  EXPECT_EQ(r.err, "info: User '{Email:new@demo-org.example CreationTime:" + stored->creationTime +
                       " OrganizationID:" + kOrg +
                       " OrganizationName:Demo Org Role:admin}' successfully created\n");

  // Without a role the body holds the e-mail only; the service picks the
  // role. The short flag and JSON.
  sim_->ClearRequests();
  auto plain = RunAPI({"user", "add", "plain@demo-org.example", "-j"});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_EQ(OnlyRequest().body, R"({"email":"plain@demo-org.example"})");
  // ordered_json keeps key order. A size of 1 means the object holds nothing but users.
  auto json = nlohmann::ordered_json::parse(plain.out);
  ASSERT_EQ(json.size(), 1u);
  // The role was left out of the request, yet the new user reads back as user.
  EXPECT_EQ(json.at("users").at(0).at("role"), "user");
  sim_->ClearRequests();
  ASSERT_EQ(RunAPI({"user", "add", "short@demo-org.example", "-r", "admin"}).exitCode, 0);
  EXPECT_EQ(OnlyRequest().body, R"({"email":"short@demo-org.example","role":"admin"})");
}

TEST_F(UserTest, UpdateChangesTheRole) {
  auto r = RunAPI({"user", "update", kOps, "--role", "admin", "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto req = OnlyRequest();
  EXPECT_EQ(req.method, "PUT");
  EXPECT_EQ(req.target, "/v1/users");
  EXPECT_EQ(req.body, R"({"email":"ops@demo-org.example","role":"admin"})");
  EXPECT_EQ(r.out, R"({"users":[{"email":"ops@demo-org.example",)"
                   R"("creationTime":"2024-01-20T08:30:00Z","organization":")" +
                       kOrg + R"(","organizationName":"Demo Org","role":"admin"}]})" + "\n");
  EXPECT_EQ(r.err,
            "info: User '{Email:ops@demo-org.example CreationTime:2024-01-20T08:30:00Z "
            "OrganizationID:" +
                kOrg + " OrganizationName:Demo Org Role:admin}' successfully updated\n");
  // Changing the role in the simulator also replaces the user's permissions with that role's set.
  EXPECT_EQ(Stored(kOps)->role, "admin");
  EXPECT_EQ(Stored(kOps)->permissions, sim::RolePermissions(sim::kRoleAdmin));

  // The role is required here, before anything is sent.
  sim_->ClearRequests();
  auto missing = RunAPI({"user", "update", kOps});
  EXPECT_EQ(missing.exitCode, 1);
  // The flag library's own message, before any request.
  EXPECT_THAT(missing.err, StartsWith("Error: required flag(s) \"role\" not set\n"));
  EXPECT_TRUE(UserRequests().empty());
}

TEST_F(UserTest, InvitationAndPasswordResetShowTheUser) {
  struct Case {
    const char* command;
    const char* path;
    // Pointer to the User counter each command should raise, so one loop checks both commands.
    int sim::User::*counter;
  } cases[] = {
      {"resendinvite", "/v1/users/resendinvitation", &sim::User::invitationsSent},
      {"resetpassword", "/v1/users/resetpassword", &sim::User::passwordResets},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    sim_->ClearRequests();
    // The counter is read before the run, so the check below is relative to the demo state.
    const int before = (*Stored(kLab)).*c.counter;
    auto r = RunAPI({"user", c.command, kLab});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto req = OnlyRequest();
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.target, c.path);
    EXPECT_EQ(req.body, R"({"email":"lab@demo-org.example"})");
    EXPECT_EQ(r.out,
              "  EMAIL                 ORGANIZATION  ORGANIZATION ID                       \n"
              "  lab@demo-org.example  Demo Org      " +
                  kOrg + "  \n");
    // Unlike add and update, these commands print no info line.
    EXPECT_EQ(r.err, "");
    EXPECT_EQ((*Stored(kLab)).*c.counter, before + 1);
  }
}

TEST_F(UserTest, DeleteSendsTheUserInTheBody) {
  auto r = RunAPI({"user", "delete", kLab});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto req = OnlyRequest();
  EXPECT_EQ(req.method, "DELETE");
  EXPECT_EQ(req.target, "/v1/users");
  // The DELETE names the user in its JSON body; the target has no query.
  EXPECT_EQ(req.body, R"({"email":"lab@demo-org.example"})");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "info: User 'lab@demo-org.example' successfully deleted\n");
  EXPECT_FALSE(Stored(kLab));
}

// An empty e-mail would send a DELETE of the whole collection without a user.
TEST_F(UserTest, DeleteOfAnEmptyEmailSendsNothing) {
  // The second form passes the empty string after --, where flag parsing has ended; both must be
  // refused the same way.
  for (std::vector<std::string> args : {std::vector<std::string>{"user", "delete", ""},
                                        std::vector<std::string>{"user", "delete", "--", ""}}) {
    auto r = RunAPI(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err,
                StartsWith("Error: a user's e-mail address is required to delete the user\n"));
  }
  EXPECT_TRUE(UserRequests().empty());
  // The demo user is still there, so nothing was deleted.
  EXPECT_TRUE(Stored(kLab));
}

// Failures of the service: each command's own wrap, or the error as it is.
TEST_F(UserTest, ServiceFailures) {
  struct Case {
    std::vector<std::string> args;
    std::string route;
    std::string prefix;
  } cases[] = {
      {{"user", "list"}, "GET /v1/users", "Error: Error encountered while retrieving users - "},
      {{"user", "add", "x@demo-org.example"}, "POST /v1/users", "Error: "},
      {{"user", "update", kOps, "-r", "user"}, "PUT /v1/users", "Error: "},
      {{"user", "resendinvite", kOps},
       "POST /v1/users/resendinvitation",
       "Error: couldn't resend user invitation: "},
      {{"user", "resetpassword", kOps},
       "POST /v1/users/resetpassword",
       "Error: couldn't reset user password: "},
      {{"user", "delete", kOps}, "DELETE /v1/users", "Error: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1]);
    // A 503 with a JSON body: the body is printed verbatim after API Error - .
    sim_->SetFault(c.route, sim::Fault::WithStatus(503, R"({"error":"unavailable"})"));
    auto api = RunAPI(c.args);
    EXPECT_EQ(api.exitCode, 1);
    EXPECT_THAT(api.err, StartsWith(c.prefix + R"(API Error - {"error":"unavailable"})" + "\n"));
    // A failed command must not also report success.
    EXPECT_THAT(api.err, Not(HasSubstr("successfully")));

    // Delete does not read the answer; the others fail on one they cannot
    // decode.
    sim_->SetFault(c.route, sim::Fault::NonJSON());
    auto undecodable = RunAPI(c.args);
    if (c.args[1] == "delete") {
      EXPECT_EQ(undecodable.exitCode, 0) << undecodable.err;
    } else {
      EXPECT_EQ(undecodable.exitCode, 1);
      // StartsWith only, so the longer resendinvitation and resetpassword URLs also match. The
      // undecodable body is quoted after  - response: .
      EXPECT_THAT(undecodable.err,
                  StartsWith(c.prefix + "couldn't understand response from server: " +
                             sim_->Endpoint() + "/users"));
      EXPECT_THAT(undecodable.err,
                  HasSubstr(" - response: <html><body>Service Unavailable</body></html>\n"));
    }
    // Faults are cleared per case, so each command meets only its own route's fault and the
    // refusals below meet none.
    sim_->ClearFaults();
  }

  // The simulator's own refusals reach the user the same way.
  auto exists = RunAPI({"user", "add", kOps});
  EXPECT_THAT(exists.err, StartsWith("Error: API Error - "));
  EXPECT_THAT(exists.err, HasSubstr("already exists"));
  auto unknown = RunAPI({"user", "resendinvite", "nobody@demo-org.example"});
  EXPECT_THAT(unknown.err, StartsWith("Error: couldn't resend user invitation: API Error - "));
  // The unknown role is passed through by the client and refused by the simulator.
  auto role = RunAPI({"user", "update", kOps, "--role", "owner"});
  EXPECT_THAT(role.err, HasSubstr("unknown role"));
}

// Only a role that may manage users changes them; any user of the
// organization may read them.
TEST_F(UserTest, RolesDecideWhoManagesUsers) {
  // A plain user may list the organization's users.
  auto list = RunAPI({"user", "list", "--impersonate", kOps});
  EXPECT_EQ(list.exitCode, 0) << list.err;
  for (std::vector<std::string> args :
       {std::vector<std::string>{"user", "add", "x@demo-org.example"},
        std::vector<std::string>{"user", "delete", kLab},
        std::vector<std::string>{"usersites", "add", kLab, "--site", "Harbor"}}) {
    // The impersonation flag goes after each command's own args.
    args.insert(args.end(), {"--impersonate", kOps});
    auto r = RunAPI(args);
    EXPECT_EQ(r.exitCode, 1) << args[1];
    EXPECT_THAT(r.err, HasSubstr("requires the users:write permission")) << args[1];
  }
  // Neither refusal changed the simulator's users.
  EXPECT_TRUE(Stored(kLab));
  EXPECT_FALSE(Stored("x@demo-org.example"));
}

// ---- usersites ----------------------------------------------------------------

TEST_F(UserTest, SiteAccessIsGrantedAndWithdrawn) {
  auto add = RunAPI({"usersites", "add", kAdmin, "--site", "Lab North"});
  ASSERT_EQ(add.exitCode, 0) << add.err;
  auto req = OnlyRequest();
  // Site access is a PUT with no body. The e-mail and site go in the query, where @ appears as
  // %2540 (%40 escaped again) and the space in Lab North as %2B (+ escaped again).
  EXPECT_EQ(req.method, "PUT");
  // Query values travel escaped twice.
  EXPECT_EQ(req.target, "/v1/usersites?email=admin%2540demo-org.example&site=Lab%2BNorth");
  EXPECT_EQ(req.body, "");
  EXPECT_EQ(add.out, "");
  EXPECT_EQ(add.err,
            "info: User 'admin@demo-org.example' successfully added to site 'Lab North'\n");
  // The admin starts with no sites, so exactly one is listed after the add.
  EXPECT_THAT(Stored(kAdmin)->sites, ElementsAre("Lab North"));

  sim_->ClearRequests();
  // us is an alias of usersites, and --site=value works like --site value.
  auto remove = RunAPI({"us", "remove", kOps, "--site=Harbor"});
  ASSERT_EQ(remove.exitCode, 0) << remove.err;
  req = OnlyRequest();
  EXPECT_EQ(req.method, "DELETE");
  EXPECT_EQ(req.target, "/v1/usersites?email=ops%2540demo-org.example&site=Harbor");
  EXPECT_EQ(remove.err,
            "info: User 'ops@demo-org.example' successfully removed from site 'Harbor'\n");
  // kOps started with Harbor and Lab North; only Lab North is left.
  EXPECT_THAT(Stored(kOps)->sites, ElementsAre("Lab North"));

  // The second removal reaches the simulator, which refuses it.
  auto again = RunAPI({"usersites", "remove", kOps, "--site", "Harbor"});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_THAT(again.err, StartsWith("Error: API Error - "));
  EXPECT_THAT(again.err, HasSubstr("has no access to site"));
}

// Without a site the request would name none; it is not sent.
TEST_F(UserTest, SiteAccessWithoutASiteSendsNothing) {
  for (const char* command : {"add", "remove"}) {
    for (std::vector<std::string> extra :
         {std::vector<std::string>{}, {"--site", ""}, {"--site="}}) {
      std::vector<std::string> args = {"usersites", command, kOps};
      args.insert(args.end(), extra.begin(), extra.end());
      auto r = RunAPI(args);
      EXPECT_EQ(r.exitCode, 1) << command;
      EXPECT_THAT(r.err, StartsWith("Error: a site is required: give its name with --site\n"));
    }
  }
  EXPECT_TRUE(UserRequests().empty());
  // kOps keeps its demo sites in the listed order, proving nothing reached the simulator.
  EXPECT_THAT(Stored(kOps)->sites, ElementsAre("Harbor", "Lab North"));
}

TEST_F(UserTest, SiteAccessTakesOnly204) {
  for (const char* command : {"add", "remove"}) {
    SCOPED_TRACE(command);
    // add uses PUT and remove uses DELETE on the same path.
    const char* route =
        std::string(command) == "add" ? "PUT /v1/usersites" : "DELETE /v1/usersites";
    // These commands accept only 204. A 200 counts as failure, and the message quotes the status
    // and the body.
    sim_->SetFault(route, sim::Fault::WithStatus(200, R"({"done":true})"));
    auto ok = RunAPI({"usersites", command, kOps, "--site", "Harbor"});
    EXPECT_EQ(ok.exitCode, 1);
    EXPECT_THAT(ok.err, StartsWith(R"(Error: expected 204 but got 200: {"done":true})"
                                   "\n"));
    EXPECT_THAT(ok.err, Not(HasSubstr("successfully")));

    // With no body to quote, the message is built from the status code and its reason phrase.
    sim_->SetFault(route, sim::Fault::WithEmptyBody(404));
    auto missing = RunAPI({"usersites", command, kOps, "--site", "Harbor"});
    EXPECT_THAT(missing.err,
                StartsWith("Error: API Error - Status: 404, Message: 404 Not Found\n"));
    sim_->ClearFaults();
  }
}

TEST_F(UserTest, SiteListNamesTheUsersSites) {
  auto r = RunAPI({"usersites", "list", kOps});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto req = OnlyRequest();
  EXPECT_EQ(req.method, "GET");
  // list carries only the e-mail, escaped twice like the other usersites queries.
  EXPECT_EQ(req.target, "/v1/usersites?email=ops%2540demo-org.example");
  // Sites are printed one per line, each quoted.
  EXPECT_EQ(r.out, "'ops@demo-org.example' can access sites:\n- 'Harbor'\n- 'Lab North'\n");

  // JSON: the names only.
  EXPECT_EQ(RunAPI({"usersites", "list", kOps, "--json"}).out, "[\"Harbor\",\"Lab North\"]\n");
  // A user without sites gets this fixed sentence instead of an empty list.
  EXPECT_EQ(RunAPI({"usersites", "list", kAdmin}).out,
            "'admin@demo-org.example' has access no 0 sites\n");
  EXPECT_EQ(RunAPI({"usersites", "list", kAdmin, "-j"}).out, "[]\n");
}

TEST_F(UserTest, SiteListFailures) {
  // list expects 200, the reverse of add and remove, so a 204 is an error here.
  sim_->SetFault("GET /v1/usersites", sim::Fault::WithEmptyBody(204));
  auto empty = RunAPI({"usersites", "list", kOps});
  EXPECT_EQ(empty.exitCode, 1);
  EXPECT_THAT(empty.err, StartsWith("Error: expected 200 but got 204: \n"));

  sim_->SetFault("GET /v1/usersites", sim::Fault::NonJSON());
  auto html = RunAPI({"usersites", "list", kOps});
  EXPECT_EQ(html.exitCode, 1);
  // The decoder's own message follows error unmarshaling response: ; anything may come after its
  // first line.
  EXPECT_THAT(html.err, MatchesRegex("Error: error unmarshaling response: json: [^\n]+\n(.|\n)*"));

  sim_->SetFault("GET /v1/usersites", sim::Fault::WithStatus(500, R"({"error":"down"})"));
  auto down = RunAPI({"usersites", "list", kOps});
  EXPECT_THAT(down.err, StartsWith(R"(Error: API Error - {"error":"down"})"
                                   "\n"));

  sim_->ClearFaults();
  auto unknown = RunAPI({"usersites", "list", "nobody@demo-org.example"});
  // An unknown e-mail reaches the simulator and comes back as its refusal.
  EXPECT_THAT(unknown.err, StartsWith("Error: API Error - "));
}

// ---- argument checks --------------------------------------------------------

struct ArgsCase {
  // Used as the generated test name, so it must hold only letters, digits or underscores, and it
  // is what PrintTo shows.
  std::string name;
  std::vector<std::string> args;
  std::string error;
};

// Listed by its name, not its bytes.
void PrintTo(const ArgsCase& c, std::ostream* os) { *os << c.name; }

// The UserTest helpers, run once per ArgsCase.
class UserArgsTest : public UserTest, public ::testing::WithParamInterface<ArgsCase> {};

// A wrong argument count stops the command, with its usage, before anything
// is sent.
TEST_P(UserArgsTest, WrongCountsAreRefusedBeforeSending) {
  const ArgsCase& c = GetParam();
  auto r = RunAPI(c.args);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_THAT(r.err, StartsWith("Error: " + c.error + "\n"));
  // The usage text names the command and subcommand taken from args[0] and args[1].
  EXPECT_THAT(r.err, HasSubstr("Usage:\n  norvik " + c.args[0] + " " + c.args[1]));
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(UserRequests().empty());
}

// Flags do not count as arguments, so AddNone with --role still receives 0. The last argument
// names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Commands, UserArgsTest,
    ::testing::Values(
        ArgsCase{"AddNone", {"user", "add", "--role", "admin"}, "accepts 1 arg(s), received 0"},
        ArgsCase{"AddTwo", {"user", "add", "a@x", "b@x"}, "accepts 1 arg(s), received 2"},
        ArgsCase{"UpdateTwo",
                 {"user", "update", "a@x", "b@x", "-r", "user"},
                 "accepts 1 arg(s), received 2"},
        ArgsCase{"ResendInviteNone", {"user", "resendinvite"}, "accepts 1 arg(s), received 0"},
        ArgsCase{"ResetPasswordTwo",
                 {"user", "resetpassword", "a@x", "b@x"},
                 "accepts 1 arg(s), received 2"},
        ArgsCase{"DeleteNone", {"user", "delete"}, "accepts 1 arg(s), received 0"},
        ArgsCase{"SitesAddNone",
                 {"usersites", "add", "--site", "Harbor"},
                 "accepts 1 arg(s), received 0"},
        ArgsCase{"SitesRemoveTwo",
                 {"usersites", "remove", "a@x", "b@x", "--site", "Harbor"},
                 "accepts 1 arg(s), received 2"},
        ArgsCase{"SitesListNone", {"usersites", "list"}, "accepts 1 arg(s), received 0"}),
    [](const ::testing::TestParamInfo<ArgsCase>& info) { return info.param.name; });

}  // namespace
}  // namespace norvik::testing
