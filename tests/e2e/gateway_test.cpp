// The gateway commands end to end: what reaches the service, what the user
// sees, and how each command fails.
#include "marshal/gateway.h"

#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include "e2e/harness.h"
#include "platform/record.h"
#include "sim/demo_fleet.h"

namespace norvik::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// The demo fleet's serials held as std::string, so tests can join them into expected paths and put
// them in argument vectors; the faulty gateway's serial is converted where it is used.
const std::string kFull(sim::demo::kFullGateway);
const std::string kBare(sim::demo::kBareGateway);
const std::string kEAP(sim::demo::kEAPGateway);
const std::string kNew(sim::demo::kNewGateway);

// Fixture over the shared harness whose helpers read back what the simulator recorded or now holds
// after a run of the CLI.
class GatewayTest : public E2E {
 protected:
  // The requests that reached the gateway routes.
  std::vector<sim::RecordedRequest> GatewayRequests() {
    std::vector<sim::RecordedRequest> out;
    // Requests on any path not starting with "/v1/gateways" are left out, so the counts below see
    // only gateway traffic.
    for (auto& r : sim_->Requests()) {
      if (r.path.starts_with("/v1/gateways")) out.push_back(std::move(r));
    }
    return out;
  }
  sim::RecordedRequest OnlyRequest() {
    // Adds a non-fatal failure unless exactly one gateway request was made, then returns the last
    // one, or an empty record when there was none, so the test goes on and its later checks show
    // what differed.
    auto requests = GatewayRequests();
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? sim::RecordedRequest{} : requests.back();
  }
  std::vector<sim::GatewayCommand> Commands() {
    std::vector<sim::GatewayCommand> out;
    // The command log is copied inside WithState so the test can inspect it after the lambda
    // returns.
    sim_->WithState([&](sim::State& s) { out = s.fleet.commands; });
    return out;
  }
  marshal::Gateway Stored(const std::string& serial) {
    marshal::Gateway gw;
    // at() throws std::out_of_range for a serial the fleet does not hold, which fails the test
    // instead of handing back an empty gateway.
    sim_->WithState([&](sim::State& s) { gw = s.fleet.Gateways().at(serial); });
    return gw;
  }
};

// ---- reading ----------------------------------------------------------------

