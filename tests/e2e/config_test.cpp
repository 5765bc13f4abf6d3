// Configuration documents sent to gateways end to end: the file reaches the
// service byte for byte, the exact statuses count as success, and the
// requested configuration states read back.
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include "e2e/harness.h"
#include "marshal/configuration_state.h"
#include "shared/configs/eap_mode.h"
#include "shared/configs/time_settings.h"
#include "sim/demo.h"

namespace norvik::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A serial in the form the client's serial check accepts, unlike "xyz" in the configure test.
constexpr const char* kSerial = "AB123456C-12345";

// The file is pretty-printed with a trailing newline, so the byte-for-byte check also covers
// whitespace.
const std::string kTimeFile = R"({
  "type": "TIME",
  "settings": {"ntp": {"server": "ntp1.example.com", "backup": "ntp2.example.com"},
               "zone": "Europe/Oslo"}
}
)";

// A compact gateway-wide document. Its time zone and NTP server are read back from the simulator's
// state.
const std::string kGatewayFile =
    R"({"apps":{"my-app":{"values":{"worker.count":3}}},"network":{"connections":{}},)"
    R"("time":{"ntp":{"server":"ntp1.example.com","backup":""},"zone":"UTC"}})";

class ConfigTest : public E2E {
 protected:
  // Writes the file under the test's home and returns its path as a string for --filename.
  std::string File(const std::string& name, const std::string& content) {
    auto path = home_ / name;
    WriteFile(path, content);
    return path.string();
  }

  // The requests that reached `path`.
  std::vector<sim::RecordedRequest> To(const std::string& method, const std::string& path) {
    // Method and path must match exactly; the query is not part of the match.
    std::vector<sim::RecordedRequest> out;
    for (auto& r : sim_->Requests()) {
      if (r.method == method && r.path == path) out.push_back(r);
    }
    return out;
  }

  // --dry-run is appended only when asked for.
  ProcessResult Create(const std::string& file, bool dryRun = false) {
    std::vector<std::string> args = {"config", "create", "--serial", kSerial, "--filename", file};
    if (dryRun) args.push_back("--dry-run");
    return RunAPI(args);
  }

  // Extra flags go after the serial.
  ProcessResult ListRequested(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"config", "list-requested", "--serial", kSerial};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunAPI(args);
  }
};

TEST_F(ConfigTest, CreateSendsTheFileAsItIs) {
  const std::string file = File("time.json", kTimeFile);
  auto r = Create(file);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err,
            "info: Successfully sent configuration to Halvora. Gateway may not update "
            "immediately.\n");
  EXPECT_EQ(r.out, "");
  auto sent = To("POST", "/v1/configurations");
  ASSERT_EQ(sent.size(), 1u);
  // Query parameters come in alphabetical order, and dryRun=false is sent explicitly.
  EXPECT_EQ(sent[0].query, "dryRun=false&serial=" + std::string(kSerial));
  EXPECT_EQ(sent[0].body, kTimeFile);
  EXPECT_EQ(sent[0].Header("X-Norvik-Api-Token"), std::string(sim::demo::kAPIToken));
  // Content-Length equals the file's size in bytes.
  EXPECT_EQ(sent[0].Header("Content-Length"), std::to_string(kTimeFile.size()));
  // The client does not claim to know what the file holds.
  EXPECT_FALSE(sent[0].HasHeader("Content-Type"));

  // Listing reads back what the service stored: one pending state at version 1, whose settings are
  // the file's "settings" object.
  auto listed = ListRequested({"--json"});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  auto states = nlohmann::json::parse(listed.out);
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0]["type"], "TIME");
  EXPECT_EQ(states[0]["state"], "PENDING");
  EXPECT_EQ(states[0]["version"], 1);
  EXPECT_EQ(
      states[0]["settings"],
      nlohmann::json::parse(R"({"ntp":{"server":"ntp1.example.com","backup":"ntp2.example.com"},)"
                            R"("zone":"Europe/Oslo"})"));
}

