// The bundle commands end to end: what reaches the service, what the user
// sees, and how each command fails.
#include "marshal/bundle.h"

#include <gmock/gmock.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "e2e/harness.h"
#include "sim/demo.h"

namespace norvik::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// The demo organization's ID as a std::string, so it can be concatenated into the expected JSON
// texts and used as the key of the simulator's per-organization bundle map.
const std::string kOrg(sim::demo::kOrganizationID);

// Fixture for the bundle commands. Its helpers read two things: the requests the simulator
// recorded, and the bundles it holds in state. This lets each test check both what a command sent
// and what it changed.
class BundleTest : public E2E {
 protected:
  // Both request helpers cover paths beneath /v1/bundles as well as the list route. The later
  // tests read requests to /v1/bundles/lab-bench and /v1/bundles/default/apps through them.
  std::vector<sim::RecordedRequest> BundleRequests() const { return RequestsTo("/v1/bundles"); }
  sim::RecordedRequest OnlyRequest() const { return OnlyRequestTo("/v1/bundles"); }
  // Copies the demo organization's bundle list out inside WithState, so callers work on a snapshot
  // rather than on the live state. If the organization has no entry, operator[] inserts an empty
  // one.
  std::vector<marshal::Bundle> Stored() {
    std::vector<marshal::Bundle> out;
    sim_->WithState([&](sim::State& s) { out = s.bundles.byOrganization[kOrg]; });
    return out;
  }
  // Linear search by exact name. A miss records a non-fatal failure and returns a
  // default-constructed bundle, so the test goes on and its later checks fail on empty fields, for
  // example Apps.size() being 0.
  marshal::Bundle StoredBundle(const std::string& name) {
    for (auto& b : Stored()) {
      if (b.Name == name) return b;
    }
    ADD_FAILURE() << "no bundle " << name;
    return {};
  }
  // Names come back in stored order, which ElementsAre checks exactly. The order is the seeded
  // default, lab-bench, kiosks, with created bundles appended after them.
  std::vector<std::string> StoredNames() {
    std::vector<std::string> names;
    for (const auto& b : Stored()) names.push_back(b.Name);
    return names;
  }
};

// ---- list ---------------------------------------------------------------------

TEST_F(BundleTest, ListIgnoresArgumentsAndPrintsTheRecordInJSON) {
  // list takes any positional arguments and ignores them. The request is still a bare GET with no
  // body.
  auto r = RunAPI({"bundle", "list", "any", "thing", "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto req = OnlyRequest();
  EXPECT_EQ(req.method, "GET");
  EXPECT_EQ(req.target, "/v1/bundles");
  EXPECT_EQ(req.body, "");
  // ordered_json keeps the keys in the order the command printed them, so dump() also checks the
  // field order: id, name, description, apps, tags, organization.
  auto json = nlohmann::ordered_json::parse(r.out);
  ASSERT_EQ(json.at("bundles").size(), 3u);
  EXPECT_EQ(json["bundles"][0].dump(),
            R"({"id":"b0000000-0000-4000-8000-000000000001","name":"default",)"
            R"("description":"Apps every gateway of the organization runs",)"
            R"("apps":[{"name":"acme-hello-world","channel":"stable"},)"
            R"({"name":"acme-metrics","channel":"candidate"}],)"
            R"("tags":[{"key":"tier","value":"standard"}],)"
            R"("organization":")" +
                kOrg + R"("})");
  // The JSON is printed compactly: the only newline in the output is the final one.
  EXPECT_EQ(r.out.find('\n'), r.out.size() - 1);
}

TEST_F(BundleTest, ListOfNoBundles) {
  // The fault replaces the seeded answer with an empty list, and "b" reaches the same command as
  // "bundle". Text mode prints a message, while -j prints the empty list as JSON.
  sim_->SetFault("GET /v1/bundles", sim::Fault::WithStatus(200, R"({"bundles":[]})"));
  EXPECT_EQ(RunAPI({"b", "list"}).out, "No bundles found\n");
  EXPECT_EQ(RunAPI({"b", "list", "-j"}).out, "{\"bundles\":[]}\n");
}

