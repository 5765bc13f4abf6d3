// The configuration-variable commands end to end: the organization's group,
// and the variable commands of the site and gateway groups. What reaches the
// service, what the user sees, and how each command fails.
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include "e2e/harness.h"
#include "platform/json_writer.h"
#include "shared/secrets/redactor.h"
#include "sim/demo_configuration_variables.h"
#include "sim/demo_fleet.h"
#include "support/temp_dir.h"

namespace norvik::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// The simulator's demo fleet supplies these names: a gateway that holds values, a gateway that
// holds none in the tests below, and the site the tests call Harbor. Tests build request targets
// by appending them to the route prefixes that follow.
const std::string kFull(sim::demo::kFullGateway);
const std::string kBare(sim::demo::kBareGateway);
const std::string kHarbor(sim::demo::kVariablesSite);
// The organization route has no trailing slash, while the site and gateway prefixes do. Tests
// append "/name" to the first and a bare site or serial to the others, so the targets compare
// without any slash juggling.
const std::string kOrgRoute = "/v1/configuration-variables/organization";
const std::string kSiteRoute = "/v1/configuration-variables/site/";
const std::string kGatewayRoute = "/v1/configuration-variables/gateway/";

// The marker the demo site's sensitive value is answered with.
std::string PasswordMarker() {
  // Builds the marker the same way the redactor does, so tests can expect it in answers without
  // knowing its text. Only its length matters to the list table below, where it is the widest
  // value.
  return shared::secrets::HashRedact(std::string("harbor-demo-passphrase"));
}

// Fixture shared by every test here. It filters the simulator's recorded traffic down to
// configuration-variable calls, reads back what the simulator stored for the demo organization,
// and writes batch files into a temporary directory.
class ConfigurationVariablesTest : public E2E {
 protected:
  // Keeps only requests whose path begins with the configuration-variable prefix. Other recorded
  // requests never count when a test expects exactly one call or none at all.
  std::vector<sim::RecordedRequest> VariableRequests() {
    std::vector<sim::RecordedRequest> out;
    for (auto& r : sim_->Requests()) {
      if (r.path.starts_with("/v1/configuration-variables")) out.push_back(std::move(r));
    }
    return out;
  }
  // Adds a failure unless exactly one variable request was recorded, but keeps the test running.
  // When nothing was recorded it returns an empty record, so later field comparisons fail plainly
  // instead of reading past the vector. When there are several, the last one is returned.
  sim::RecordedRequest OnlyRequest() {
    auto requests = VariableRequests();
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? sim::RecordedRequest{} : requests.back();
  }
  // Copies the demo organization's declarations and per-site and per-gateway values out of the
  // simulator state inside WithState. Tests can therefore check what the service kept, not only
  // what it answered.
  sim::OrganizationVariables Stored() {
    sim::OrganizationVariables org;
    sim_->WithState([&](sim::State& s) {
      org = s.configurationVariables.organizations[std::string(sim::demo::kOrganizationID)];
    });
    return org;
  }
  // Every call writes the same file name, so each call overwrites the previous content. A path
  // taken earlier then points at the newest batch, and tests use each path before writing the next
  // batch.
  std::string WriteBatch(const std::string& content) {
    auto path = dir_ / "batch.json";
    WriteFile(path, content);
    return path.string();
  }

  TempDir dir_{"norvik-cv"};
};

// ---- the organization's group -----------------------------------------------

