// The device commands end to end: what reaches the service, what the user
// sees, and how each command fails.
#include "model/device.h"

#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include "e2e/harness.h"
#include "platform/record.h"
#include "sim/demo.h"
#include "sim/demo_devices.h"
#include "sim/demo_fleet.h"

namespace norvik::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// These demo constants are copied into std::string once, so they can be joined with '+' when
// building expected paths and case tables.
const std::string kFull(sim::demo::kFullGateway);
const std::string kNew(sim::demo::kNewGateway);
const std::string kTemp(sim::demo::kTemperatureSensor);
const std::string kAsset(sim::demo::kAssetTag);

class DeviceTest : public E2E {
 protected:
  // Keeps only requests whose path starts with "/v1/", so a request counts only when it reaches
  // the service routes.
  std::vector<sim::RecordedRequest> ServiceRequests() {
    std::vector<sim::RecordedRequest> out;
    for (auto& r : sim_->Requests()) {
      if (r.path.starts_with("/v1/")) out.push_back(std::move(r));
    }
    return out;
  }
  // Records a non-fatal failure unless exactly one service request was made. It still returns the
  // last one, or an empty record when there is none, so the caller's field checks can run.
  sim::RecordedRequest OnlyRequest() {
    auto requests = ServiceRequests();
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? sim::RecordedRequest{} : requests.back();
  }
  // Parses with ordered_json, which keeps keys in the order they appear in the text, so a
  // comparison checks key order as well as presence; the input must be a JSON object.
  static std::vector<std::string> Keys(const std::string& json) {
    auto parsed = nlohmann::ordered_json::parse(json);
    std::vector<std::string> keys;
    for (auto it = parsed.begin(); it != parsed.end(); ++it) keys.push_back(it.key());
    return keys;
  }
};

// ---- list ----------------------------------------------------------------------