TEST_F(GatewayTest, InfoAsksForTheGatewayAndPrintsItsRecordInJSON) {
  // -j and --json are both used in this file for the JSON view; this run takes the long form.
  auto r = RunAPI({"gateway", "info", kFull, "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto req = OnlyRequest();
  EXPECT_EQ(req.method, "GET");
  // The target carries any query too, so equality here also proves no query was added to a plain
  // GET.
  EXPECT_EQ(req.target, "/v1/gateways/" + kFull);
  EXPECT_EQ(req.body, "");

  // One line: the record decoded and encoded again, which for the service's
  // own record is exactly what it sent.
  auto sent = platform::record::TryToJson(Stored(kFull));
  ASSERT_TRUE(sent);
  EXPECT_EQ(r.out, *sent + "\n");
  // ordered_json keeps keys in the order printed, so ElementsAre checks the field order and not
  // only the set of fields.
  auto json = nlohmann::ordered_json::parse(r.out);
  std::vector<std::string> keys;
  for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
  EXPECT_THAT(keys,
              ElementsAre("serial", "alive", "health", "interfaceHealth", "tags", "appsStatus",
                          "pipelineHealth", "storeId", "storeAccess", "lastMetrics", "users",
                          "organization", "orgName", "location", "connections", "interfaces",
                          "metadata", "lastCheckedIn", "configurations", "supportsStatefulConfig",
                          "statefulConfigTypes", "site", "siteTags", "type", "manifest", "cloud",
                          "healthStatus", "healthChangedAt", "issueCount"));
}

TEST_F(GatewayTest, InfoJSONDropsWhatTheRecordDoesNotDeclare) {
  // The fault replaces the service's answer on this route with a fixed body, with keys the record
  // has no field for and a key in the wrong case.
  sim_->SetFault(
      "GET /v1/gateways/{serial}",
      sim::Fault::WithStatus(200, R"({"unknown":{"x":1},"serial":"S","alive":true,)"
                                  R"("SITE":"Lab","healthChangedAt":"2024-01-01T00:00:00Z"})"));
  auto r = RunAPI({"gateway", "info", kFull, "-j"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Worked through: "unknown" is dropped, "SITE" still fills "site", fields never sent come back
  // with defaults (health false, empty lists, the zero manifest timestamp, issueCount 0), and
  // empty optional ones such as storeId or location are left out.
  EXPECT_EQ(r.out,
            R"({"serial":"S","alive":true,"health":false,"tags":[],"appsStatus":[],)"
            R"("storeAccess":false,"users":[],"organization":"","connections":[],)"
            R"("interfaces":[],"site":"Lab","manifest":{"timestamp":"0001-01-01T00:00:00Z"},)"
            R"("cloud":"","healthStatus":"","healthChangedAt":"2024-01-01T00:00:00Z",)"
            R"("issueCount":0})"
            "\n");
}

TEST_F(GatewayTest, ListSendsTheMetricsQueryEitherWay) {
  // The extra words are ignored rather than refused, and without the flag the query still names
  // includeLastMetrics=false.
  auto plain = RunAPI({"gateway", "list", "extra", "arguments"});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  auto req = OnlyRequest();
  EXPECT_EQ(req.method, "GET");
  EXPECT_EQ(req.target, "/v1/gateways?includeLastMetrics=false");

  // Cleared between runs so OnlyRequest counts only the second run's request.
  sim_->ClearRequests();
  auto metrics = RunAPI({"gateway", "list", "--includeMetrics"});
  ASSERT_EQ(metrics.exitCode, 0) << metrics.err;
  EXPECT_EQ(OnlyRequest().target, "/v1/gateways?includeLastMetrics=true");
  // The METRICS column appears in the text view only when the flag asked for the metrics.
  EXPECT_THAT(metrics.out, HasSubstr("METRICS"));
  EXPECT_THAT(plain.out, Not(HasSubstr("METRICS")));
}

TEST_F(GatewayTest, ListJSONIsTheListRecord) {
  auto r = RunAPI({"gateway", "list", "--json", "--includeMetrics"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto json = nlohmann::ordered_json::parse(r.out);
  // The list record has exactly one top-level key, "gateways".
  ASSERT_EQ(json.size(), 1u);
  std::vector<std::string> serials;
  for (const auto& gw : json.at("gateways")) serials.push_back(gw.at("serial"));
  // Serials come back in the demo fleet's order, all five of them.
  EXPECT_THAT(serials,
              ElementsAre(kFull, kBare, kEAP, std::string(sim::demo::kFaultyGateway), kNew));
  EXPECT_TRUE(json["gateways"][0].contains("lastMetrics"));

  // Without the flag the service leaves the metrics out.
  auto without = RunAPI({"gateway", "list", "--json"});
  // Only checked as text: the flag alone decides whether lastMetrics appears anywhere in the
  // output.
  EXPECT_THAT(without.out, Not(HasSubstr("lastMetrics")));
}

TEST_F(GatewayTest, ListOfAnEmptyOrganization) {
  // An empty list from the service gives a fixed message in the text view and the empty record in
  // JSON.
  sim_->SetFault("GET /v1/gateways", sim::Fault::WithStatus(200, R"({"gateways":[]})"));
  auto text = RunAPI({"gateway", "list"});
  EXPECT_EQ(text.out, "No gateways found\n");
  auto json = RunAPI({"gateway", "list", "--json"});
  EXPECT_EQ(json.out, "{\"gateways\":[]}\n");
}

TEST_F(GatewayTest, MetricsIsHiddenAndPrintsTheSamples) {
  // The newest demo gateway has no samples, which gives the text message rather than an empty
  // table.
  auto r = RunAPI({"gateway", "metrics", kNew});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(OnlyRequest().target, "/v1/gateways/" + kNew + "/metrics");
  EXPECT_EQ(r.out, "No metrics found for this gateway\n");

  auto json = RunAPI({"gateway", "metrics", kFull, "-j"});
  auto parsed = nlohmann::ordered_json::parse(json.out);
  // The full gateway's demo data holds eight samples; the last one is checked by its timestamp.
  EXPECT_EQ(parsed.at("metrics").size(), 8u);
  EXPECT_EQ(parsed["metrics"][7].at("timestamp"), "2024-04-10T08:15:00Z");

  // Help needs no credentials, hence Run; metrics is missing from the listing while network-reset
  // is there, so the command is hidden, not removed.
  auto help = Run({"gateway", "--help"});
  EXPECT_THAT(help.out, Not(HasSubstr("metrics")));
  EXPECT_THAT(help.out, HasSubstr("network-reset"));
}

TEST_F(GatewayTest, HealthTakesAnyArgumentAsGiven) {
  auto r = RunAPI({"gateway", "health", kFull});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(OnlyRequest().target, "/v1/gateways/" + kFull + "/health");

  auto json = RunAPI({"gateway", "health", kFull, "--json"});
  // The health record is printed as the service's fields in its own order, with previousStatus and
  // statusChangedAt kept.
  EXPECT_EQ(json.out, R"({"orgID":"5d1c9a3e-7b2f-4e8a-9c61-0f3b2a7d4e18","siteName":"Harbor",)"
                      R"("gatewaySerial":"C100AB2112-00001","status":"OK",)"
                      R"("createdAt":"2024-03-01T10:00:00Z","previousStatus":"Warn",)"
                      R"("statusChangedAt":"2024-04-09T22:41:00Z"})"
                      "\n");

  // Not a serial, yet sent: one path segment, escaped.
  sim_->ClearRequests();
  // The space becomes %20 and the slash %2F, so the argument stays one segment; the service then
  // answers with an error, giving exit code 1.
  auto odd = RunAPI({"gateway", "health", "not a/serial"});
  EXPECT_EQ(odd.exitCode, 1);
  // path is checked rather than target, since only the escaped path matters here.
  EXPECT_EQ(OnlyRequest().path, "/v1/gateways/not%20a%2Fserial/health");
  EXPECT_THAT(odd.err, HasSubstr("Error: API Error - "));
}

TEST_F(GatewayTest, HealthReportsItsOwnFailures) {
  // The argument count is checked before anything is sent.
  auto two = RunAPI({"gateway", "health", kFull, kBare});
  EXPECT_EQ(two.exitCode, 1);
  EXPECT_THAT(two.err, HasSubstr("Error: accepts 1 arg(s), received 2"));

  // An argument that names no resource: the URL is refused, and said so
  // once, as the command's error.
  auto dots = RunAPI({"gateway", "health", ".."});
  EXPECT_EQ(dots.exitCode, 1);
  EXPECT_EQ(dots.out, "");
  EXPECT_THAT(dots.err, ::testing::StartsWith("Error: "));
  // Searching from position 1 proves "Error: " occurs only at the start, so the refusal is
  // reported once.
  EXPECT_EQ(dots.err.find("Error: ", 1), std::string::npos);
  EXPECT_TRUE(GatewayRequests().empty());

  // A body that does not decode fails with the decoding error itself.
  sim_->SetFault("GET /v1/gateways/{serial}/health", sim::Fault::NonJSON());
  auto bad = RunAPI({"gateway", "health", kFull});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_THAT(bad.err, HasSubstr("Error: "));
  EXPECT_THAT(bad.err, Not(HasSubstr("couldn't understand response from server")));
}

TEST_F(GatewayTest, ConfigurationListWithNullIsAParsingError) {
  // A null among the configurations has no type: a parsing error, not an
  // empty row.
  sim_->SetFault(
      "GET /v1/gateways/{serial}/configuration",
      sim::Fault::WithStatus(200, R"([{"type":"TIME","settings":{"zone":"UTC"}},null])"));
  // -v is given so the error path runs with verbose output on; still nothing goes to stdout.
  auto r = RunAPI({"gateway", "configuration", kFull, "-v"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_THAT(r.err, HasSubstr("missing required property type"));
  // The message names the URL that was called and then the body the service sent back.
  EXPECT_THAT(r.err,
              HasSubstr("Error: couldn't understand response from server: " + sim_->Endpoint() +
                        "/gateways/" + kFull + "/configuration - response: "));
  EXPECT_EQ(r.out, "");
}

TEST_F(GatewayTest, ConfigurationTakesAnyArgument) {
  // The full gateway has no configurations: the text view prints a message and the JSON view an
  // empty array.
  auto r = RunAPI({"gateway", "configuration", kFull});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(OnlyRequest().target, "/v1/gateways/" + kFull + "/configuration");
  EXPECT_EQ(r.out, "No configurations found for this gateway\n");
  EXPECT_EQ(RunAPI({"gateway", "configuration", kFull, "-j"}).out, "[]\n");

  // The count check still applies even though the serial format is not checked.
  auto two = RunAPI({"gateway", "configuration", "x", "y"});
  EXPECT_THAT(two.err, HasSubstr("Error: accepts 1 arg(s), received 2"));
  // A word that is no serial is sent anyway, and the service's not-found message reaches the user.
  auto unknown = RunAPI({"gateway", "configuration", "not-a-serial"});
  EXPECT_EQ(unknown.exitCode, 1);
  EXPECT_THAT(unknown.err, HasSubstr("gateway not-a-serial not found"));
}

// ---- commands ---------------------------------------------------------------

TEST_F(GatewayTest, RebootAndNetworkResetWithAndWithoutOverride) {
  // Both commands share one shape; the table gives each its route, its confirmation line and the
  // kind the simulator logs it as.
  struct Case {
    const char* command;
    const char* route;
    const char* confirmation;
    sim::GatewayCommand::Kind kind;
  } cases[] = {
      {"reboot", "reboot", "Reboot sent to gateway.", sim::GatewayCommand::Kind::Reboot},
      {"network-reset", "network-reset", "Network-reset sent to gateway.",
       sim::GatewayCommand::Kind::NetworkReset},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // Requests and the command log are both cleared so each case counts only its own two runs.
    sim_->ClearRequests();
    sim_->WithState([](sim::State& s) { s.fleet.commands.clear(); });
    auto plain = RunAPI({"gateway", c.command, kFull});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    auto req = OnlyRequest();
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.target, "/v1/gateways/" + kFull + "/" + c.route);
    EXPECT_EQ(req.body, "");
    // The confirmation goes to stderr; stdout stays empty.
    EXPECT_THAT(plain.err, HasSubstr(c.confirmation));
    EXPECT_EQ(plain.out, "");

    sim_->ClearRequests();
    auto forced = RunAPI({"gateway", c.command, kFull, "--override-maintenance-window"});
    ASSERT_EQ(forced.exitCode, 0) << forced.err;
    // The override flag adds only this query; method, route and empty body stay as in the plain
    // run.
    EXPECT_EQ(OnlyRequest().query, "overrideMaintenanceWindow=true");

    auto commands = Commands();
    // The plain run is logged first without the override and the forced run second with it.
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].kind, c.kind);
    EXPECT_EQ(commands[0].serial, kFull);
    EXPECT_FALSE(commands[0].overrideMaintenanceWindow);
    EXPECT_TRUE(commands[1].overrideMaintenanceWindow);
  }
}

TEST_F(GatewayTest, SerialChecksStopEveryCommandBeforeItSends) {
  // Each case fails locally: a malformed serial, no serial, too many arguments, or a missing
  // required flag.
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"gateway", "reboot", "bad-serial"}, "Error: invalid gateway specified: bad-serial"},
      {{"gateway", "reboot"}, "Error: requires a gateway serial number"},
      {{"gateway", "network-reset", kFull, kBare},
       "Error: allows only a gateway serial number as argument"},
      {{"gateway", "info", "nope"}, "Error: invalid gateway specified: nope"},
      {{"gateway", "metrics"}, "Error: requires a gateway serial number"},
      {{"gateway", "add-tag", "x", "--key", "k", "--value", "v"},
       "Error: invalid gateway specified: x"},
      {{"gateway", "remove-tag", kFull, kBare, "--key", "k"},
       "Error: allows only a gateway serial number as argument"},
      {{"gateway", "cloud", "x", "--cloud", "AWS"}, "Error: invalid gateway specified: x"},
      {{"gateway", "diagnostics", "x", "--upload"}, "Error: invalid gateway specified: x"},
      {{"gateway", "eapmode", "x", "--enable"}, "Error: invalid gateway specified: x"},
      {{"gateway", "add-tag", kFull, "--key", "k"}, "Error: required flag(s) \"value\" not set"},
      {{"gateway", "remove-tag", kFull}, "Error: required flag(s) \"key\" not set"},
      {{"gateway", "cloud", kFull}, "Error: required flag(s) \"cloud\" not set"},
  };
  for (const auto& c : cases) {
    auto r = RunAPI(c.args);
    EXPECT_EQ(r.exitCode, 1) << c.args[1];
    EXPECT_THAT(r.err, HasSubstr(c.error)) << c.args[1];
    // Every refusal also prints the command's usage text.
    EXPECT_THAT(r.err, HasSubstr("Usage:")) << c.args[1];
  }
  // Checked once after all thirteen cases, since requests are never cleared in the loop: none of
  // them sent anything.
  EXPECT_TRUE(GatewayRequests().empty());
}

TEST_F(GatewayTest, AddTagSendsTheTagAndShowsTheGateway) {
  // A value with '&' shows how it is escaped in the body and left as typed in the text view.
  auto r = RunAPI({"gateway", "add-tag", kBare, "--key", "room", "--value", "B&1"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto req = OnlyRequest();
  EXPECT_EQ(req.method, "POST");
  EXPECT_EQ(req.target, "/v1/gateways/" + kBare + "/tags");
  EXPECT_EQ(req.body, R"({"tag":"room","value":"B\u00261"})");
  EXPECT_EQ(req.Header("Content-Type"), "application/json; charset=utf-8");
  EXPECT_THAT(r.out, HasSubstr("Serial: " + kBare + "\n"));
  // The command prints the gateway as it comes back, with the new tag under Tags.
  EXPECT_THAT(r.out, HasSubstr("Tags:\n\troom = B&1\n\n"));
  EXPECT_THAT(Stored(kBare).Tags, ElementsAre(marshal::Tag{"room", "B&1", false}));

  // The same key again replaces the value.
  auto json = RunAPI({"gateway", "add-tag", kBare, "--key", "room", "--value", "C", "--json"});
  auto parsed = nlohmann::ordered_json::parse(json.out);
  // Exactly one tag remains with the new value, so the same key replaces rather than appends; the
  // tag's third field does not appear in the JSON.
  EXPECT_EQ(parsed.at("tags"), nlohmann::ordered_json::parse(R"([{"key":"room","value":"C"}])"));
}

TEST_F(GatewayTest, RemoveTagAddressesTheKeyAsOneSegment) {
  auto r = RunAPI({"gateway", "remove-tag", kFull, "--key", "floor"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto req = OnlyRequest();
  EXPECT_EQ(req.method, "DELETE");
  // The key becomes the last path segment; there is no body.
  EXPECT_EQ(req.target, "/v1/gateways/" + kFull + "/tags/floor");
  EXPECT_EQ(req.body, "");
  // The full gateway's demo tags were floor and line; after the removal only line is left, in the
  // printout and in the fleet.
  EXPECT_THAT(r.out, HasSubstr("Tags:\n\tline = packaging\n\n"));
  EXPECT_THAT(Stored(kFull).Tags, ElementsAre(marshal::Tag{"line", "packaging", false}));

  sim_->ClearRequests();
  auto odd = RunAPI({"gateway", "remove-tag", kFull, "--key", "../../x"});
  EXPECT_EQ(odd.exitCode, 1);
  // Each slash in the key is escaped as %2F, so "../../x" stays a single segment under tags; the
  // service answers that the gateway has no such tag.
  EXPECT_EQ(OnlyRequest().path, "/v1/gateways/" + kFull + "/tags/..%2F..%2Fx");
  EXPECT_THAT(odd.err, HasSubstr("has no tag"));
}

TEST_F(GatewayTest, CloudIsSentAsTyped) {
  auto r = RunAPI({"gateway", "cloud", kNew, "--cloud", "aws"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto req = OnlyRequest();
  EXPECT_EQ(req.method, "PUT");
  // The cloud goes in the query exactly as typed, lowercase included, with no body.
  EXPECT_EQ(req.target, "/v1/gateways/" + kNew + "/cloud?cloud=aws");
  EXPECT_EQ(req.body, "");
  EXPECT_THAT(r.err, HasSubstr("Gateway sent command to reprovision into cloud aws."));
  // The simulator stores it as "AWS", so any normalising of case happens on the service side.
  EXPECT_EQ(Stored(kNew).Cloud, "AWS");

  // The service decides what it accepts.
  auto bad = RunAPI({"gateway", "cloud", kNew, "--cloud", "gcp"});
  // A refusal from the service fails the command and no reprovision confirmation is printed.
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_THAT(bad.err, HasSubstr("Error: API Error - "));
  EXPECT_THAT(bad.err, Not(HasSubstr("reprovision")));
  auto onSite = RunAPI({"gateway", "cloud", kFull, "--cloud", "Azure"});
  EXPECT_EQ(onSite.exitCode, 1);
  // The full gateway's cloud is unchanged after the refused request.
  EXPECT_EQ(Stored(kFull).Cloud, "AWS");
}

TEST_F(GatewayTest, DiagnosticsOptions) {
  struct Case {
    std::vector<std::string> flags;
    std::string error;  // empty: accepted
    std::string body;
    std::string out;
  } cases[] = {
      {{}, "at least one of --advertise or --upload must be provided", "", ""},
      {{"--upload", "--upload"}, "--upload cannot be specified more than once", "", ""},
      {{"--advertise", "maybe"}, "valid --advertise option values are \"on\" or \"off\"", "", ""},
      {{"--advertise", "maybe", "--upload"},
       "valid --advertise option values are \"on\" or \"off\"",
       "",
       ""},
      {{"--advertise", "off"},
       "",
       R"({"advertise":false})",
       "Turning off diagnostics advertisement over BLE\n"},
      {{"--upload"}, "", R"({"upload":true})", "Requesting diagnostics upload\n"},
      {{"--advertise=on", "--upload"},
       "",
       R"({"advertise":true,"upload":true})",
       "Turning on diagnostics advertisement over BLE\nRequesting diagnostics upload\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.flags));
    sim_->ClearRequests();
    std::vector<std::string> args = {"gateway", "diagnostics", kFull};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto r = RunAPI(args);
    // A refused row must also have sent nothing; continue skips the checks for a sent request.
    if (!c.error.empty()) {
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_THAT(r.err, HasSubstr("Error: " + c.error));
      EXPECT_TRUE(GatewayRequests().empty());
      continue;
    }
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto req = OnlyRequest();
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.target, "/v1/gateways/" + kFull + "/diagnostics");
    EXPECT_EQ(req.body, c.body);
    // Progress lines go to stdout in the order advertise then upload; the confirmation goes to
    // stderr.
    EXPECT_EQ(r.out, c.out);
    EXPECT_THAT(r.err, HasSubstr("Diagnostics command sent to Gateway."));
  }
  auto commands = Commands();
  // Only the three accepted rows reached the fleet; the last one asked for both advertise on and
  // upload.
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_EQ(commands[2].diagnostics, (marshal::GatewayDiagnosticsRequest{true, true}));
}

TEST_F(GatewayTest, DiagnosticsProgressLinesIgnoreSilentMode) {
  auto r = RunAPI({"gateway", "diagnostics", kFull, "--upload", "--silent"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // --silent removes the stderr confirmation, yet the progress line on stdout is still printed.
  EXPECT_EQ(r.out, "Requesting diagnostics upload\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(GatewayTest, EAPModeOptions) {
  struct Case {
    std::vector<std::string> flags;
    std::string error;
    std::string body;
    std::string log;
  } cases[] = {
      {{"--enable", "--disable"}, "one of --enable or --disable is required", "", ""},
      {{}, "one of --enable or --disable is required", "", ""},
      {{"--enable", "--channel", "stable"}, "channel may not be \"stable\"", "", ""},
      {{"--enable", "--channel", "latest/stable"}, "channel may not be \"stable\"", "", ""},
      {{"--enable", "--channel", ""}, "channel may not be blank", "", ""},
      {{"--enable", "--channel", "nightly"}, "invalid channel - nightly", "", ""},
      {{"--enable", "--channel", "latest/beta"},
       "",
       R"({"enable":true,"channel":"latest/beta"})",
       "Enabling EAP Mode on Gateway " + kFull +
           ". System apps will track the 'latest/beta' channel."},
      {{"--enable"},
       "",
       R"({"enable":true,"channel":"candidate"})",
       "Enabling EAP Mode on Gateway " + kFull +
           ". System apps will track the 'candidate' channel."},
      // Disabling sends the channel as it stands, unchecked.
      {{"--disable", "--channel", "stable"},
       "",
       R"({"enable":false,"channel":"stable"})",
       "Disabling EAP Mode on Gateway " + kFull + ".\n"},
      {{"--disable"},
       "",
       R"({"enable":false,"channel":"candidate"})",
       "Disabling EAP Mode on Gateway " + kFull + ".\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.flags));
    sim_->ClearRequests();
    std::vector<std::string> args = {"gateway", "eapmode", kFull};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto r = RunAPI(args);
    if (!c.error.empty()) {
      EXPECT_EQ(r.exitCode, 1);
      // The trailing newline proves the message ends there, with nothing appended.
      EXPECT_THAT(r.err, HasSubstr("Error: " + c.error + "\n"));
      EXPECT_TRUE(GatewayRequests().empty());
      continue;
    }
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto req = OnlyRequest();
    EXPECT_EQ(req.method, "PUT");
    EXPECT_EQ(req.target, "/v1/gateways/" + kFull + "/eapmode");
    EXPECT_EQ(req.body, c.body);
    // The request carries the demo API token header.
    EXPECT_EQ(req.Header("X-Norvik-Api-Token"), std::string(sim::demo::kAPIToken));
    EXPECT_THAT(r.err, HasSubstr(c.log));
    EXPECT_THAT(r.err, HasSubstr("EAP Mode command sent to Gateway."));
  }
  // The last accepted row disables EAP mode, which leaves the stored channel empty.
  EXPECT_EQ(Stored(kFull).EAPModeChannel, "");
}

TEST_F(GatewayTest, EAPModeChangesTheGatewayAndAcceptsOnly200) {
  auto r = RunAPI({"gateway", "eapmode", kFull, "--enable", "--channel", "latest/beta", "-v"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Enabling with "latest/beta" stores only "beta" on the gateway.
  EXPECT_EQ(Stored(kFull).EAPModeChannel, "beta");
  // Sent on its own path, not through the call layer's debug line.
  EXPECT_THAT(r.err, Not(HasSubstr("Halvora call")));

  // A 204 with an empty body counts as failure: only 200 is accepted, and no success line is
  // printed.
  sim_->SetFault("PUT /v1/gateways/{serial}/eapmode", sim::Fault::WithEmptyBody(204));
  auto noContent = RunAPI({"gateway", "eapmode", kFull, "--disable"});
  EXPECT_EQ(noContent.exitCode, 1);
  EXPECT_THAT(noContent.err, HasSubstr("Error: API Error - Status: 204, Message: 204 No Content"));
  EXPECT_THAT(noContent.err, Not(HasSubstr("EAP Mode command sent")));

  sim_->ClearFaults();
  // With the faults cleared, the bare demo gateway is refused by the service as offline.
  auto offline = RunAPI({"gateway", "eapmode", kBare, "--enable"});
  EXPECT_EQ(offline.exitCode, 1);
  EXPECT_THAT(offline.err, HasSubstr("Error: API Error - "));
  EXPECT_THAT(offline.err, HasSubstr("offline"));

  // A dropped connection is reported as a sending error, not as an API error.
  sim_->SetFault("PUT /v1/gateways/{serial}/eapmode", sim::Fault::DropConnection());
  auto dropped = RunAPI({"gateway", "eapmode", kFull, "--disable"});
  EXPECT_THAT(dropped.err, HasSubstr("Error: error sending request to server - "));
}

// ---- failures of the service ----------------------------------------------

struct Invocation {
  std::vector<std::string> args;
  // route uses the same "METHOD /path/{placeholder}" key that SetFault takes.
  std::string route;  // as faults name it
};

// One invocation for each of the twelve gateway requests the CLI can make, with arguments that
// succeed against the demo fleet.
std::vector<Invocation> EveryRequest() {
  return {
      {{"gateway", "info", kFull}, "GET /v1/gateways/{serial}"},
      {{"gateway", "list"}, "GET /v1/gateways"},
      {{"gateway", "metrics", kFull}, "GET /v1/gateways/{serial}/metrics"},
      {{"gateway", "configuration", kFull}, "GET /v1/gateways/{serial}/configuration"},
      {{"gateway", "health", kFull}, "GET /v1/gateways/{serial}/health"},
      {{"gateway", "add-tag", kFull, "--key", "k", "--value", "v"},
       "POST /v1/gateways/{serial}/tags"},
      {{"gateway", "remove-tag", kFull, "--key", "floor"},
       "DELETE /v1/gateways/{serial}/tags/{tag}"},
      {{"gateway", "reboot", kFull}, "POST /v1/gateways/{serial}/reboot"},
      {{"gateway", "network-reset", kFull}, "POST /v1/gateways/{serial}/network-reset"},
      {{"gateway", "cloud", kNew, "--cloud", "AWS"}, "PUT /v1/gateways/{serial}/cloud"},
      {{"gateway", "diagnostics", kFull, "--upload"}, "POST /v1/gateways/{serial}/diagnostics"},
      {{"gateway", "eapmode", kFull, "--disable"}, "PUT /v1/gateways/{serial}/eapmode"},
  };
}

TEST_F(GatewayTest, APIErrorsAreReportedAsTheServiceSaidThem) {
  for (const auto& inv : EveryRequest()) {
    SCOPED_TRACE(inv.args[1]);
    // The fault is cleared after each command so every run meets only its own route's failure.
    sim_->SetFault(inv.route, sim::Fault::WithStatus(503, R"({"message":"down for repairs"})"));
    auto r = RunAPI(inv.args);
    EXPECT_EQ(r.exitCode, 1);
    // The service's body is printed verbatim after "API Error - ".
    EXPECT_THAT(r.err, HasSubstr("Error: API Error - {\"message\":\"down for repairs\"}\n"));
    // Only the diagnostics progress line, written before the request goes out.
    EXPECT_EQ(r.out, inv.args[1] == "diagnostics" ? "Requesting diagnostics upload\n" : "");
    sim_->ClearFaults();
  }
  // No instructing command reached the fleet's log while the service was failing.
  EXPECT_TRUE(Commands().empty());
}

TEST_F(GatewayTest, UndecodableAnswersAreParsingErrors) {
  for (const auto& inv : EveryRequest()) {
    const std::string& name = inv.args[1];
    // Health reports the decoding error itself; the commands that only
    // instruct the gateway ignore the answer's body.
    if (name == "health" || name == "reboot" || name == "network-reset" || name == "cloud" ||
        name == "diagnostics" || name == "eapmode") {
      continue;
    }
    SCOPED_TRACE(name);
    // A non-JSON body on each reading route must fail with the response quoted in the error, and
    // nothing on stdout.
    sim_->SetFault(inv.route, sim::Fault::NonJSON("<html>maintenance</html>"));
    auto r = RunAPI(inv.args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr("Error: couldn't understand response from server: "));
    EXPECT_THAT(r.err, HasSubstr(" - response: <html>maintenance</html>"));
    EXPECT_EQ(r.out, "");
    sim_->ClearFaults();
  }
}

TEST_F(GatewayTest, CommandsIgnoreTheAnswersBody) {
  for (const auto& inv : EveryRequest()) {
    const std::string& name = inv.args[1];
    // Only the five commands that instruct the gateway are run; each must still exit 0 when the
    // body is HTML.
    if (name != "reboot" && name != "network-reset" && name != "cloud" && name != "diagnostics" &&
        name != "eapmode") {
      continue;
    }
    SCOPED_TRACE(name);
    sim_->SetFault(inv.route, sim::Fault::NonJSON("<html>accepted</html>"));
    auto r = RunAPI(inv.args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    sim_->ClearFaults();
  }
}

TEST_F(GatewayTest, UnknownGatewayIsTheServicesNotFound) {
  // A serial of the right form passes the local check, so the not-found comes from the service.
  auto r = RunAPI({"gateway", "info", "C100AB2112-09999"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_THAT(r.err, HasSubstr("Error: API Error - "));
  EXPECT_THAT(r.err, HasSubstr("gateway C100AB2112-09999 not found"));
}

TEST_F(GatewayTest, SignedInUserGetsTheSameViews) {
  // SignIn writes a token file into home; Run without API credentials then signs requests from it.
  SignIn();
  auto user = Run({"gateway", "info", kFull});
  auto api = RunAPI({"gateway", "info", kFull});
  ASSERT_EQ(user.exitCode, 0) << user.err;
  EXPECT_EQ(user.out, api.out);
  auto requests = GatewayRequests();
  // One gateway request per run; the first, made as the signed-in user, carries the auth token
  // header.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_TRUE(requests[0].HasHeader("X-Norvik-Auth-Token"));
}

TEST_F(GatewayTest, AliasesOfTheGroup) {
  // Both short names of the gateway group run the same info view.
  for (const char* alias : {"gw", "g"}) {
    auto r = RunAPI({alias, "info", kFull});
    EXPECT_EQ(r.exitCode, 0) << alias << r.err;
    EXPECT_THAT(r.out, HasSubstr("Serial: " + kFull));
  }
}

}  // namespace
}  // namespace norvik::testing