TEST_F(ConfigurationVariablesTest, ListUnderEveryNameOfTheGroup) {
  // The listing prints names in alphabetical order, and each usedBy array holds the sites and
  // gateways that have a value for that variable.
  const std::string json =
      R"({"configurationVariables":[)"
      R"({"name":"broker_password","type":"string","usedBy":["Harbor"],"sensitive":true},)"
      R"({"name":"broker_url","type":"string","usedBy":["Harbor"],"sensitive":false},)"
      R"({"name":"debug_logging","type":"boolean","usedBy":["Lab North","C100AB2112-00003"],)"
      R"("sensitive":false},)"
      R"({"name":"line_settings","type":"object","usedBy":["C100AB2112-00001"],"sensitive":false},)"
      R"({"name":"modbus_registers","type":"array","usedBy":["Harbor"],"sensitive":false},)"
      R"({"name":"sample_interval","type":"number","usedBy":["Harbor","C100AB2112-00001"],)"
      R"("sensitive":false}]})"
      "\n";
  // Each alias of the group must reach the same route with the same output. Requests are cleared
  // per alias so OnlyRequest sees only that iteration's call.
  for (const char* group : {"configuration-variables", "conf-vars", "cv"}) {
    SCOPED_TRACE(group);
    sim_->ClearRequests();
    auto r = RunAPI({group, "list", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto req = OnlyRequest();
    EXPECT_EQ(req.method, "GET");
    EXPECT_EQ(req.target, kOrgRoute);
    EXPECT_EQ(req.body, "");
    EXPECT_EQ(r.out, json);
  }
  // Any arguments are accepted.
  auto text = RunAPI({"cv", "list", "extra"});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  // Every column is padded to its widest cell plus two spaces, after a two-space indent, and
  // trailing spaces are kept. For example, "modbus_registers" is 16 characters, so the NAME column
  // is 18 wide. USED BY counts the usedBy entries and adds "s" unless the count is exactly one.
  EXPECT_EQ(text.out,
            "  NAME              TYPE     USED BY  SENSITIVE  \n"
            "  broker_password   string   1 user   true       \n"
            "  broker_url        string   1 user   false      \n"
            "  debug_logging     boolean  2 users  false      \n"
            "  line_settings     object   1 user   false      \n"
            "  modbus_registers  array    1 user   false      \n"
            "  sample_interval   number   2 users  false      \n");
}

TEST_F(ConfigurationVariablesTest, ListOfAnOrganizationWithoutVariables) {
  // A fault with status 200 replaces the service's answer outright, so the client's handling of an
  // empty list and of a sparse entry can be checked without changing the stored state.
  sim_->SetFault("GET " + kOrgRoute,
                 sim::Fault::WithStatus(200, R"({"configurationVariables":[]})"));
  EXPECT_EQ(RunAPI({"cv", "list"}).out, "No configuration variables found\n");
  EXPECT_EQ(RunAPI({"cv", "list", "-j"}).out, "{\"configurationVariables\":[]}\n");
  // An absent used-by list counts no users.
  sim_->SetFault("GET " + kOrgRoute,
                 sim::Fault::WithStatus(200, R"({"configurationVariables":[{"name":"a"}]})"));
  // With type absent the TYPE cell is empty but still padded to its header's width. Sensitive
  // defaults to false, and the missing usedBy prints as "0 users".
  EXPECT_EQ(RunAPI({"cv", "list"}).out,
            "  NAME  TYPE  USED BY  SENSITIVE  \n"
            "  a           0 users  false      \n");
}

TEST_F(ConfigurationVariablesTest, CreateSendsTheDeclarationAndShowsTheAnswer) {
  // The client always sends usedBy as null and passes the type through untouched. --sensitive
  // becomes true, and without it the field is false.
  auto r = RunAPI({"conf-vars", "create", "--name", "level", "--type", "number", "--sensitive"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto req = OnlyRequest();
  EXPECT_EQ(req.method, "POST");
  EXPECT_EQ(req.target, kOrgRoute);
  EXPECT_EQ(req.body, R"({"name":"level","type":"number","usedBy":null,"sensitive":true})");
  EXPECT_EQ(req.Header("Content-Type"), "application/json; charset=utf-8");
  // The text form prints name, type and sensitivity only, without usedBy. The JSON form further
  // down echoes the service's answer, where usedBy comes back as an empty array.
  EXPECT_EQ(r.out, "Name: level\nType: number\nSensitive: true\n");
  EXPECT_EQ(Stored().declared.at("level").type, "number");
  EXPECT_TRUE(Stored().declared.at("level").sensitive);

  sim_->ClearRequests();
  auto json = RunAPI({"cv", "create", "--name", "motd", "--type", "string", "--json"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(OnlyRequest().body,
            R"({"name":"motd","type":"string","usedBy":null,"sensitive":false})");
  EXPECT_EQ(json.out, R"({"name":"motd","type":"string","usedBy":[],"sensitive":false})"
                      "\n");
}

TEST_F(ConfigurationVariablesTest, CreateLeavesTheTypeToTheService) {
  // "text" is not among the types the help lists, yet the client sends it. The refusal, and its
  // text, come from the service. The message's inner quotes appear backslash-escaped because the
  // error prints the service's JSON body as it arrived.
  auto r = RunAPI({"cv", "create", "--name", "level", "--type", "text"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(OnlyRequest().body,
            R"({"name":"level","type":"text","usedBy":null,"sensitive":false})");
  EXPECT_THAT(r.err, HasSubstr("Error: API Error - "));
  EXPECT_THAT(r.err, HasSubstr("invalid type \\\"text\\\""));
  EXPECT_EQ(r.out, "");

  // broker_url is declared in the demo organization already, so a second declaration is refused by
  // the service, not by the client.
  auto again = RunAPI({"cv", "create", "--name", "broker_url", "--type", "string"});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_THAT(again.err, HasSubstr("already exists"));
}

TEST_F(ConfigurationVariablesTest, DeleteNamesTheVariableAsOneSegment) {
  // The name holds a space and a slash. Creating it first means the delete below can succeed and
  // the percent-encoding of the path can be checked against a real entry.
  ASSERT_EQ(RunAPI({"cv", "create", "--name", "a b/c", "--type", "string"}).exitCode, 0);
  sim_->ClearRequests();
  auto r = RunAPI({"cv", "delete", "a b/c"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto req = OnlyRequest();
  EXPECT_EQ(req.method, "DELETE");
  // The whole name is escaped as one path segment, space as %20 and slash as %2F. A raw slash
  // would split it into two segments and address a different route.
  EXPECT_EQ(req.target, kOrgRoute + "/a%20b%2Fc");
  // The confirmation goes to stderr, so stdout stays empty for scripts that capture it.
  EXPECT_THAT(r.err, HasSubstr("ConfigurationVariable 'a b/c' deleted"));
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(Stored().declared.contains("a b/c"));

  // A variable that still has values stays, and the service says why.
  auto used = RunAPI({"cv", "delete", "sample_interval"});
  EXPECT_EQ(used.exitCode, 1);
  EXPECT_THAT(used.err, HasSubstr("Error: API Error - "));
  EXPECT_THAT(used.err, Not(HasSubstr("deleted")));
  auto unknown = RunAPI({"cv", "delete", "nothing"});
  EXPECT_THAT(unknown.err, HasSubstr("not found"));
}

TEST_F(ConfigurationVariablesTest, OrganizationArgumentsAndFlags) {
  // Each case fails inside the client. The check after the loop proves that no case sent anything
  // to the service.
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"cv", "delete"}, "Error: accepts 1 arg(s), received 0"},
      {{"cv", "delete", "a", "b"}, "Error: accepts 1 arg(s), received 2"},
      {{"cv", "create", "--type", "string"}, "Error: required flag(s) \"name\" not set"},
      {{"cv", "create", "--name", "x"}, "Error: required flag(s) \"type\" not set"},
      // Names that address no variable are refused before anything is sent.
      {{"cv", "delete", ".."}, "Error: "},
      {{"cv", "delete", ""}, "Error: "},
  };
  // StartsWith allows any detail after the prefix. For the ".." and empty names only the "Error: "
  // prefix is fixed.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    auto r = RunAPI(c.args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, StartsWith(c.error));
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(VariableRequests().empty());
}

TEST_F(ConfigurationVariablesTest, OrganizationHelp) {
  // Run, unlike RunAPI, is used for help output. Both -h and --help are exercised across these
  // checks.
  auto list = Run({"cv", "list", "--help"});
  EXPECT_THAT(list.out,
              StartsWith("Lists configuration variables. These can be applied to sites and to "
                         "gateways. See also: `norvik site add-configuration-variable -h` and "
                         "`norvik gateway add-configuration-variable -h`.\n\nUsage:\n"
                         "  norvik configuration-variables list [flags]\n"));
  auto create = Run({"cv", "create", "-h"});
  EXPECT_THAT(create.out,
              StartsWith("Creates a configuration variable.\n\nUsage:\n"
                         "  norvik configuration-variables create --name CONFNAME --type "
                         "CONFTYPE [--sensitive] [flags]\n\nFlags:\n"
                         "      --name string   The name of the configuration variable\n"
                         "      --type string   The type of the configuration variable. Valid "
                         "values are [boolean, number, string, array, object]\n"
                         "      --sensitive     Whether the variable value is sensitive and "
                         "therefore redacted\n"));
  auto group = Run({"conf-vars", "--help"});
  // The group help lists all three aliases and the three commands in list, create, delete order.
  EXPECT_THAT(group.out, HasSubstr("Aliases:\n  configuration-variables, conf-vars, cv\n\n"
                                   "Available Commands:\n"
                                   "  list    Lists configuration variables\n"
                                   "  create  Creates a configuration variable.\n"
                                   "  delete  Deletes a configuration variable.\n"));
}

// ---- site variables -------------------------------------------------------------

TEST_F(ConfigurationVariablesTest, SiteAddSendsTheValueAndShowsTheAnswer) {
  // Both spellings of the command must behave the same. Each pass first erases Lab North's
  // sample_interval, because after the first pass the value exists and a second add would be
  // refused as "already has a value".
  for (const char* command : {"add-configuration-variable", "add-cv"}) {
    SCOPED_TRACE(command);
    sim_->WithState([](sim::State& s) {
      s.configurationVariables.organizations[std::string(sim::demo::kOrganizationID)]
          .sites["Lab North"]
          .erase("sample_interval");
    });
    sim_->ClearRequests();
    // Lab North holds a space, so it is sent percent-encoded as %20 within one segment.
    auto r = RunAPI({"site", command, "Lab North", "--name", "sample_interval", "--value", "30"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto req = OnlyRequest();
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.target, kSiteRoute + "Lab%20North");
    // The value 30 travels as a JSON number, not a string. The client always sends an empty type
    // and sensitive false, and the service fills in the real type, number here, in its answer.
    EXPECT_EQ(
        req.body,
        R"({"name":"sample_interval","value":30,"required":false,"type":"","sensitive":false})");
    EXPECT_EQ(r.out,
              "Name: sample_interval\nValue: 30\nRequired: false\nType: number\n"
              "Sensitive: false\n");
  }

  sim_->ClearRequests();
  // The object's keys are given as speed then line, but they are sent as line then speed. The
  // client parses --value and re-encodes it with sorted keys, not as the raw text.
  // --override-maintenance-window becomes a query parameter set to true.
  auto forced = RunAPI({"site", "add-cv", kHarbor, "--name", "line_settings", "--value",
                        R"({"speed":2,"line":"b"})", "--required", "--override-maintenance-window",
                        "--json"});
  ASSERT_EQ(forced.exitCode, 0) << forced.err;
  auto req = OnlyRequest();
  EXPECT_EQ(req.target, kSiteRoute + "Harbor?overrideMaintenanceWindow=true");
  EXPECT_EQ(req.body, R"({"name":"line_settings","value":{"line":"b","speed":2},"required":true,)"
                      R"("type":"","sensitive":false})");
  EXPECT_EQ(forced.out, R"({"name":"line_settings","value":{"line":"b","speed":2},"required":true,)"
                        R"("type":"object","sensitive":false})"
                        "\n");
  // --required reaches the stored record, not just the echoed answer.
  EXPECT_TRUE(Stored().sites.at(kHarbor).at("line_settings").required);
}

TEST_F(ConfigurationVariablesTest, SiteAddShowsValuesInTheirDefaultTextForm) {
  // Each case pairs a --value text with how the text output prints the service's answer for that
  // value.
  struct Case {
    std::string name;
    std::string value;
    std::string shown;
  } cases[] = {
      {"sample_interval", "1000000", "1e+06"},
      {"modbus_registers", R"([1, "a", true])", "[1 a true]"},
      {"line_settings", R"({"b":1,"a":2})", "map[a:2 b:1]"},
      {"debug_logging", "", "<nil>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = RunAPI({"site", "add-cv", "Lab North", "--name", c.name, "--value=" + c.value});
    // The demo data already gives Lab North a debug_logging value, so only this case must go
    // through update-cv after the add is refused.
    if (c.name == "debug_logging") {
      // Lab North holds a value already: update it instead.
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_THAT(r.err, HasSubstr("already has a value"));
      r = RunAPI({"site", "update-cv", "Lab North", "--name", c.name, "--value=" + c.value});
    }
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("\nValue: " + c.shown + "\n"));
  }
}

TEST_F(ConfigurationVariablesTest, SiteAddLogsTheValuesKindButNeverTheValue) {
  // A sensitive variable, sent with -v so the debug lines on stderr can be checked for leaks of
  // the plain value.
  auto r = RunAPI({"site", "add-cv", "Lab North", "--name", "broker_password", "--value",
                   R"("s3cret-value")", "-v"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Verbose mode names the decoded value's kind: a quoted string is "string", any number is
  // "float64", and a missing value is "<nil>".
  EXPECT_THAT(r.err, HasSubstr("value passed in is type string\n"));
  const std::string marker = shared::secrets::HashRedact(std::string("s3cret-value"));
  // The request record logged on stderr carries the redaction marker in place of the value. Type
  // is blank because the client sends it empty.
  EXPECT_THAT(r.err, HasSubstr("{Name:broker_password Value:" + marker +
                               " Required:false Type: Sensitive:false}\n"));
  EXPECT_THAT(r.err, Not(HasSubstr("s3cret-value")));
  EXPECT_THAT(r.out, Not(HasSubstr("s3cret-value")));
  // The service keeps the value and answers its marker.
  EXPECT_EQ(r.out, "Name: broker_password\nValue: " + marker +
                       "\nRequired: false\nType: string\nSensitive: true\n");
  // The simulator stored the plain value, so redaction happens only in what the client prints and
  // logs, not in what it sends.
  EXPECT_EQ(*Stored().sites.at("Lab North").at("broker_password").value.AsString(), "s3cret-value");

  auto numeric = RunAPI(
      {"site", "add-cv", "Lab North", "--name", "sample_interval", "--value", "5", "--verbose"});
  EXPECT_THAT(numeric.err, HasSubstr("value passed in is type float64\n"));
  // With no --value at all, the client still sends the request, with a null value, and logs it as
  // <nil>.
  auto none = RunAPI({"site", "add-cv", "Lab North", "--name", "modbus_registers", "-v"});
  EXPECT_THAT(none.err, HasSubstr("value passed in is type <nil>\n"));
  EXPECT_THAT(none.err, HasSubstr("{Name:modbus_registers Value:<nil> Required:false"));
  // Update has no debug lines.
  auto update =
      RunAPI({"site", "update-cv", "Lab North", "--name", "sample_interval", "--value", "6", "-v"});
  EXPECT_THAT(update.err, Not(HasSubstr("value passed in")));
}

TEST_F(ConfigurationVariablesTest, SiteUpdateChangesTheValueHeld) {
  // Both spellings use PUT on the same route, with no trailing segment. --required sends true,
  // which the answer then echoes.
  for (const char* command : {"update-configuration-variable", "update-cv"}) {
    SCOPED_TRACE(command);
    sim_->ClearRequests();
    auto r = RunAPI(
        {"site", command, kHarbor, "--name", "sample_interval", "--value", "120", "--required"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto req = OnlyRequest();
    EXPECT_EQ(req.method, "PUT");
    EXPECT_EQ(req.target, kSiteRoute + "Harbor");
    EXPECT_EQ(
        req.body,
        R"({"name":"sample_interval","value":120,"required":true,"type":"","sensitive":false})");
    EXPECT_EQ(r.out,
              "Name: sample_interval\nValue: 120\nRequired: true\nType: number\n"
              "Sensitive: false\n");
  }
  // Json() gives the stored value's encoding, which shows the number arrived as a number, not as a
  // string.
  EXPECT_EQ(Stored().sites.at(kHarbor).at("sample_interval").value.Json(), "120");

  sim_->ClearRequests();
  auto forced = RunAPI({"site", "update-cv", kHarbor, "--name", "sample_interval", "--value", "1",
                        "--override-maintenance-window"});
  // OnlyRequest().query reads the query string apart from the path.
  EXPECT_EQ(OnlyRequest().query, "overrideMaintenanceWindow=true");

  // The marker the service answered stands for the value it holds.
  auto kept = RunAPI({"site", "update-cv", kHarbor, "--name", "broker_password", "--value",
                      "\"" + PasswordMarker() + "\"", "--required"});
  ASSERT_EQ(kept.exitCode, 0) << kept.err;
  EXPECT_THAT(kept.out, HasSubstr("Value: " + PasswordMarker() + "\n"));
  EXPECT_EQ(*Stored().sites.at(kHarbor).at("broker_password").value.AsString(),
            "harbor-demo-passphrase");
}

TEST_F(ConfigurationVariablesTest, SiteServiceRefusals) {
  // Each case reaches the service and is refused there. The checks after the loop confirm that
  // none of them changed any stored value.
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"site", "add-cv", kHarbor, "--name", "nothing", "--value", "1"},
       "configuration variable \\\"nothing\\\" is not declared"},
      {{"site", "add-cv", "Lab North", "--name", "sample_interval", "--value", R"("ten")"},
       "is of type number; a value of type string was given"},
      {{"site", "update-cv", kHarbor, "--name", "debug_logging", "--value", "true"},
       "has no value for Harbor to update"},
      {{"site", "add-cv", "Nowhere", "--name", "debug_logging", "--value", "true"},
       "site Nowhere not found"},
      {{"site", "rm-cv", kHarbor, "--name", "debug_logging"}, "has no value for Harbor"},
      // A marker that stands for no value held is not a value.
      {{"site", "update-cv", kHarbor, "--name", "broker_password", "--value",
        "\"" + shared::secrets::HashRedact(std::string("other")) + "\""},
       "redaction marker of no value it holds"},
  };
  // A snapshot of every site's values. Sizes and each value are compared afterwards, so a refusal
  // that still added, removed or changed something is caught.
  const auto before = Stored().sites;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    auto r = RunAPI(c.args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr("Error: API Error - "));
    EXPECT_THAT(r.err, HasSubstr(c.message));
    EXPECT_EQ(r.out, "");
  }
  const auto after = Stored().sites;
  ASSERT_EQ(after.size(), before.size());
  // at() is used on the after-map so a site or name that disappeared fails the test, instead of
  // being inserted empty.
  for (const auto& [site, values] : before) {
    ASSERT_EQ(after.at(site).size(), values.size()) << site;
    for (const auto& [name, held] : values) {
      EXPECT_EQ(after.at(site).at(name).value, held.value) << site << " " << name;
    }
  }
}

TEST_F(ConfigurationVariablesTest, SiteRemove) {
  // broker_url is added again before each spelling, so the second pass has a value to remove.
  for (const char* command : {"remove-configuration-variable", "rm-cv"}) {
    SCOPED_TRACE(command);
    ASSERT_EQ(RunAPI({"site", "add-cv", "Lab North", "--name", "broker_url", "--value", "\"u\""})
                  .exitCode,
              0);
    sim_->ClearRequests();
    auto r = RunAPI({"site", command, "Lab North", "--name", "broker_url"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto req = OnlyRequest();
    EXPECT_EQ(req.method, "DELETE");
    // A remove is a DELETE with the variable's name as a last path segment and no body. The site
    // and variable name are escaped separately.
    EXPECT_EQ(req.target, kSiteRoute + "Lab%20North/broker_url");
    EXPECT_EQ(req.body, "");
    EXPECT_THAT(r.err,
                HasSubstr("Configuration variable 'broker_url' removed from site Lab North"));
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(Stored().sites.at("Lab North").contains("broker_url"));
  }

  sim_->ClearRequests();
  // The override flag adds the same query to remove as it does to add and update.
  auto forced = RunAPI(
      {"site", "rm-cv", kHarbor, "--name", "sample_interval", "--override-maintenance-window"});
  ASSERT_EQ(forced.exitCode, 0) << forced.err;
  EXPECT_EQ(OnlyRequest().target,
            kSiteRoute + "Harbor/sample_interval?overrideMaintenanceWindow=true");

  // Names travel as one segment each.
  sim_->ClearRequests();
  // The site "../x" does not exist, so the command fails at the service, yet it still sends one
  // request. The path shows the slash encoded as %2F and the question mark as %3F, so neither
  // becomes a path step or a query.
  auto odd = RunAPI({"site", "rm-cv", "../x", "--name", "a/b?c"});
  EXPECT_EQ(odd.exitCode, 1);
  EXPECT_EQ(OnlyRequest().path, kSiteRoute + "..%2Fx/a%2Fb%3Fc");
}

TEST_F(ConfigurationVariablesTest, SiteList) {
  // The sensitive value is answered as its marker in the list too. Entries appear in alphabetical
  // order.
  const std::string json =
      R"({"configurationVariables":[{"name":"broker_password","value":")" + PasswordMarker() +
      R"(","required":true,"type":"string","sensitive":true},)"
      R"({"name":"broker_url","value":"mqtts://broker.harbor.example:8883","required":true,)"
      R"("type":"string","sensitive":false},)"
      R"({"name":"modbus_registers","value":[40001,40002,40010],"required":false,"type":"array",)"
      R"("sensitive":false},)"
      R"({"name":"sample_interval","value":60,"required":false,"type":"number",)"
      R"("sensitive":false}]})"
      "\n";
  for (const char* command : {"list-configuration-variables", "list-cvs", "ls-cv"}) {
    SCOPED_TRACE(command);
    sim_->ClearRequests();
    auto r = RunAPI({"site", command, kHarbor, "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto req = OnlyRequest();
    EXPECT_EQ(req.method, "GET");
    EXPECT_EQ(req.target, kSiteRoute + "Harbor");
    EXPECT_EQ(r.out, json);
  }
  auto text = RunAPI({"site", "ls-cv", kHarbor});
  const std::string m = PasswordMarker();
  // The VALUE column is as wide as the marker, which is the longest cell. Each other row is padded
  // by the marker's length minus its own. The broker URL is 34 characters, the array text 19, "60"
  // 2, and the header "VALUE" 5.
  const std::string pad(m.size() - 34, ' ');
  EXPECT_EQ(text.out, "  NAME              VALUE" + std::string(m.size() - 5, ' ') +
                          "  TYPE    REQUIRED  SENSITIVE  \n"
                          "  broker_password   " +
                          m +
                          "  string  true      true       \n"
                          "  broker_url        mqtts://broker.harbor.example:8883" +
                          pad +
                          "  string  true      false      \n"
                          "  modbus_registers  [40001 40002 40010]" +
                          std::string(m.size() - 19, ' ') +
                          "  array   false     false      \n"
                          "  sample_interval   60" +
                          std::string(m.size() - 2, ' ') + "  number  false     false      \n");

  // An unknown site is refused by the service. Its result is checked further down, after the
  // empty-site cases.
  auto empty = RunAPI({"site", "ls-cv", "Plant 9"});
  sim_->WithState([](sim::State& s) {
    // Indexing the site creates an entry with no values, so the service knows the site but lists
    // nothing for it.
    s.configurationVariables.organizations[std::string(sim::demo::kOrganizationID)].sites["Empty"];
  });
  auto none = RunAPI({"site", "ls-cv", "Empty"});
  ASSERT_EQ(none.exitCode, 0) << none.err;
  EXPECT_EQ(none.out, "No configuration variables found\n");
  EXPECT_EQ(RunAPI({"site", "ls-cv", "Empty", "-j"}).out, "{\"configurationVariables\":[]}\n");
  EXPECT_EQ(empty.exitCode, 1);
  EXPECT_THAT(empty.err, HasSubstr("site Plant 9 not found"));
}

TEST_F(ConfigurationVariablesTest, SiteBatchSendsTheFileAsItIs) {
  // Odd spacing, a number beyond 2^53 and a trailing line break: the client
  // sends what the file holds, not a parsed and re-encoded copy.
  const std::string file =
      "{ \"create\": [ {\"name\": \"debug_logging\", \"value\": false} ],\n"
      "  \"update\": [ {\"name\": \"sample_interval\", \"value\": 9007199254740993,"
      " \"required\": true} ],\n"
      "  \"delete\": [ {\"name\": \"modbus_registers\"} ] }\n";
  auto path = WriteBatch(file);
  for (const char* command : {"batch-configuration-variable", "batch-cv"}) {
    SCOPED_TRACE(command);
    // Each pass resets Harbor so the batch can succeed again. debug_logging is erased so that it
    // can be created, and modbus_registers is restored so that it can be deleted.
    sim_->WithState([](sim::State& s) {
      auto& site = s.configurationVariables.organizations[std::string(sim::demo::kOrganizationID)]
                       .sites["Harbor"];
      site.erase("debug_logging");
      site["modbus_registers"] = {};
    });
    sim_->ClearRequests();
    auto r = RunAPI({"site", command, kHarbor, "--filename", path});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto req = OnlyRequest();
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.target, kSiteRoute + "Harbor/batch");
    EXPECT_EQ(req.body, file);
    // Content-Length equals the file's byte count, trailing newline included, so nothing was
    // trimmed.
    EXPECT_EQ(req.Header("Content-Length"), std::to_string(file.size()));
    EXPECT_THAT(r.out, HasSubstr("  debug_logging    false"));
    // The text output shows the answered value through a double, so the last digit rounds from
    // ...993 to ...992. The stored value checked below keeps every digit.
    EXPECT_THAT(r.out, HasSubstr("  sample_interval  9.007199254740992e+15"));
    EXPECT_THAT(r.out, Not(HasSubstr("modbus_registers")));
  }
  const auto harbor = Stored().sites.at(kHarbor);
  EXPECT_EQ(harbor.at("sample_interval").value.Json(), "9007199254740993");
  EXPECT_TRUE(harbor.at("sample_interval").required);

  sim_->ClearRequests();
  // WriteBatch overwrites batch.json here, after the earlier path has been used for the last time.
  // An empty batch changes nothing, and --json prints the site's whole list as answered.
  auto json = RunAPI({"site", "batch-cv", kHarbor, "--filename", WriteBatch("{}"),
                      "--override-maintenance-window", "--json"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(OnlyRequest().query, "overrideMaintenanceWindow=true");
  EXPECT_EQ(OnlyRequest().body, "{}");
  EXPECT_THAT(json.out, StartsWith(R"({"configurationVariables":[{"name":"broker_password",)"));
}

TEST_F(ConfigurationVariablesTest, BatchFileThatIsNotJSONIsTheServicesToRefuse) {
  // The client does not parse the file first. Even text that is not JSON is sent as it stands, and
  // the refusal comes from the service.
  auto path = WriteBatch("not json at all");
  auto r = RunAPI({"site", "batch-cv", kHarbor, "--filename", path});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(OnlyRequest().body, "not json at all");
  EXPECT_THAT(r.err, HasSubstr("Error: API Error - "));

  // A refused batch changes nothing.
  const auto before = Stored().sites.at(kHarbor).size();
  // Its create is valid but its delete names a variable that is not declared. The service refuses
  // the whole batch, and the checks below confirm that the create did not land either.
  auto partly = RunAPI(
      {"site", "batch-cv", kHarbor, "--filename",
       WriteBatch(
           R"({"create":[{"name":"debug_logging","value":true}],"delete":[{"name":"x"}]})")});
  EXPECT_EQ(partly.exitCode, 1);
  EXPECT_EQ(Stored().sites.at(kHarbor).size(), before);
  EXPECT_FALSE(Stored().sites.at(kHarbor).contains("debug_logging"));
}

TEST_F(ConfigurationVariablesTest, BatchFileMustExistBeforeAnythingIsSent) {
  // The file never exists. Both groups check it with stat before sending, and report the system's
  // own message.
  const std::string missing = (dir_ / "missing.json").string();
  auto site = RunAPI({"site", "batch-cv", kHarbor, "--filename", missing});
  EXPECT_EQ(site.exitCode, 1);
  EXPECT_THAT(site.err, StartsWith("Error: stat " + missing + ": no such file or directory\n"));
  auto gateway = RunAPI({"gateway", "batch-cv", kFull, "--filename", missing});
  EXPECT_THAT(gateway.err, StartsWith("Error: stat " + missing + ": no such file or directory\n"));
  // A directory passes the existence check but still fails before sending, with "is a directory".
  auto folder = RunAPI({"gateway", "batch-cv", kFull, "--filename", dir_.path().string()});
  EXPECT_EQ(folder.exitCode, 1);
  EXPECT_THAT(folder.err, HasSubstr("is a directory"));
  EXPECT_TRUE(VariableRequests().empty());
}

TEST_F(ConfigurationVariablesTest, BatchAcceptsOnlyStatus200) {
  auto path = WriteBatch("{}");
  struct Case {
    std::vector<std::string> args;
    std::string route;
  } cases[] = {
      {{"site", "batch-cv", kHarbor, "--filename", path},
       "POST /v1/configuration-variables/site/{site}/batch"},
      {{"gateway", "batch-cv", kFull, "--filename", path},
       "POST /v1/configuration-variables/gateway/{serial}/batch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    // A 201 carrying a well-formed body is still treated as an API error. Batch commands accept
    // only status 200, and the error prints the body as received. Faults are cleared after each
    // case so the next route starts from the normal answer.
    sim_->SetFault(c.route, sim::Fault::WithStatus(201, R"({"configurationVariables":[]})"));
    auto r = RunAPI(c.args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr("Error: API Error - {\"configurationVariables\":[]}\n"));
    EXPECT_EQ(r.out, "");
    sim_->ClearFaults();
  }
}

TEST_F(ConfigurationVariablesTest, SiteArgumentsAndFlags) {
  // The file is written so that the "received 0" case fails on its argument count, not on a
  // missing file.
  auto path = WriteBatch("{}");
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"site", "add-cv", "--name", "a"}, "Error: accepts 1 arg(s), received 0"},
      {{"site", "add-cv", "a", "b", "--name", "a"}, "Error: accepts 1 arg(s), received 2"},
      {{"site", "update-cv", "--name", "a"}, "Error: accepts 1 arg(s), received 0"},
      {{"site", "rm-cv", "a", "b", "--name", "a"}, "Error: accepts 1 arg(s), received 2"},
      {{"site", "ls-cv"}, "Error: accepts 1 arg(s), received 0"},
      {{"site", "batch-cv", "--filename", path}, "Error: accepts 1 arg(s), received 0"},
      {{"site", "add-cv", kHarbor, "--value", "1"}, "Error: required flag(s) \"name\" not set"},
      {{"site", "update-cv", kHarbor}, "Error: required flag(s) \"name\" not set"},
      {{"site", "rm-cv", kHarbor}, "Error: required flag(s) \"name\" not set"},
      {{"site", "batch-cv", kHarbor}, "Error: required flag(s) \"filename\" not set"},
      {{"site", "ls-cv", "."}, "Error: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    auto r = RunAPI(c.args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, StartsWith(c.error));
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(VariableRequests().empty());
}

// ---- --value ------------------------------------------------------------------

// What the service receives for a --value text. The answer is a fixed record,
// so that every kind of value can be sent whatever the variable's type.
TEST_F(ConfigurationVariablesTest, ValuesReachTheServiceExactly) {
  // Every case goes through both a gateway add and a site update. The two faults below answer a
  // fixed record whatever was sent, so any kind of value can be sent whatever the variable's type.
  struct Case {
    std::vector<std::string> flag;  // the --value words; none: no flag
    std::string sent;               // the "value" of the body
  } cases[] = {
      {{"--value", "42"}, "42"},
      {{"--value", "true"}, "true"},
      {{"--value", "9007199254740992"}, "9007199254740992"},
      {{"--value", "9007199254740993"}, "9007199254740993"},
      {{"--value", "-9007199254740993"}, "-9007199254740993"},
      {{"--value", "18446744073709551617"}, "18446744073709551617"},
      {{"--value", "123456789012345678901234567890"}, "123456789012345678901234567890"},
      {{"--value", "2.50"}, "2.50"},
      {{"--value", "1.5e300"}, "1.5e300"},
      {{"--value", R"({"b":1,"a":{"d":[9007199254740993,{"z":1,"y":2}],"c":null}})"},
       R"({"a":{"c":null,"d":[9007199254740993,{"y":2,"z":1}]},"b":1})"},
      {{"--value", R"({"k":1,"k":2})"}, R"({"k":2})"},
      {{"--value", R"("tab\t \"q\" \u00e9 \\ <&>")"}, R"("tab\t \"q\" é \\ \u003c\u0026\u003e")"},
      {{"--value", R"("hello")"}, R"("hello")"},
      {{"--value", " [ 1 , \"a\" ] "}, R"([1,"a"])"},
      {{"--value", "null"}, "null"},
      {{"--value="}, "null"},
      {{}, "null"},
  };
  const std::string answer = R"({"name":"n","value":null,"type":"string","sensitive":false})";
  // Faults are keyed by method and route template, so {serial} and {site} match whatever gateway
  // or site the command names.
  sim_->SetFault("POST " + kGatewayRoute + "{serial}", sim::Fault::WithStatus(200, answer));
  sim_->SetFault("PUT " + kSiteRoute + "{site}", sim::Fault::WithStatus(200, answer));
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.flag));
    for (bool site : {false, true}) {
      sim_->ClearRequests();
      std::vector<std::string> args =
          site ? std::vector<std::string>{"site", "update-cv", kHarbor, "--name", "n"}
               : std::vector<std::string>{"gateway", "add-cv", kFull, "--name", "n"};
      args.insert(args.end(), c.flag.begin(), c.flag.end());
      auto r = RunAPI(args);
      ASSERT_EQ(r.exitCode, 0) << r.err;
      const std::string body = OnlyRequest().body;
      // Site bodies carry "required" and gateway bodies never do. Both always send an empty type
      // and sensitive false.
      EXPECT_EQ(body,
                site ? R"({"name":"n","value":)" + c.sent +
                           R"(,"required":false,"type":"","sensitive":false})"
                     : R"({"name":"n","value":)" + c.sent + R"(,"type":"","sensitive":false})");
    }
  }
}

TEST_F(ConfigurationVariablesTest, ValuesThatAreNotOneJSONValueAreRefusedBeforeSending) {
  // Each text is either not one JSON value or a number outside double range (1e400). Each is tried
  // on add and update for both sites and gateways.
  const char* invalid[] = {"hello", "01",  "+1",    "1.",   ".5",     "NaN",   "Infinity",
                           "1 2",   "'a'", "{a:1}", "[1,]", "\"open", "1e400", "\"\\x\""};
  for (const char* value : invalid) {
    SCOPED_TRACE(value);
    for (auto args : {std::vector<std::string>{"site", "add-cv", kHarbor, "--name", "n"},
                      std::vector<std::string>{"site", "update-cv", kHarbor, "--name", "n"},
                      std::vector<std::string>{"gateway", "add-cv", kFull, "--name", "n"},
                      std::vector<std::string>{"gateway", "update-cv", kFull, "--name", "n"}}) {
      args.push_back(std::string("--value=") + value);
      auto r = RunAPI(args);
      EXPECT_EQ(r.exitCode, 1);
      // The parser's own words: a syntax error, or a number out of range.
      EXPECT_THAT(r.err, StartsWith("Error: [json.exception."));
      EXPECT_THAT(r.err, HasSubstr("Usage:"));
      EXPECT_EQ(r.out, "");
    }
  }
  EXPECT_TRUE(VariableRequests().empty());
}

TEST_F(ConfigurationVariablesTest, ValueNestedDeeperThanARecordCanHoldIsRefused) {
  // nested(3) gives "[[[]]]", an array nested to the given depth.
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // Deeper than any value may be: the parser refuses it.
  auto r = RunAPI({"gateway", "add-cv", kFull, "--name", "n", "--value", nested(1000)});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_THAT(r.err, StartsWith("Error: JSON value nested deeper than "));
  // As deep as a value may be, but not inside the record around it.
  auto atLimit = RunAPI(
      {"site", "add-cv", kHarbor, "--name", "n", "--value", nested(platform::record::kMaxDepth)});
  EXPECT_EQ(atLimit.exitCode, 1);
  EXPECT_THAT(atLimit.err, StartsWith("Error: error preparing request - "));
  EXPECT_TRUE(VariableRequests().empty());
}

// ---- gateway variables ----------------------------------------------------------

TEST_F(ConfigurationVariablesTest, GatewayAddAndUpdate) {
  for (const char* command : {"add-configuration-variable", "add-cv"}) {
    SCOPED_TRACE(command);
    // The bare gateway's values are cleared on each pass, so both add spellings can create
    // modbus_registers.
    sim_->WithState([](sim::State& s) {
      s.configurationVariables.organizations[std::string(sim::demo::kOrganizationID)]
          .gateways[std::string(sim::demo::kBareGateway)]
          .clear();
    });
    sim_->ClearRequests();
    auto r = RunAPI({"gateway", command, kBare, "--name", "modbus_registers", "--value", "[1,2]"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto req = OnlyRequest();
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.target, kGatewayRoute + kBare);
    // Gateway bodies have no "required" field, and the gateway answers have no Required line.
    EXPECT_EQ(req.body, R"({"name":"modbus_registers","value":[1,2],"type":"","sensitive":false})");
    EXPECT_EQ(r.out, "Name: modbus_registers\nValue: [1 2]\nType: array\nSensitive: false\n");
  }
  for (const char* command : {"update-configuration-variable", "update-cv"}) {
    SCOPED_TRACE(command);
    sim_->ClearRequests();
    auto r = RunAPI({"gateway", command, kBare, "--name", "modbus_registers", "--value", "[3]",
                     "--override-maintenance-window", "-j"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto req = OnlyRequest();
    EXPECT_EQ(req.method, "PUT");
    EXPECT_EQ(req.target, kGatewayRoute + kBare + "?overrideMaintenanceWindow=true");
    EXPECT_EQ(req.body, R"({"name":"modbus_registers","value":[3],"type":"","sensitive":false})");
    EXPECT_EQ(r.out, R"({"name":"modbus_registers","value":[3],"type":"array","sensitive":false})"
                     "\n");
  }
  // Stored gateway values are held directly, unlike site entries, which wrap the value together
  // with required.
  EXPECT_EQ(Stored().gateways.at(kBare).at("modbus_registers").Json(), "[3]");

  // For a sensitive variable the gateway answer also prints the marker of the value sent, not the
  // value itself.
  auto sensitive =
      RunAPI({"gateway", "add-cv", kBare, "--name", "broker_password", "--value", R"("pw")"});
  ASSERT_EQ(sensitive.exitCode, 0) << sensitive.err;
  EXPECT_EQ(sensitive.out,
            "Name: broker_password\nValue: " + shared::secrets::HashRedact(std::string("pw")) +
                "\nType: string\nSensitive: true\n");
  // Unknown gateways and wrong types are the service's refusals.
  auto unknown =
      RunAPI({"gateway", "add-cv", "C100AB2112-09999", "--name", "debug_logging", "--value", "1"});
  EXPECT_THAT(unknown.err, HasSubstr("gateway C100AB2112-09999 not found"));
  auto wrong =
      RunAPI({"gateway", "update-cv", kBare, "--name", "modbus_registers", "--value", "1"});
  EXPECT_THAT(wrong.err, HasSubstr("is of type array; a value of type number was given"));
}

TEST_F(ConfigurationVariablesTest, GatewayRemove) {
  for (const char* command : {"remove-configuration-variable", "rm-cv"}) {
    SCOPED_TRACE(command);
    // debug_logging is added again before each spelling so that each remove has a value to delete.
    ASSERT_EQ(
        RunAPI({"gateway", "add-cv", kBare, "--name", "debug_logging", "--value", "true"}).exitCode,
        0);
    sim_->ClearRequests();
    auto r = RunAPI({"gateway", command, kBare, "--name", "debug_logging"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto req = OnlyRequest();
    EXPECT_EQ(req.method, "DELETE");
    EXPECT_EQ(req.target, kGatewayRoute + kBare + "/debug_logging");
    // The gateway confirmation reads "deleted from gateway", unlike the site's "removed from site"
    // wording.
    EXPECT_THAT(r.err, HasSubstr("ConfigurationVariable 'debug_logging' deleted from gateway " +
                                 kBare + "\n"));
    EXPECT_EQ(r.out, "");
  }
  sim_->ClearRequests();
  auto forced = RunAPI(
      {"gateway", "rm-cv", kFull, "--name", "sample_interval", "--override-maintenance-window"});
  ASSERT_EQ(forced.exitCode, 0) << forced.err;
  EXPECT_EQ(OnlyRequest().target,
            kGatewayRoute + kFull + "/sample_interval?overrideMaintenanceWindow=true");
  EXPECT_FALSE(Stored().gateways.at(kFull).contains("sample_interval"));
}

TEST_F(ConfigurationVariablesTest, GatewayList) {
  const std::string json =
      R"({"configurationVariables":[{"name":"line_settings","value":{"line":"packaging",)"
      R"("shifts":["early","late"],"speed":1.5},"type":"object","sensitive":false},)"
      R"({"name":"sample_interval","value":15,"type":"number","sensitive":false}]})"
      "\n";
  for (const char* command : {"list-configuration-variables", "list-cvs", "ls-cv"}) {
    SCOPED_TRACE(command);
    sim_->ClearRequests();
    auto r = RunAPI({"gateway", command, kFull, "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto req = OnlyRequest();
    EXPECT_EQ(req.method, "GET");
    EXPECT_EQ(req.target, kGatewayRoute + kFull);
    EXPECT_EQ(r.out, json);
  }
  // gw is an alias of the gateway group. The nested object prints as map[...], with its array
  // shown as [early late]. Gateway tables have no REQUIRED column.
  EXPECT_EQ(RunAPI({"gw", "ls-cv", kFull}).out,
            "  NAME             VALUE                                              TYPE    "
            "SENSITIVE  \n"
            "  line_settings    map[line:packaging shifts:[early late] speed:1.5]  object  "
            "false      \n"
            "  sample_interval  15                                                 number  "
            "false      \n");
  // The bare gateway answers with no values here.
  EXPECT_EQ(RunAPI({"gateway", "ls-cv", kBare}).out, "No configuration variables found\n");
}

TEST_F(ConfigurationVariablesTest, GatewayBatch) {
  const std::string file = R"({"create":[{"name":"debug_logging","value":true}],)"
                           R"("update":[{"name":"sample_interval","value":20}],)"
                           R"("delete":[{"name":"line_settings"}]})";
  auto path = WriteBatch(file);
  auto r = RunAPI({"gateway", "batch-configuration-variable", kFull, "--filename", path,
                   "--override-maintenance-window"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto req = OnlyRequest();
  EXPECT_EQ(req.method, "POST");
  EXPECT_EQ(req.target, kGatewayRoute + kFull + "/batch?overrideMaintenanceWindow=true");
  EXPECT_EQ(req.body, file);
  // The table shows what the gateway holds after the batch. line_settings was deleted and is
  // absent, debug_logging was created, and sample_interval shows its new value.
  EXPECT_EQ(r.out,
            "  NAME             VALUE  TYPE     SENSITIVE  \n"
            "  debug_logging    true   boolean  false      \n"
            "  sample_interval  20     number   false      \n");

  sim_->ClearRequests();
  // The empty batch changes nothing, so the JSON output shows the state the first batch left
  // behind. State therefore persists between commands within one test.
  auto alias = RunAPI({"gateway", "batch-cv", kFull, "--filename", WriteBatch("{}"), "-j"});
  ASSERT_EQ(alias.exitCode, 0) << alias.err;
  EXPECT_EQ(OnlyRequest().target, kGatewayRoute + kFull + "/batch");
  EXPECT_EQ(alias.out, R"({"configurationVariables":[{"name":"debug_logging","value":true,)"
                       R"("type":"boolean","sensitive":false},{"name":"sample_interval",)"
                       R"("value":20,"type":"number","sensitive":false}]})"
                       "\n");
}

TEST_F(ConfigurationVariablesTest, GatewayArgumentChecks) {
  auto path = WriteBatch("{}");
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"gateway", "add-cv", "bad", "--name", "a"}, "Error: invalid gateway specified: bad\n"},
      {{"gateway", "add-cv", "--name", "a"}, "Error: requires a gateway serial number\n"},
      {{"gateway", "update-cv", kFull, kBare, "--name", "a"},
       "Error: allows only a gateway serial number as argument\n"},
      {{"gateway", "ls-cv", "bad"}, "Error: invalid gateway specified: bad\n"},
      {{"gateway", "batch-cv", "bad", "--filename", path},
       "Error: invalid gateway specified: bad\n"},
      // Remove has messages of its own.
      {{"gateway", "rm-cv", kFull, kBare, "--name", "a"},
       "Error: Incorrect number of argument provided\n"},
      {{"gateway", "rm-cv", "--name", "a"}, "Error: Incorrect number of argument provided\n"},
      {{"gateway", "rm-cv", "bad", "--name", "a"},
       "Error:  bad is not valid gateway serial number\n"},
      {{"gateway", "add-cv", kFull}, "Error: required flag(s) \"name\" not set\n"},
      {{"gateway", "rm-cv", kFull}, "Error: required flag(s) \"name\" not set\n"},
      {{"gateway", "batch-cv", kFull}, "Error: required flag(s) \"filename\" not set\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    auto r = RunAPI(c.args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, StartsWith(c.error));
    EXPECT_THAT(r.err, HasSubstr("Usage:"));
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(VariableRequests().empty());
}

// ---- help -----------------------------------------------------------------------

TEST_F(ConfigurationVariablesTest, ValueHelpShowsTheShellEscaping) {
  auto r = Run({"site", "add-cv", "--help"});
  // The usage line lists --required for the site add. The --value help shows how to quote a JSON
  // string in the shell.
  EXPECT_THAT(
      r.out,
      StartsWith(
          "Adds a configuration variable to a site\n\n"
          "Usage:\n"
          "  norvik site add-configuration-variable SITENAME --name CONFNAME --value CONFVALUE "
          "--required [flags]\n\n"
          "Aliases:\n  add-configuration-variable, add-cv\n\n"
          "Flags:\n"
          "      --name string                   Configuration variable name (required)\n"
          "      --value string                  Configuration variable value. Value should be a "
          "valid JSON string. To pass string value use bash escape --value=\"\\\"value\\\"\"\n"
          "      --required                      Indicates that Gateways in this Site must have "
          "a value for this variable. Default: false\n"
          "      --override-maintenance-window   Override the Maintenance Window (apply these "
          "changes regardless of the window being open or closed)\n"
          "  -h, --help                          help for add-configuration-variable\n"
          "\nGlobal Flags:\n"));
  auto gateway = Run({"gateway", "update-cv", "-h"});
  EXPECT_THAT(gateway.out, HasSubstr("      --value string                  Configuration "
                                     "variable value. Value should be a valid JSON string. To "
                                     "pass string value use bash escape "
                                     "--value=\"\\\"value\\\"\"\n"));
  // The gateway commands have no --required flag at all.
  EXPECT_THAT(gateway.out, Not(HasSubstr("--required")));
}

TEST_F(ConfigurationVariablesTest, BatchHelpShowsTheExampleAsItIs) {
  auto r = Run({"gateway", "batch-cv", "--help"});
  // One example entry of the batch help. The first %s takes the name and the second takes the
  // value. The lines begin with a tab and carry the help's own indent.
  const std::string item =
      "\t    {\n"
      "\t      \"name\": \"%s\",\n"
      "\t      \"value\": \"%s\",\n"
      "\t      \"type\": \"\",\n"
      "\t      \"sensitive\": false\n"
      "\t    }";
  // Each replace finds the first %s left, so the name fills the first slot and the value the
  // second.
  auto fill = [&](const std::string& name, const std::string& value) {
    std::string out = item;
    out.replace(out.find("%s"), 2, name);
    out.replace(out.find("%s"), 2, value);
    return out;
  };
  // The gateway example has two creates, one update and one delete. The help links its format with
  // a doc: reference.
  EXPECT_THAT(r.out, StartsWith("Creates/updates or deletes multiple configuration variables for a "
                                "Gateway based on the contents of a JSON file.\n"
                                "The format of the configuration [JSON can be seen "
                                "here](doc:postgatewayconfigurationvariablebatch)\n\n"
                                "Example:\n\n"
                                "\t{\n"
                                "\t  \"create\": [\n" +
                                fill("var1", "val_value1") + ",\n" + fill("var2", "val_value2") +
                                "\n"
                                "\t  ],\n"
                                "\t  \"update\": [\n" +
                                fill("var3", "val_value3") +
                                "\n"
                                "\t  ],\n"
                                "\t  \"delete\": [\n" +
                                fill("var4", "val_value4") +
                                "\n"
                                "\t  ]\n"
                                "\t}\n\n"
                                "Usage:\n"
                                "  norvik gateway batch-configuration-variable SERIAL --filename "
                                "FILENAME [flags]\n\n"
                                "Aliases:\n  batch-configuration-variable, batch-cv\n"));

  auto site = Run({"site", "batch-cv", "-h"});
  EXPECT_THAT(site.out, StartsWith("Creates/updates or deletes multiple configuration variables "
                                   "for a Site based on the contents of a JSON file.\n"
                                   "The format of the configuration [JSON can be seen "
                                   "here](doc:postsiteconfigurationvariablebatch)\n\n"));
  // Only the site example carries a "required" line in each entry.
  EXPECT_THAT(site.out, HasSubstr("\t      \"value\": \"val_value4\",\n"
                                  "\t      \"required\": false,\n"));
}

TEST_F(ConfigurationVariablesTest, CommandsTakeTheirPlacesInTheirGroups) {
  // Takes the first word of each indented line after "Available Commands:" (20 characters). It
  // stops at the first line that is not indented, which is the blank line that ends the list.
  auto names = [](const std::string& help) {
    std::vector<std::string> out;
    auto at = help.find("Available Commands:\n");
    std::istringstream lines(help.substr(at + 20));
    std::string line;
    while (std::getline(lines, line) && line.starts_with("  ")) {
      out.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
    return out;
  };
  // The exact order is expected, and it is not alphabetical: the gateway group places
  // add-configuration-variable and batch-configuration-variable first and ends with cloud and
  // health.
  EXPECT_THAT(
      names(Run({"gateway", "--help"}).out),
      ::testing::ElementsAre("add-configuration-variable", "batch-configuration-variable",
                             "add-tag", "configuration", "configure", "diagnostics", "eapmode",
                             "info", "list", "list-configuration-variables", "logs",
                             "network-reset", "reboot", "remove-configuration-variable",
                             "remove-tag", "update-configuration-variable", "cloud", "health"));
  // The site group lists batch-configuration-variable last.
  EXPECT_THAT(
      names(Run({"site", "--help"}).out),
      ::testing::ElementsAre("add-configuration-variable", "list-configuration-variables",
                             "remove-configuration-variable", "update-configuration-variable",
                             "batch-configuration-variable"));
}

// ---- failures of the service --------------------------------------------------------

struct Invocation {
  std::vector<std::string> args;
  // The route template keyed as faults expect it, with placeholders such as {site}, {serial} and
  // {name}.
  std::string route;  // as faults name it
  // False only for the three DELETE routes, whose answer body is never read.
  bool readsAnswer;   // decodes the answer's body
};

// Every route is covered once. The batch path is shared, so the one file must suit both the site
// and the gateway batch.
std::vector<Invocation> EveryRequest(const std::string& batch) {
  const std::string site = "/v1/configuration-variables/site/{site}";
  const std::string gateway = "/v1/configuration-variables/gateway/{serial}";
  return {
      {{"cv", "list"}, "GET " + kOrgRoute, true},
      {{"cv", "create", "--name", "n", "--type", "string"}, "POST " + kOrgRoute, true},
      {{"cv", "delete", "n"}, "DELETE " + kOrgRoute + "/{name}", false},
      {{"site", "add-cv", kHarbor, "--name", "n"}, "POST " + site, true},
      {{"site", "update-cv", kHarbor, "--name", "n"}, "PUT " + site, true},
      {{"site", "rm-cv", kHarbor, "--name", "n"}, "DELETE " + site + "/{name}", false},
      {{"site", "ls-cv", kHarbor}, "GET " + site, true},
      {{"site", "batch-cv", kHarbor, "--filename", batch}, "POST " + site + "/batch", true},
      {{"gateway", "add-cv", kFull, "--name", "n"}, "POST " + gateway, true},
      {{"gateway", "update-cv", kFull, "--name", "n"}, "PUT " + gateway, true},
      {{"gateway", "rm-cv", kFull, "--name", "n"}, "DELETE " + gateway + "/{name}", false},
      {{"gateway", "ls-cv", kFull}, "GET " + gateway, true},
      {{"gateway", "batch-cv", kFull, "--filename", batch}, "POST " + gateway + "/batch", true},
  };
}

TEST_F(ConfigurationVariablesTest, APIErrorsAreReportedAsTheServiceSaidThem) {
  for (const auto& inv : EveryRequest(WriteBatch("{}"))) {
    SCOPED_TRACE(::testing::PrintToString(inv.args));
    // Each route answers 503 with a JSON message in turn. The client prints that body after "API
    // Error - " and nothing on stdout. The fault is cleared before the next route.
    sim_->SetFault(inv.route, sim::Fault::WithStatus(503, R"({"message":"down for repairs"})"));
    auto r = RunAPI(inv.args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, StartsWith("Error: API Error - {\"message\":\"down for repairs\"}\n"));
    EXPECT_EQ(r.out, "");
    sim_->ClearFaults();
  }
}

TEST_F(ConfigurationVariablesTest, UndecodableAnswers) {
  for (const auto& inv : EveryRequest(WriteBatch("{}"))) {
    SCOPED_TRACE(::testing::PrintToString(inv.args));
    // The answer is not JSON. Commands that decode it fail and quote the raw body. Deletes and
    // removes ignore the body, so they succeed on the status alone.
    sim_->SetFault(inv.route, sim::Fault::NonJSON("<html>maintenance</html>"));
    auto r = RunAPI(inv.args);
    if (inv.readsAnswer) {
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_THAT(r.err, StartsWith("Error: couldn't understand response from server: "));
      EXPECT_THAT(r.err, HasSubstr(" - response: <html>maintenance</html>"));
      EXPECT_EQ(r.out, "");
    } else {
      // Remove and delete ignore the answer's body.
      EXPECT_EQ(r.exitCode, 0) << r.err;
    }
    sim_->ClearFaults();
  }
}

TEST_F(ConfigurationVariablesTest, DroppedConnections) {
  for (const auto& inv : EveryRequest(WriteBatch("{}"))) {
    SCOPED_TRACE(::testing::PrintToString(inv.args));
    // The connection closes before any answer comes, so every command, deletes included, fails
    // with a sending error.
    sim_->SetFault(inv.route, sim::Fault::DropConnection());
    auto r = RunAPI(inv.args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, StartsWith("Error: error sending request to server - "));
    sim_->ClearFaults();
  }
}

}  // namespace
}  // namespace norvik::testing