TEST_F(ConfigTest, DryRunOnlyChecks) {
  const std::string file = File("time.json", kTimeFile);
  auto r = Create(file, true);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "info: Successfully validated settings for gateway configuration\n");
  auto sent = To("POST", "/v1/configurations");
  ASSERT_EQ(sent.size(), 1u);
  // Only the query differs from a real send; the body is still the whole file.
  EXPECT_EQ(sent[0].query, "dryRun=true&serial=" + std::string(kSerial));
  EXPECT_EQ(sent[0].body, kTimeFile);

  auto listed = ListRequested();
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  // A dry run stores nothing.
  EXPECT_EQ(listed.out, "No configurations found for this gateway\n");
}

TEST_F(ConfigTest, ServiceRejectionsAreAPIErrors) {
  // A file that is not JSON still goes out unchanged; the service's answer is
  // shown.
  const std::string notJSON = "type: TIME\nzone: UTC\n";
  auto r = Create(File("config.yaml", notJSON));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_THAT(r.err, HasSubstr("Error: API Error - {\"error\":\"invalid_configuration\","
                               "\"message\":\"json: invalid input"));
  auto sent = To("POST", "/v1/configurations");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body, notJSON);

  // A document that breaks a rule is refused with the document's own message.
  auto invalid = Create(File("eap.json", R"({"type":"EAP_MODE","settings":{"enabled":true,)"
                                         R"("channel":"stable"}})"),
                        true);
  // The rule check also runs on a dry run: EAP mode with channel stable is refused.
  EXPECT_EQ(invalid.exitCode, 1);
  EXPECT_THAT(invalid.err, HasSubstr("Error: API Error - {\"error\":\"invalid_configuration\","
                                     "\"message\":\"one of the following channels is required "
                                     "to enable EAP mode - [edge beta candidate]"));
  EXPECT_THAT(invalid.err, Not(HasSubstr("Successfully")));
}

TEST_F(ConfigTest, OnlyStatus200IsSuccess) {
  // 201 is not accepted as success; its body is shown as an API error.
  sim_->SetFault("POST /v1/configurations", sim::Fault::WithStatus(201, "{\"created\":true}"));
  auto created = Create(File("time.json", kTimeFile));
  EXPECT_EQ(created.exitCode, 1);
  EXPECT_THAT(created.err, HasSubstr("Error: API Error - {\"created\":true}"));
  EXPECT_THAT(created.err, Not(HasSubstr("Successfully")));

  // 204 with no body yields the status and reason message, and configure prints no success line.
  sim_->SetFault("PUT /v1/gateways/{serial}/config", sim::Fault::WithEmptyBody(204));
  auto configured =
      RunAPI({"gateway", "configure", kSerial, "--filename", File("gw.json", kGatewayFile)});
  EXPECT_EQ(configured.exitCode, 1);
  EXPECT_THAT(configured.err, HasSubstr("Error: API Error - Status: 204, Message: 204 No Content"));
  EXPECT_THAT(configured.err, Not(HasSubstr("Configuration sent")));
}

TEST_F(ConfigTest, MissingFileSendsNothing) {
  const std::string missing = (home_ / "nowhere.json").string();
  auto created = Create(missing);
  EXPECT_EQ(created.exitCode, 1);
  // The file check's stat error is shown; the same happens for gateway configure below.
  EXPECT_THAT(created.err, HasSubstr("Error: stat " + missing + ": no such file or directory"));
  auto configured = RunAPI({"gateway", "configure", kSerial, "--filename", missing});
  EXPECT_EQ(configured.exitCode, 1);
  EXPECT_THAT(configured.err, HasSubstr("Error: stat " + missing + ": no such file or directory"));
  // Neither command sent anything.
  EXPECT_TRUE(sim_->Requests().empty());
}