// ---- create and delete ---------------------------------------------------------

TEST_F(BundleTest, CreateSendsDescriptionAndNameAndShowsTheNewBundle) {
  // The space in the name and the & in the description show that both pass through untouched.
  auto r = RunAPI({"bundle", "create", "Night shift", "--description", "Apps & more"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto req = OnlyRequest();
  EXPECT_EQ(req.method, "POST");
  EXPECT_EQ(req.target, "/v1/bundles");
  EXPECT_EQ(req.body, R"({"description":"Apps \u0026 more","name":"Night shift"})");
  // The text view has a blank line after the description. It then shows an empty Tags block and an
  // empty Apps block, each followed by an empty line.
  EXPECT_EQ(r.out, "Name: Night shift\nDescription: Apps & more\n\nTags:\n\nApps:\n\n");
  EXPECT_THAT(StoredNames(), ElementsAre("default", "lab-bench", "kiosks", "Night shift"));

  // Without a description the empty text is sent.
  sim_->ClearRequests();
  auto json = RunAPI({"bundle", "create", "spare", "--json"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(OnlyRequest().body, R"({"description":"","name":"spare"})");
  // The ID is the next one the simulator hands out after the bundle created just above.
  EXPECT_EQ(json.out, R"({"id":"b0000000-0000-4000-8000-000000000005","name":"spare",)"
                      R"("description":"","apps":[],"tags":[],"organization":")" +
                          kOrg + "\"}\n");
}

TEST_F(BundleTest, CreateLeavesTheNameRuleToTheService) {
  // # is outside the allowed characters, yet the client sends the name as is. The error line
  // carries the service's JSON body verbatim after "API Error - ".
  auto r = RunAPI({"bundle", "create", "no#hash"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(OnlyRequest().body, R"({"description":"","name":"no#hash"})");
  EXPECT_THAT(r.err, HasSubstr("Error: API Error - {\"error\":\"bad_request\",\"message\":"
                               "\"'no#hash' is not a valid name - names must not contain any "
                               "special characters other than ,./-&_\"}"));
  EXPECT_EQ(r.out, "");

  // A duplicate name is likewise refused only by the service.
  auto again = RunAPI({"bundle", "create", "default"});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_THAT(again.err, HasSubstr("already exists"));
}

TEST_F(BundleTest, DeleteLogsTheDeletionAndIgnoresTheBody) {
  auto r = RunAPI({"bundle", "delete", "lab-bench"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto req = OnlyRequest();
  EXPECT_EQ(req.method, "DELETE");
  EXPECT_EQ(req.target, "/v1/bundles/lab-bench");
  // delete prints nothing to stdout; its confirmation goes to stderr as an info line.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "info: Bundle 'lab-bench' deleted\n");
  EXPECT_THAT(StoredNames(), ElementsAre("default", "kiosks"));

  // Whatever body comes with a success is not read.
  sim_->SetFault("DELETE /v1/bundles/{name}", sim::Fault::NonJSON());
  // --silent drops the info line. The non-JSON success body causes no parsing error because delete
  // never reads it.
  auto odd = RunAPI({"bundle", "delete", "kiosks", "--silent"});
  EXPECT_EQ(odd.exitCode, 0) << odd.err;
  EXPECT_EQ(odd.err, "");

  sim_->ClearFaults();
  // lab-bench was already deleted above, so the service answers not found, the command exits 1,
  // and no deletion line is logged.
  auto gone = RunAPI({"bundle", "delete", "lab-bench"});
  EXPECT_EQ(gone.exitCode, 1);
  EXPECT_THAT(gone.err, HasSubstr("Error: API Error - "));
  EXPECT_THAT(gone.err, HasSubstr("not found"));
  EXPECT_THAT(gone.err, Not(HasSubstr("deleted")));
}

// ---- apps -----------------------------------------------------------------------

TEST_F(BundleTest, AddAppSendsTheChannelAsTypedAndShowsTheBundle) {
  // The channel goes out exactly as typed, "latest/edge". The client does not shorten it.
  auto r =
      RunAPI({"bundle", "add-app", "default", "--app", "acme-new", "--channel", "latest/edge"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto req = OnlyRequest();
  EXPECT_EQ(req.method, "POST");
  EXPECT_EQ(req.target, "/v1/bundles/default/apps");
  EXPECT_EQ(req.body, R"({"app":"acme-new","channel":"latest/edge"})");
  // The success line goes to stderr, and the bundle the service returned goes to stdout.
  EXPECT_EQ(r.err,
            "info: Successfully started deployment of app acme-new in channel latest/edge to "
            "bundle default\n");
  // The service stores the channel it read.
  EXPECT_EQ(r.out,
            "Name: default\n"
            "Description: Apps every gateway of the organization runs\n\n"
            "Tags:\n\ttier = standard\n"
            "Apps:\n\tacme-hello-world/stable\n\tacme-metrics/candidate\n\tacme-new/edge\n");

  // Adding acme-new again with channel beta leaves it as the last entry of apps with the new
  // channel.
  auto json =
      RunAPI({"bundle", "add-app", "default", "--app", "acme-new", "--channel", "beta", "--json"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  auto parsed = nlohmann::ordered_json::parse(json.out);
  EXPECT_EQ(parsed.at("apps").back().dump(), R"({"name":"acme-new","channel":"beta"})");
}

TEST_F(BundleTest, AddAppWithAChannelTheServiceCannotRead) {
  // The client accepts "nightly" and sends it, and the service refuses it.
  auto r = RunAPI({"bundle", "add-app", "default", "--app", "acme-new", "--channel", "nightly"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(OnlyRequest().body, R"({"app":"acme-new","channel":"nightly"})");
  EXPECT_THAT(r.err, HasSubstr("Error: API Error - {\"error\":\"bad_request\","
                               "\"message\":\"invalid channel - nightly\"}"));
  EXPECT_THAT(r.err, Not(HasSubstr("Successfully")));
  EXPECT_EQ(r.out, "");
  // The refusal leaves the stored bundle with its two seeded apps.
  EXPECT_EQ(StoredBundle("default").Apps.size(), 2u);
}

TEST_F(BundleTest, RemoveAppAddressesBundleAndAppAsOneSegmentEach) {
  auto r = RunAPI({"bundle", "remove-app", "default", "--app", "acme-hello-world"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto req = OnlyRequest();
  EXPECT_EQ(req.method, "DELETE");
  EXPECT_EQ(req.target, "/v1/bundles/default/apps/acme-hello-world");
  EXPECT_EQ(req.body, "");
  EXPECT_EQ(r.err, "info: Successfully removed app acme-hello-world from bundle default\n");
  // The view is the bundle after removal, so only acme-metrics remains.
  EXPECT_EQ(r.out,
            "Name: default\n"
            "Description: Apps every gateway of the organization runs\n\n"
            "Tags:\n\ttier = standard\n"
            "Apps:\n\tacme-metrics/candidate\n");

  sim_->ClearRequests();
  // The bundle name holds a two-byte UTF-8 character, a space and a slash, and the app name holds
  // ../ and ?. Each name is escaped as a single path segment: é becomes %C3%A9, the space becomes
  // %20, / becomes %2F and ? becomes %3F, while the dots stay. No bundle has that name, so the
  // service answers not found.
  auto odd = RunAPI({"bundle", "remove-app", "caf\xC3\xA9 a/b", "--app", "../x?y"});
  EXPECT_EQ(odd.exitCode, 1);
  EXPECT_EQ(OnlyRequest().path, "/v1/bundles/caf%C3%A9%20a%2Fb/apps/..%2Fx%3Fy");
  EXPECT_THAT(odd.err, HasSubstr("not found"));
}

// ---- tags -----------------------------------------------------------------------

TEST_F(BundleTest, AddTagSendsKeyAndValueAndShowsTheBundle) {
  auto r = RunAPI({"bundle", "add-tag", "kiosks", "--key", "room", "--value", "B&1"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto req = OnlyRequest();
  EXPECT_EQ(req.method, "POST");
  EXPECT_EQ(req.target, "/v1/bundles/kiosks/tags");
  EXPECT_EQ(req.body, R"({"tag":"room","value":"B\u00261"})");
  // add-tag logs nothing, unlike add-app and remove-app.
  EXPECT_EQ(r.err, "");
  // kiosks had no tags before, so its Tags block now holds only the new one. Its description
  // contains a UTF-8 é, printed as raw bytes.
  EXPECT_EQ(r.out,
            "Name: kiosks\n"
            "Description: Apps for the kiosks at the harbor: menus, tills and the old caf\xC3\xA9 "
            "screens\n\n"
            "Tags:\n\troom = B&1\n"
            "Apps:\n\tacme-pos/beta\n");

  // An empty key is the service's to refuse.
  sim_->ClearRequests();
  // The client does not check add-tag's key for emptiness, so the empty key is sent as "" and the
  // error text is the service's.
  auto empty = RunAPI({"bundle", "add-tag", "kiosks", "--key", "", "--value", "v"});
  EXPECT_EQ(empty.exitCode, 1);
  EXPECT_EQ(OnlyRequest().body, R"({"tag":"","value":"v"})");
  EXPECT_THAT(empty.err, HasSubstr("tag is required"));
}

TEST_F(BundleTest, RemoveTagLeavesAnEmptyTagsBlock) {
  auto r = RunAPI({"bundle", "remove-tag", "default", "--key", "tier"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto req = OnlyRequest();
  EXPECT_EQ(req.method, "DELETE");
  EXPECT_EQ(req.target, "/v1/bundles/default/tags/tier");
  // Without tags the block is "Tags:" followed by an empty line. With tags there is no blank line
  // between the last tag and "Apps:", as the earlier views show.
  EXPECT_EQ(r.out,
            "Name: default\n"
            "Description: Apps every gateway of the organization runs\n\n"
            "Tags:\n\n"
            "Apps:\n\tacme-hello-world/stable\n\tacme-metrics/candidate\n");
  EXPECT_TRUE(StoredBundle("default").Tags.empty());
}

// ---- update -------------------------------------------------------------------------

TEST_F(BundleTest, UpdateSendsNullForWhatIsNotGiven) {
  // All four fields are always sent, and a field not given is null. {VOID} is the flags' default
  // text (see the help test) and also counts as not given, so it too becomes null. An explicit
  // empty description is sent as "", which keeps clearing apart from leaving a field alone.
  struct Case {
    std::vector<std::string> flags;
    std::string body;
  } cases[] = {
      {{}, R"({"name":null,"description":null,"apps":null,"tags":null})"},
      {{"--description", ""}, R"({"name":null,"description":"","apps":null,"tags":null})"},
      {{"--name", "{VOID}", "--description", "{VOID}"},
       R"({"name":null,"description":null,"apps":null,"tags":null})"},
      {{"--description", "New text"},
       R"({"name":null,"description":"New text","apps":null,"tags":null})"},
  };
  // The cases run in order against the same stored bundle. After them the description is "" from
  // the second case, unchanged by the third, and finally "New text".
  for (const auto& c : cases) {
    // Each case clears the record, so OnlyRequest sees just this case's PUT.
    sim_->ClearRequests();
    std::vector<std::string> args = {"bundle", "update", "default"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto r = RunAPI(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto req = OnlyRequest();
    EXPECT_EQ(req.method, "PUT");
    EXPECT_EQ(req.target, "/v1/bundles/default");
    EXPECT_EQ(req.body, c.body);
  }
  // Apps and tags stay; the description is the last one sent.
  marshal::Bundle stored = StoredBundle("default");
  EXPECT_EQ(stored.Description, "New text");
  EXPECT_EQ(stored.Apps.size(), 2u);
  EXPECT_EQ(stored.Tags.size(), 1u);
}

TEST_F(BundleTest, UpdateRenamesAndShowsTheBundleUnderItsNewName) {
  auto r = RunAPI({"bundle", "update", "default", "--name", "everyone", "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Only the name is non-null; the other fields stay as they were.
  EXPECT_EQ(OnlyRequest().body,
            R"({"name":"everyone","description":null,"apps":null,"tags":null})");
  // The answer keeps the bundle's ID and contents under its new name.
  EXPECT_EQ(r.out, R"({"id":"b0000000-0000-4000-8000-000000000001","name":"everyone",)"
                   R"("description":"Apps every gateway of the organization runs",)"
                   R"("apps":[{"name":"acme-hello-world","channel":"stable"},)"
                   R"({"name":"acme-metrics","channel":"candidate"}],)"
                   R"("tags":[{"key":"tier","value":"standard"}],"organization":")" +
                       kOrg + "\"}\n");
  // The renamed bundle keeps its first position in the store.
  EXPECT_THAT(StoredNames(), ElementsAre("everyone", "lab-bench", "kiosks"));
}

// ---- refusals before anything is sent ---------------------------------------------

TEST_F(BundleTest, ArgumentChecksStopEveryCommandBeforeItSends) {
  // Each case is the arguments after "bundle" and an expected error substring. Even --channel,
  // which shows a default of "stable" in help, counts as a required flag that must be given. The
  // empty-text cases trace each command's check order. add-app names the app first, then the
  // channel, and reports the bundle name only once both are filled. remove-app checks the app
  // before the bundle, and remove-tag checks the bundle before the key. The "." and ".." cases pin
  // only the "Error: " prefix, not the message.
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"add-app", "--app", "a", "--channel", "edge"}, "accepts 1 arg(s), received 0"},
      {{"add-tag", "x", "y", "--key", "k", "--value", "v"}, "accepts 1 arg(s), received 2"},
      {{"create"}, "accepts 1 arg(s), received 0"},
      {{"delete", "a", "b"}, "accepts 1 arg(s), received 2"},
      {{"remove-app", "--app", "a"}, "accepts 1 arg(s), received 0"},
      {{"remove-tag", "a", "b", "--key", "k"}, "accepts 1 arg(s), received 2"},
      {{"update"}, "accepts 1 arg(s), received 0"},
      // Required flags, even the one with a default.
      {{"add-app", "default", "--app", "a"}, "required flag(s) \"channel\" not set"},
      {{"add-app", "default", "--channel", "edge"}, "required flag(s) \"app\" not set"},
      {{"add-tag", "default", "--key", "k"}, "required flag(s) \"value\" not set"},
      {{"remove-app", "default"}, "required flag(s) \"app\" not set"},
      {{"remove-tag", "default"}, "required flag(s) \"key\" not set"},
      // Empty texts, the first in each command's order named.
      {{"add-app", "", "--app", "", "--channel", ""}, "argument \"app name\" is required"},
      {{"add-app", "", "--app", "a", "--channel", ""}, "argument \"channel\" is required"},
      {{"add-app", "", "--app", "a", "--channel", "edge"}, "argument \"bundle name\" is required"},
      {{"add-tag", "", "--key", "", "--value", ""}, "argument \"bundle name\" is required"},
      {{"create", ""}, "argument \"bundle name\" is required"},
      {{"delete", ""}, "argument \"bundle name\" is required"},
      {{"remove-app", "", "--app", ""}, "argument \"app name\" is required"},
      {{"remove-app", "", "--app", "a"}, "argument \"bundle name\" is required"},
      {{"remove-tag", "", "--key", ""}, "argument \"bundle name\" is required"},
      {{"remove-tag", "default", "--key", ""}, "argument \"key\" is required"},
      {{"update", ""}, "argument \"bundle name\" is required"},
      // Names that would reach another path.
      {{"delete", ".."}, "Error: "},
      {{"remove-app", "default", "--app", "."}, "Error: "},
      {{"remove-tag", "..", "--key", "k"}, "Error: "},
  };
  // Every refusal must exit 1 and print the error and the usage text to stderr, with nothing on
  // stdout.
  for (const auto& c : cases) {
    std::vector<std::string> args = {"bundle"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = RunAPI(args);
    EXPECT_EQ(r.exitCode, 1) << c.args[0] << " " << c.error;
    EXPECT_THAT(r.err, StartsWith("Error: ")) << c.args[0];
    EXPECT_THAT(r.err, HasSubstr(c.error)) << c.args[0];
    EXPECT_THAT(r.err, HasSubstr("Usage:")) << c.args[0];
    EXPECT_EQ(r.out, "") << c.args[0];
  }
  // Checked once after all cases: no request under /v1/bundles arrived, so every refusal happened
  // before sending.
  EXPECT_TRUE(BundleRequests().empty());
}

// ---- answers the commands cannot use ------------------------------------------------

struct FailingCase {
  // The route is written the way the simulator's fault table keys it: a method plus a path
  // template with {name}, {app} and {tag} placeholders.
  std::string route;
  std::vector<std::string> args;
};

// There is one case per bundle route except DELETE /v1/bundles/{name}. Delete does not read a
// success body, so the parsing test would not fail for it, and its empty 404 is checked separately
// at the end of the API error test.
std::vector<FailingCase> FailingCases() {
  return {
      {"GET /v1/bundles", {"list"}},
      {"POST /v1/bundles", {"create", "x"}},
      {"PUT /v1/bundles/{name}", {"update", "default"}},
      {"POST /v1/bundles/{name}/apps", {"add-app", "default", "--app", "a", "--channel", "edge"}},
      {"DELETE /v1/bundles/{name}/apps/{app}", {"remove-app", "default", "--app", "acme-metrics"}},
      {"POST /v1/bundles/{name}/tags", {"add-tag", "default", "--key", "k", "--value", "v"}},
      {"DELETE /v1/bundles/{name}/tags/{tag}", {"remove-tag", "default", "--key", "tier"}},
  };
}

// Takes the arguments by value and prepends "bundle", so FailingCases can list them without it.
std::vector<std::string> BundleArgs(std::vector<std::string> args) {
  args.insert(args.begin(), "bundle");
  return args;
}

TEST_F(BundleTest, AnUndecodableAnswerIsTheParsingErrorWithURLAndBody) {
  for (const auto& c : FailingCases()) {
    // The fault applies to one route, and it is cleared at the end of each pass so it cannot reach
    // the next case.
    sim_->SetFault(c.route, sim::Fault::NonJSON("<html>down</html>"));
    auto r = RunAPI(BundleArgs(c.args));
    EXPECT_EQ(r.exitCode, 1) << c.route;
    // The message is a fixed prefix, then the request URL starting with http and containing
    // /v1/bundles, then " - response: " and the raw body.
    EXPECT_THAT(r.err, StartsWith("Error: couldn't understand response from server: http"))
        << c.route;
    EXPECT_THAT(r.err, HasSubstr("/v1/bundles")) << c.route;
    EXPECT_THAT(r.err, HasSubstr(" - response: <html>down</html>")) << c.route;
    // A failed parse must not also log the command's success line.
    EXPECT_THAT(r.err, Not(HasSubstr("Successfully"))) << c.route;
    EXPECT_EQ(r.out, "") << c.route;
    sim_->ClearFaults();
  }
}

TEST_F(BundleTest, AnAPIErrorOrNoAnswerFailsTheCommand) {
  for (const auto& c : FailingCases()) {
    // A 503 with a JSON body fails every command, and the body is shown verbatim after "API Error
    // - ".
    sim_->SetFault(c.route, sim::Fault::WithStatus(503, R"({"message":"maintenance"})"));
    auto r = RunAPI(BundleArgs(c.args));
    EXPECT_EQ(r.exitCode, 1) << c.route;
    EXPECT_THAT(r.err, StartsWith("Error: API Error - {\"message\":\"maintenance\"}\n")) << c.route;
    EXPECT_EQ(r.out, "") << c.route;

    // The dropped connection replaces the 503 on the same route and yields the transport error
    // text instead.
    sim_->SetFault(c.route, sim::Fault::DropConnection());
    auto dropped = RunAPI(BundleArgs(c.args));
    EXPECT_EQ(dropped.exitCode, 1) << c.route;
    EXPECT_THAT(dropped.err, StartsWith("Error: error sending request to server - ")) << c.route;
    sim_->ClearFaults();
  }
  // With no body, the message is built from the status: code 404 and the line "404 Not Found".
  sim_->SetFault("DELETE /v1/bundles/{name}", sim::Fault::WithEmptyBody(404));
  auto r = RunAPI({"bundle", "delete", "default"});
  EXPECT_THAT(r.err, StartsWith("Error: API Error - Status: 404, Message: 404 Not Found\n"));
}

// ---- help ---------------------------------------------------------------------------

TEST_F(BundleTest, HelpShowsUsageFlagsAndExamples) {
  // Run passes no API credentials; help needs none.
  auto group = Run({"bundle", "--help"});
  EXPECT_THAT(group.out, HasSubstr("Interacts with app bundles in your organization"));
  for (const char* sub :
       {"add-app", "add-tag", "create", "delete", "list", "remove-app", "remove-tag", "update"}) {
    EXPECT_THAT(group.out, HasSubstr(sub));
  }

  auto addApp = Run({"b", "add-app", "--help"});
  EXPECT_THAT(addApp.out, HasSubstr("norvik bundle add-app BUNDLE_NAME --app APP_NAME --channel "
                                    "CHANNEL"));
  EXPECT_THAT(addApp.out, HasSubstr("$ norvik bundle add-app default --app acme-hello-world "
                                    "--channel edge"));
  // The channel flag is shown as required while still showing its default "stable", which matches
  // the refusal above when --channel is left out.
  EXPECT_THAT(addApp.out, HasSubstr("App channel name (required) (default \"stable\")"));

  auto create = Run({"bundle", "create", "--help"});
  EXPECT_THAT(create.out, HasSubstr("Names must have fewer than 32 characters, and must not have "
                                    "any special characters."));

  auto update = Run({"bundle", "update", "--help"});
  // The {VOID} default shown here is the text the update test sends and sees go out as null.
  EXPECT_THAT(update.out, HasSubstr("Bundle updated name (default \"{VOID}\")"));
  // --description is listed before --name.
  EXPECT_LT(update.out.find("--description"), update.out.find("--name"));
}

// The worked examples of add-app and remove-app are what the commands print
// against the demo organization, line for line.
TEST_F(BundleTest, HelpExamplesShowWhatTheCommandsPrint) {
  // For each command the help is parsed into an example command and its expected output. The
  // command is the "  $ norvik" line, and the output is every line after it up to the blank line
  // before "Usage:".
  for (const char* sub : {"add-app", "remove-app"}) {
    const std::string help = Run({"bundle", sub, "--help"}).out;
    const std::size_t prompt = help.find("  $ norvik ");
    ASSERT_NE(prompt, std::string::npos) << sub;
    // first is the start of the line right after the prompt line.
    const std::size_t first = help.find('\n', prompt) + 1;
    // end is the newline that opens the blank line before "Usage:", so the example's last line
    // keeps its own newline outside the substring.
    const std::size_t end = help.find("\n\nUsage:", first);
    ASSERT_NE(end, std::string::npos) << sub;
    // prompt + 4 skips the two spaces, the $ and a space. The length stops before the newline at
    // first - 1, which leaves "norvik bundle ..." alone.
    const std::string command = help.substr(prompt + 4, first - 1 - (prompt + 4));
    // The example's lines without the help's indentation; its empty line
    // stays empty.
    std::string shown;
    std::istringstream lines(help.substr(first, end - first));
    for (std::string line; std::getline(lines, line);) {
      // Empty lines stay empty. Every other line must carry the help's two-space indent, which is
      // removed.
      if (!line.empty()) {
        EXPECT_TRUE(line.starts_with("  ")) << sub << ": " << line;
        line.erase(0, 2);
      }
      // Each line gets back the newline getline dropped, so shown ends in "\n" just as command
      // output does.
      shown += line + "\n";
    }

    std::vector<std::string> args;
    std::istringstream words(command);
    // Words are split on whitespace, so an example argument cannot contain a space.
    for (std::string word; words >> word;) args.push_back(word);
    // The program name must come first; it is removed because RunAPI supplies the program itself.
    ASSERT_EQ(args.front(), "norvik");
    args.erase(args.begin());
    auto r = RunAPI(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // stderr comes before stdout here: the info line, then the bundle view, must equal the example
    // line for line.
    EXPECT_EQ(r.err + r.out, shown) << sub;
  }
}

}  // namespace
}  // namespace norvik::testing