TEST_F(DeviceTest, ListChoosesItsRouteByFlag) {
  struct Case {
    std::vector<std::string> flags;
    std::string target;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {{"--org"}, "/v1/devices", {"org", "orgID", "stats", "assigned", "unassigned"}},
      {{"--site", "Harbor"},
       "/v1/devices/site/Harbor",
       {"site", "orgID", "stats", "assigned", "unassigned"}},
      {{"--gateway", kFull},
       "/v1/devices/gateway/" + kFull,
       {"gateway", "orgID", "stats", "assigned", "unassigned"}},
      // Empty texts count as not given.
      {{"--org", "--site=", "--gateway="},
       "/v1/devices",
       {"org", "orgID", "stats", "assigned", "unassigned"}},
      {{"--site", "Harbor", "--gateway="},
       "/v1/devices/site/Harbor",
       {"site", "orgID", "stats", "assigned", "unassigned"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.flags));
    // Cleared for each case so OnlyRequest sees only the request made by this run.
    sim_->ClearRequests();
    std::vector<std::string> args = {"device", "list", "--json"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto r = RunAPI(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto req = OnlyRequest();
    EXPECT_EQ(req.method, "GET");
    EXPECT_EQ(req.target, c.target);
    EXPECT_EQ(req.body, "");
    // The JSON is printed on a single line: the only newline is the last character.
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1);
    EXPECT_EQ(Keys(r.out), c.keys);
  }
}

TEST_F(DeviceTest, ListOfTheOrganizationInJSON) {
  // Shows that "dev" works as an alias for the group, "-j" as a short form of --json, and extra
  // positional words are accepted.
  auto r = RunAPI({"dev", "list", "--org", "-j", "extra", "words"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto json = nlohmann::ordered_json::parse(r.out);
  EXPECT_EQ(json.at("org"), "Demo Org");
  EXPECT_EQ(json.at("orgID"), std::string(sim::demo::kOrganizationID));
  // Dumped compactly, so the key order is checked too. The counts add up: ok 1 + warn 1 + error 2
  // gives 4 assigned devices, plus 2 unassigned makes 6, the same total as the six deviceTypes.
  EXPECT_EQ(json.at("stats").dump(),
            R"({"ok":1,"warn":1,"error":2,"unassigned":2,"unknown":0,)"
            R"("deviceTypes":{"asset-tag":1,"beacon":1,"door":1,"temperature":1,)"
            R"("unknown":1,"vibration":1}})");
  std::vector<std::string> assigned, unassigned;
  for (const auto& d : json.at("assigned")) assigned.push_back(d.at("id"));
  for (const auto& d : json.at("unassigned")) unassigned.push_back(d.at("id"));
  // Both arrays come back sorted by device ID.
  EXPECT_THAT(assigned, ElementsAre("ASSET-00A7", "DOOR-0B9E42", "TEMP-7F21A0", "VIBR-5530C1"));
  EXPECT_THAT(unassigned, ElementsAre("BEACON-3F10D2", "UNKN-C2E8"));
  // The device's own key order: the times first, "Assigned" last.
  EXPECT_EQ(Keys(json.at("assigned")[2].dump()),
            (std::vector<std::string>{"lastSeen", "firstSeen", "lastUpdated", "id", "gateway",
                                      "site", "org", "lastAdv", "mac", "lastRSSI", "smoothedRSSI",
                                      "type", "advInterval", "snapshotInterval", "groups", "health",
                                      "presence", "Assigned"}));
  // The interval stays a plain integer in JSON, not a formatted duration.
  EXPECT_EQ(json["assigned"][2].at("snapshotInterval"), 300000000000);
}

// What the text view makes of a gateway's devices: its own, and those it
// only sees.
TEST_F(DeviceTest, ListOfAGatewayInText) {
  auto r = RunAPI({"device", "list", "--gateway", kFull});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Each column is as wide as its longest cell plus two spaces, trailing spaces included.
  // "DOOR-0B9E42" is 11 characters, so the column is 13 and "DEVICE-ID" gets 4 spaces. In SEEN the
  // longest ID is "UNKN-C2E8" (9), so that column is 11. SEEN has no HEALTH column.
  EXPECT_EQ(r.out,
            "ASSIGNED:\n"
            "  DEVICE-ID    GATEWAY           SITE    TYPE         LAST-SEEN             "
            "LAST-RSSI  HEALTH  \n"
            "  DOOR-0B9E42  C100AB2112-00001  Harbor  door         2024-04-10T08:14:57Z  "
            "-72        Warn    \n"
            "  TEMP-7F21A0  C100AB2112-00001  Harbor  temperature  2024-04-10T08:15:42Z  "
            "-58        OK      \n"
            "SEEN:\n"
            "  DEVICE-ID  GATEWAY           SITE    TYPE     LAST-SEEN             LAST-RSSI  \n"
            "  UNKN-C2E8  C100AB2112-00001  Harbor  unknown  2024-04-10T08:09:27Z  -95        \n");

  // A gateway without devices still shows both headings.
  auto none = RunAPI({"device", "list", "--gateway", std::string(sim::demo::kBareGateway)});
  ASSERT_EQ(none.exitCode, 0) << none.err;
  // With no rows, each column is only as wide as its heading plus two spaces.
  EXPECT_EQ(none.out,
            "ASSIGNED:\n"
            "  DEVICE-ID  GATEWAY  SITE  TYPE  LAST-SEEN  LAST-RSSI  HEALTH  \n"
            "SEEN:\n"
            "  DEVICE-ID  GATEWAY  SITE  TYPE  LAST-SEEN  LAST-RSSI  \n");
}

// The name is percent-encoded into a single path segment: space becomes %20 and '/' becomes %2F.
// That keeps "Lab North/.." from acting as a parent path, and the CLI itself does not check the
// name first.
TEST_F(DeviceTest, ListSendsNamesAsOneUncheckedSegment) {
  auto site = RunAPI({"device", "list", "--site", "Lab North/.."});
  EXPECT_EQ(site.exitCode, 1);
  // The rejected name still produces exactly one request, so the check happens at the service, not
  // in the CLI.
  EXPECT_EQ(OnlyRequest().path, "/v1/devices/site/Lab%20North%2F..");
  EXPECT_THAT(site.err, StartsWith("Error: API Error - "));

  sim_->ClearRequests();
  auto gateway = RunAPI({"device", "list", "--gateway", "not-a-serial"});
  EXPECT_EQ(gateway.exitCode, 1);
  EXPECT_EQ(OnlyRequest().path, "/v1/devices/gateway/not-a-serial");
  EXPECT_THAT(gateway.err, HasSubstr("gateway not-a-serial not found"));

  sim_->ClearRequests();
  auto lab = RunAPI({"device", "list", "--site", "Lab North"});
  ASSERT_EQ(lab.exitCode, 0) << lab.err;
  EXPECT_EQ(OnlyRequest().path, "/v1/devices/site/Lab%20North");
  EXPECT_THAT(lab.out, HasSubstr("VIBR-5530C1"));
  // The site filter keeps the Lab North vibration sensor and drops the Harbor temperature sensor.
  EXPECT_THAT(lab.out, Not(HasSubstr("TEMP-7F21A0")));
}

// The cases show the order of the checks: --org is tested first, then --site, then whether any
// flag is set at all. An empty "--site=" and "--org=false" both count as not given. Each refusal
// prints the usage line to stderr.
TEST_F(DeviceTest, ListFlagRefusalsSendNothing) {
  struct Case {
    std::vector<std::string> flags;
    std::string error;
  };
  const std::string org = "'organization' flag incompatible with 'site' or 'gateway' flag";
  const std::string site = "'site' flag incompatible with 'gateway' or 'organization' flag";
  const std::string none =
      "exactly one of the 'organization', 'site' or 'gateway' flags must be used";
  const Case cases[] = {
      {{"--org", "--site", "Harbor"}, org},
      {{"--org", "--gateway", kFull}, org},
      {{"--site", "Harbor", "--gateway", kFull}, site},
      {{}, none},
      {{"--site="}, none},
      {{"--org=false"}, none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.flags));
    std::vector<std::string> args = {"device", "list"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto r = RunAPI(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_THAT(r.err, StartsWith("Error: " + c.error + "\n"));
    EXPECT_THAT(r.err, HasSubstr("norvik device list [--gateway SERIAL | --site SITE | --org] "));
  }
  // Checked once after the loop, since requests are not cleared between cases: all six refusals
  // together must send nothing.
  EXPECT_TRUE(ServiceRequests().empty());

  auto help = Run({"device", "list", "--help"});
  EXPECT_THAT(help.out, HasSubstr("Lists the devices for the given entity"));
  for (const char* text :
       {"Halvora Site Name", "Halvora Gateway Serial", "List All Devices for Org"}) {
    EXPECT_THAT(help.out, HasSubstr(text));
  }
  // The flags in their order, after the usage line that names them too.
  const std::string flags = help.out.substr(help.out.find("\nFlags:"));
  EXPECT_LT(flags.find("--site string"), flags.find("--gateway string"));
  EXPECT_LT(flags.find("--gateway string"), flags.find("--org "));
}

TEST_F(DeviceTest, ListFailures) {
  // Fault routes use the simulator's "METHOD /path/{param}" pattern, each paired with the flags
  // that reach it.
  const std::pair<const char*, std::vector<std::string>> routes[] = {
      {"GET /v1/devices", {"--org"}},
      {"GET /v1/devices/site/{site}", {"--site", "Harbor"}},
      {"GET /v1/devices/gateway/{serial}", {"--gateway", kFull}},
  };
  for (const auto& [route, flags] : routes) {
    SCOPED_TRACE(route);
    std::vector<std::string> args = {"device", "list"};
    args.insert(args.end(), flags.begin(), flags.end());

    // On an error status, the body is quoted verbatim after "API Error - ".
    sim_->SetFault(route, sim::Fault::WithStatus(500, R"({"message":"boom"})"));
    auto api = RunAPI(args);
    EXPECT_EQ(api.exitCode, 1);
    EXPECT_THAT(api.err, StartsWith("Error: API Error - {\"message\":\"boom\"}\n"));

    // A 200 whose body fails to decode (a negative count here) reports the URL it called and
    // quotes the raw response. The URL prefix endpoint + "/devices" fits all three routes.
    sim_->SetFault(route, sim::Fault::WithStatus(200, R"({"stats":{"ok":-1}})"));
    auto bad = RunAPI(args);
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_THAT(bad.err, StartsWith("Error: couldn't understand response from server: " +
                                    sim_->Endpoint() + "/devices"));
    EXPECT_THAT(bad.err, HasSubstr(" - response: {\"stats\":{\"ok\":-1}}"));
    EXPECT_EQ(bad.out, "");
    // Cleared so the next route's runs hit the normal simulator answers.
    sim_->ClearFaults();
  }
}

// ---- info ----------------------------------------------------------------------

TEST_F(DeviceTest, InfoInJSONIsTheDeviceContext) {
  auto r = RunAPI({"device", "info", kTemp, "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto req = OnlyRequest();
  EXPECT_EQ(req.method, "GET");
  EXPECT_EQ(req.target, "/v1/devices/" + kTemp);
  // The top-level keys of the device context come back in this fixed order.
  EXPECT_EQ(Keys(r.out),
            (std::vector<std::string>{"device", "props", "healthStatus", "healthChangedAt", "stats",
                                      "assigned", "unassigned"}));
  auto json = nlohmann::ordered_json::parse(r.out);
  EXPECT_EQ(json.at("healthStatus"), "OK");
  EXPECT_EQ(json.at("healthChangedAt"), "2024-03-30T14:12:00Z");
  EXPECT_EQ(json.at("props").size(), 3u);
  // The temperature sensor is also seen, unassigned, by the faulty gateway.
  EXPECT_EQ(json.at("unassigned")[0].at("gateway"), std::string(sim::demo::kFaultyGateway));

  // Decoded and encoded again: what the record does not declare is gone.
  sim_->SetFault("GET /v1/devices/{deviceID}",
                 sim::Fault::WithStatus(200, R"({"DEVICE":{"id":"X","extra":1,"Assigned":true},)"
                                             R"("more":[1],"healthStatus":"Warn"})"));
  auto odd = RunAPI({"device", "info", "X", "-j"});
  ASSERT_EQ(odd.exitCode, 0) << odd.err;
  // The key "DEVICE" still fills "device", so key matching ignores case. Unknown keys ("extra",
  // "more") are dropped. Missing fields come back as empty strings, zeros, empty arrays, an empty
  // stats object and the zero time, while the optional times, RSSI values, health, presence and
  // the assigned/unassigned lists are left out.
  EXPECT_EQ(odd.out,
            R"({"device":{"id":"X","gateway":"","site":"","org":"","mac":"","type":"",)"
            R"("advInterval":0,"snapshotInterval":0,"groups":[],"Assigned":true},"props":[],)"
            R"("healthStatus":"Warn","healthChangedAt":"0001-01-01T00:00:00Z",)"
            R"("stats":{"ok":0,"warn":0,"error":0,"unassigned":0,"unknown":0,"deviceTypes":{}}})"
            "\n");
}

TEST_F(DeviceTest, InfoInText) {
  auto r = RunAPI({"device", "info", kAsset});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The text view starts with a blank line and shows N/A when there is no RSSI. The update
  // interval is written as a duration, and the gateway table leaves HEALTH blank when there is no
  // value.
  EXPECT_EQ(r.out,
            "\nDevice ID: ASSET-00A7\n"
            "MAC: c4:7c:8d:00:00:a7\n"
            "Type: asset-tag\n"
            "Gateway: C100AB2112-00004\n"
            "Site: Harbor\n"
            "Org: 5d1c9a3e-7b2f-4e8a-9c61-0f3b2a7d4e18\n"
            "Last Seen: 2024-04-08T23:41:18Z\n"
            "First Seen: 2024-04-01T09:35:00Z\n"
            "Last RSSI: N/A\n"
            "Smoothed RSSI: N/A\n"
            "Adv Interval: 10000\n"
            "Last Updated: 2024-04-08T23:45:00Z\n"
            "Update Interval: 2h0m0s\n"
            "\nGroups:\n"
            "\tforklifts\n"
            "\nGateways:\n"
            "    STATUS    GATEWAY           LAST-SEEN             LAST-RSSI  HEALTH  \n"
            "    Assigned  C100AB2112-00004  2024-04-08T23:41:18Z  N/A                \n"
            "\n");
}

TEST_F(DeviceTest, InfoFailures) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // The argument count is checked before the path argument; an empty ID and "." are refused before
  // anything is sent. The "%s" in the messages is printed literally.
  const Case refused[] = {
      {{"device", "info"}, "Error: accepts 1 arg(s), received 0\n"},
      {{"device", "info", "a", "b"}, "Error: accepts 1 arg(s), received 2\n"},
      {{"device", "info", ""}, "Error: invalid empty path argument for \"devices/%s\"\n"},
      {{"device", "info", "."}, "Error: invalid path argument \".\" for \"devices/%s\"\n"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    auto r = RunAPI(c.args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_THAT(r.err, StartsWith(c.error));
    EXPECT_THAT(r.err, HasSubstr("norvik device info DEVICE_ID"));
  }
  EXPECT_TRUE(ServiceRequests().empty());

  // The ID is sent as one encoded segment, and the service's not-found body is quoted verbatim.
  auto unknown = RunAPI({"device", "info", "no such/device"});
  EXPECT_EQ(unknown.exitCode, 1);
  EXPECT_EQ(OnlyRequest().path, "/v1/devices/no%20such%2Fdevice");
  EXPECT_THAT(unknown.err,
              StartsWith("Error: API Error - {\"error\":\"not_found\",\"message\":\"device no "
                         "such/device not found\"}\n"));

  sim_->SetFault("GET /v1/devices/{deviceID}", sim::Fault::NonJSON("oops"));
  auto bad = RunAPI({"device", "info", kTemp});
  EXPECT_EQ(bad.exitCode, 1);
  // For a body that is not JSON, the message carries the full device URL and the raw text after "
  // - response: ".
  EXPECT_THAT(bad.err, StartsWith("Error: couldn't understand response from server: " +
                                  sim_->Endpoint() + "/devices/" + kTemp + " - response: oops\n"));
}

// ---- health --------------------------------------------------------------------

TEST_F(DeviceTest, HealthInTextAndJSON) {
  auto text = RunAPI({"device", "health", kTemp});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(OnlyRequest().target, "/v1/devices/" + kTemp + "/health");
  // Health text is a one-row table padded the same way as list, trailing spaces included.
  EXPECT_EQ(text.out,
            "  ID           SITE    GATEWAY           STATUS  SINCE                 UPDATED     "
            "          \n"
            "  TEMP-7F21A0  Harbor  C100AB2112-00001  OK      2024-03-30T14:12:00Z  "
            "2024-03-30T14:12:00Z  \n");

  // "d" is a further alias of the group; the JSON keys follow the health record's order.
  auto json = RunAPI({"d", "health", kTemp, "--json"});
  EXPECT_EQ(json.out,
            R"({"orgID":"5d1c9a3e-7b2f-4e8a-9c61-0f3b2a7d4e18","siteName":"Harbor",)"
            R"("deviceId":"TEMP-7F21A0","primaryGateway":"C100AB2112-00001","status":"OK",)"
            R"("createdAt":"2024-01-22T10:05:00Z","previousStatus":"Warn",)"
            R"("statusChangedAt":"2024-03-30T14:12:00Z"})"
            "\n");

  // The asset tag has no health record, so the service's refusal is reported as an API error.
  auto none = RunAPI({"device", "health", kAsset});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_THAT(none.err, StartsWith("Error: API Error - "));
  EXPECT_THAT(none.err, HasSubstr("no health record for device ASSET-00A7"));
}

TEST_F(DeviceTest, HealthFailures) {
  auto two = RunAPI({"device", "health", "a", "b"});
  EXPECT_THAT(two.err, StartsWith("Error: accepts 1 arg(s), received 2\n"));
  EXPECT_THAT(RunAPI({"device", "health"}).err,
              StartsWith("Error: accepts 1 arg(s), received 0\n"));

  // A URL that cannot be built is said on standard output too, with its
  // trailing space, and nothing is sent.
  auto dots = RunAPI({"device", "health", ".."});
  EXPECT_EQ(dots.exitCode, 1);
  EXPECT_EQ(dots.out,
            "error building url: invalid path argument \"..\" for \"devices/%s/health\" \n");
  EXPECT_THAT(dots.err,
              StartsWith("Error: invalid path argument \"..\" for \"devices/%s/health\"\n"));
  // --silent does not suppress this standard-output line.
  auto empty = RunAPI({"device", "health", "", "--silent"});
  EXPECT_EQ(empty.out,
            "error building url: invalid empty path argument for \"devices/%s/health\" \n");
  EXPECT_TRUE(ServiceRequests().empty());

  // An answer that does not decode fails with the decoder's own error.
  for (auto fault :
       {sim::Fault::NonJSON("<html>x</html>"), sim::Fault::WithStatus(200, R"({"status":5})")}) {
    sim_->SetFault("GET /v1/devices/{deviceID}/health", fault);
    auto bad = RunAPI({"device", "health", kTemp});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_THAT(bad.err, StartsWith("Error: "));
    EXPECT_THAT(bad.err, Not(HasSubstr("couldn't understand response from server")));
  }
  // A dropped connection fails while sending, with its own prefix.
  sim_->SetFault("GET /v1/devices/{deviceID}/health", sim::Fault::DropConnection());
  EXPECT_THAT(RunAPI({"device", "health", kTemp}).err,
              StartsWith("Error: error sending request to server - "));
}

TEST_F(DeviceTest, GroupHelpListsTheCommandsInOrder) {
  auto help = Run({"device", "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_THAT(help.out, HasSubstr("Interacts with devices"));
  // The positions of the three descriptions in the help text give the order in which the
  // subcommands are listed.
  auto list = help.out.find("Lists the devices for the given entity");
  auto info = help.out.find("Retrieves info about a specific device");
  auto health = help.out.find("Fetches health status for a device");
  ASSERT_NE(list, std::string::npos);
  EXPECT_LT(list, info);
  EXPECT_LT(info, health);
  // The group name alone, here through its alias, prints the group help.
  EXPECT_THAT(Run({"dev"}).out, HasSubstr("Interacts with devices"));
}

}  // namespace
}  // namespace norvik::testing