TEST_F(ConfigTest, GatewayConfigure) {
  const std::string file = File("gw.json", kGatewayFile);
  auto r = RunAPI({"gateway", "configure", kSerial, "--filename", file});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "info: Configuration sent to Gateway.\n");
  auto sent = To("PUT", "/v1/gateways/" + std::string(kSerial) + "/config");
  ASSERT_EQ(sent.size(), 1u);
  // configure sends no query string.
  EXPECT_EQ(sent[0].query, "");
  EXPECT_EQ(sent[0].body, kGatewayFile);
  sim_->WithState([](sim::State& s) {
    // The simulator decoded the document and stored it per organization and serial.
    const auto& stored = s.gatewayConfigs.at(std::string(sim::demo::kOrganizationID)).at(kSerial);
    EXPECT_EQ(stored.Time.NTP.Server, "ntp1.example.com");
  });

  // The serial is checked before anything is sent, and the file is required.
  sim_->ClearRequests();
  // The serial "xyz" is refused before sending.
  auto badSerial = RunAPI({"gateway", "configure", "xyz", "--filename", file});
  EXPECT_EQ(badSerial.exitCode, 1);
  EXPECT_THAT(badSerial.err, HasSubstr("Error: invalid gateway specified: xyz\n"));
  // Without --filename the command fails and its error names the flag.
  auto noFile = RunAPI({"gateway", "configure", kSerial});
  EXPECT_EQ(noFile.exitCode, 1);
  EXPECT_THAT(noFile.err, HasSubstr("filename"));
  EXPECT_TRUE(sim_->Requests().empty());

  // The simulator checks what the documents know how to check.
  auto badZone = RunAPI({"gateway", "configure", kSerial, "--filename",
                         File("zone.json", R"({"time":{"zone":"Nowhere/Land"}})")});
  // The time zone check belongs to the document's own rules.
  EXPECT_EQ(badZone.exitCode, 1);
  EXPECT_THAT(badZone.err, HasSubstr("time configuration requires a valid timezone; "
                                     "(Nowhere/Land) is invalid"));
}

TEST_F(ConfigTest, CreateTakesNoArguments) {
  // Both config commands take no positional arguments and refuse before sending.
  auto r = RunAPI({"config", "create", "extra", "--serial", kSerial, "--filename", "x"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_THAT(r.err, HasSubstr("Error: accepts 0 arg(s), received 1"));
  auto l = RunAPI({"config", "list-requested", "extra", "--serial", kSerial});
  EXPECT_EQ(l.exitCode, 1);
  EXPECT_THAT(l.err, HasSubstr("Error: accepts 0 arg(s), received 1"));
  EXPECT_TRUE(sim_->Requests().empty());
}

TEST_F(ConfigTest, ListRequestedChecksItsFlagsFirst) {
  auto all = ListRequested({"--all"});
  EXPECT_EQ(all.exitCode, 1);
  // --all is only accepted together with --type.
  EXPECT_THAT(all.err, HasSubstr("Error: When using --all, you must specify a --type"));
  auto lower = ListRequested({"--type", "app_set"});
  EXPECT_EQ(lower.exitCode, 1);
  // Types are matched case-sensitively, and MANAGED_REFRESH is not one of the listed types either.
  EXPECT_THAT(lower.err,
              HasSubstr("Error: Invalid type app_set. Valid types are APP_SET, TIME, NETWORK, "
                        "EAP_MODE"));
  auto refresh = ListRequested({"--type", "MANAGED_REFRESH"});
  EXPECT_EQ(refresh.exitCode, 1);
  // None of the three refusals reached the service.
  EXPECT_TRUE(sim_->Requests().empty());

  auto ok = ListRequested({"--type", "APP_SET", "--all"});
  ASSERT_EQ(ok.exitCode, 0) << ok.err;
  auto sent = To("GET", "/v1/configurations");
  ASSERT_EQ(sent.size(), 1u);
  // With --all the query carries mostRecent=false along with the type.
  EXPECT_EQ(sent[0].query, "mostRecent=false&serial=" + std::string(kSerial) + "&type=APP_SET");

  sim_->ClearRequests();
  ASSERT_EQ(ListRequested().exitCode, 0);
  // With no flags only the serial is sent.
  EXPECT_EQ(To("GET", "/v1/configurations").at(0).query, "serial=" + std::string(kSerial));
}

TEST_F(ConfigTest, ListRequestedView) {
  // The states are injected directly. TIME is in ERROR with one apply error and a LastModified
  // time, while EAP_MODE is PENDING with neither; they are stored as TIME then EAP_MODE.
  sim_->WithState([](sim::State& s) {
    marshal::ConfigurationState time;
    time.RequestType = marshal::kTimeRequest;
    shared::configs::TimeSettings t;
    t.Zone = "UTC";
    time.Settings = shared::configs::AnySettings::Of(t);
    time.State = shared::configs::kStateError;
    time.Errs = {shared::configs::ApplyError{1614834367, "zone not found", "agent"}};
    time.LastModified = "2021-03-04T05:06:07Z";
    time.Version = 4;
    marshal::ConfigurationState eap;
    eap.RequestType = marshal::kEAPModeRequest;
    shared::configs::EAPMode e;
    e.Enabled = true;
    e.Channel = "edge";
    eap.Settings = shared::configs::AnySettings::Of(e);
    eap.State = shared::configs::kStatePending;
    eap.Version = 1;
    s.requestedConfigurations[std::string(sim::demo::kOrganizationID)][kSerial] = {time, eap};
  });
  auto r = ListRequested();
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The listing shows EAP_MODE before TIME, the reverse of the order they were stored in. Settings
  // are pretty-printed over several lines, and the unset ntp shows null. The error column reads
  // "source: message (time)", so 1614834367 prints as 2021-03-04 05:06:07 +0000 UTC. EAP_MODE's
  // UPDATED cell is empty.
  EXPECT_EQ(r.out,
            "  TYPE      STATE    ERRORS                                                  "
            "SETTINGS             UPDATED               META  \n"
            "  EAP_MODE  PENDING                                                          {    "
            "                                            \n"
            "                                                                               "
            "\"enabled\": true,                               \n"
            "                                                                               "
            "\"channel\": \"edge\"                              \n"
            "                                                                             }    "
            "                                            \n"
            "  TIME      ERROR     agent: zone not found (2021-03-04 05:06:07 +0000 UTC)  {    "
            "                2021-03-04T05:06:07Z        \n"
            "                                                                               "
            "\"ntp\": null,                                   \n"
            "                                                                               "
            "\"zone\": \"UTC\"                                  \n"
            "                                                                             }    "
            "                                            \n");

  auto json = ListRequested({"--json"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  // JSON omits errors and updated where they are empty, as for EAP_MODE.
  EXPECT_EQ(json.out,
            R"([{"type":"EAP_MODE","settings":{"enabled":true,"channel":"edge"},"state":"PENDING",)"
            R"("version":1},{"type":"TIME","settings":{"ntp":null,"zone":"UTC"},"state":"ERROR",)"
            R"("errors":[{"occurred":1614834367,"message":"zone not found","source":"agent"}],)"
            R"("updated":"2021-03-04T05:06:07Z","version":4}])"
            "\n");
}

TEST_F(ConfigTest, StoredStatesAreRedacted) {
  auto r = Create(File("apps.json", R"({"type":"APP_SET","settings":{"my-app":{"service":)"
                                    R"({"token":"tok-123456","url":"http://localhost"}}}})"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto listed = ListRequested({"--json"});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_THAT(listed.out, Not(HasSubstr("tok-123456")));
  // The token value is replaced by a text starting with REDACTED:, while the url is kept.
  EXPECT_THAT(listed.out, HasSubstr("\"token\":\"REDACTED:"));
  EXPECT_THAT(listed.out, HasSubstr("\"url\":\"http://localhost\""));
}

TEST_F(ConfigTest, MostRecentOrEveryStateOfAType) {
  // Two TIME documents, which become versions 1 and 2.
  for (const char* zone : {"UTC", "Europe/Oslo"}) {
    auto r = Create(
        File("t.json", std::string(R"({"type":"TIME","settings":{"zone":")") + zone + "\"}}"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  auto latest = ListRequested({"--json"});
  ASSERT_EQ(latest.exitCode, 0);
  // By default only the most recent state per type is listed: version 2 with Europe/Oslo.
  auto one = nlohmann::json::parse(latest.out);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0]["settings"]["zone"], "Europe/Oslo");
  EXPECT_EQ(one[0]["version"], 2);

  auto all = ListRequested({"--type", "TIME", "--all", "--json"});
  ASSERT_EQ(all.exitCode, 0);
  // With --type and --all both versions come back, the older UTC one first.
  auto both = nlohmann::json::parse(all.out);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0]["settings"]["zone"], "UTC");
}

TEST_F(ConfigTest, UndecodableListIsAParsingError) {
  // A 200 whose body is an object, where the command reads a list, is a parsing error. The URL
  // shown includes the query.
  sim_->SetFault("GET /v1/configurations", sim::Fault::WithStatus(200, "{\"configurations\":[]}"));
  auto r = ListRequested();
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_THAT(r.err, HasSubstr("Error: couldn't understand response from server: " +
                               sim_->Endpoint() + "/configurations?serial=" + kSerial +
                               " - response: {\"configurations\":[]}"));
}

}  // namespace
}  // namespace norvik::testing
