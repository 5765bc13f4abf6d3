// The site configuration commands end to end.
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include "e2e/site_harness.h"
#include "support/temp_dir.h"

namespace norvik::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// The weekly-window demo site, which the expected paths show as Harbor; at the harness's fixed
// instant its window is closed, so new configurations for it wait as scheduled ones.
const std::string kHarbor(sim::demo::kWeeklySite);
// The demo site with an ongoing window, shown as Office; its window is open at the fixed instant,
// and it starts with no configurations.
const std::string kOffice(sim::demo::kOngoingSite);

// A TIME document with indentation and a final newline; the create test compares the request body
// with it byte for byte, so any change here must still be a document the service accepts.
constexpr std::string_view kTimeDocument =
    "{\n  \"type\": \"TIME\",\n  \"settings\": {\"zone\": \"Europe/Oslo\"}\n}\n";

// Adds a look at what the simulator stores, so tests can check the effect of a command and not
// only its output.
class SiteConfigurationTest : public SiteE2E {
 protected:
  // Returns a copy of the stored list; Stored's optional is dereferenced without a check, so the
  // site must exist in the simulator.
  std::vector<marshal::SiteConfiguration> Configurations(std::string_view site) {
    return Stored(site)->configurations;
  }
};

// Each list sends current and scheduled explicitly, false unless its flag is given, and adds type
// only when --type is passed.
TEST_F(SiteConfigurationTest, ListQueries) {
  struct Case {
    std::vector<std::string> flags;
    std::string query;
  } cases[] = {
      {{}, "current=false&scheduled=false"},
      {{"--current"}, "current=true&scheduled=false"},
      {{"--scheduled"}, "current=false&scheduled=true"},
      {{"--type", "NETWORK"}, "current=false&scheduled=false&type=NETWORK"},
  };
  // Requests are cleared at the top of each case so that OnlyRequest sees only the run of this
  // case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    sim_->ClearRequests();
    // The short word "config" is used here, while the refusal below uses "configuration"; both
    // reach the same command.
    std::vector<std::string> args = {"site", "config", "list", kHarbor};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto r = RunAPI(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto req = OnlyRequest();
    EXPECT_EQ(req.method, "GET");
    EXPECT_EQ(req.path, "/v1/sites/Harbor/configurations");
    // The whole query string is compared, so the order of its parameters counts as well.
    EXPECT_EQ(req.query, c.query);
  }

  // Both flags together are refused by the command itself, with exit code 1.
  auto both = RunAPI({"site", "configuration", "list", kHarbor, "--current", "--scheduled"});
  EXPECT_EQ(both.exitCode, 1);
  EXPECT_THAT(both.err, StartsWith("Error: Request either current or scheduled configurations.  "
                                   "Omit both flags to retrieve both scheduled and current "
                                   "configurations.\n"));
  // Only the last list of the loop: the refusal sent nothing.
  EXPECT_EQ(SiteRequests().size(), 1u);
}

TEST_F(SiteConfigurationTest, ListViews) {
  auto scheduled = RunAPI({"site", "configuration", "list", kHarbor, "--scheduled"});
  ASSERT_EQ(scheduled.exitCode, 0) << scheduled.err;
  // Each row is padded to the column widths, trailing spaces included, and the SETTINGS value is
  // indented JSON spread over rows of its own under that column.
  EXPECT_EQ(scheduled.out,
            "  TYPE     STATE      APPLIED  ERRORED  PENDING  SETTINGS                       "
            "             VERSION  \n"
            "  APP_SET  scheduled  0        0        0        {                              "
            "             1        \n"
            "                                                   \"data-pipeline\": {         "
            "                        \n"
            "                                                     \"service\": {             "
            "                        \n"
            "                                                       \"batch-size\": 50,      "
            "                        \n"
            "                                                       \"endpoint\": \"https://i"
            "ngest.example\"           \n"
            "                                                     }                          "
            "                      \n"
            "                                                   }                            "
            "                      \n"
            "                                                 }                              "
            "                      \n");

  // With no configurations the text view prints a sentence, while --json still prints the object
  // with an empty array.
  auto none = RunAPI({"site", "configuration", "list", kOffice});
  EXPECT_EQ(none.out, "No configurations found for the site.\n");
  auto json = RunAPI({"site", "configuration", "list", kOffice, "--json"});
  EXPECT_EQ(json.out, "{\"configurations\":[]}\n");

  // Only Harbor's current TIME configuration, version 2, comes back, printed as one line of JSON.
  auto current = RunAPI({"site", "configuration", "list", kHarbor, "--current", "--json"});
  EXPECT_EQ(current.out,
            R"({"configurations":[{"siteName":"Harbor","type":"TIME","settings":{"ntp":{)"
            R"("backup":"ntp2.harbor.example","server":"ntp1.harbor.example"},)"
            R"("zone":"Europe/Stockholm"},"current":true,"status":{"applied":1,"errored":0,)"
            R"("pending":1},"version":2}]})"
            "\n");
}

TEST_F(SiteConfigurationTest, CreateSendsTheFileAsItIs) {
  TempDir dir("site-config");
  const auto file = dir.path() / "time.json";
  // WriteFile gets the text as it is, so the file holds exactly the bytes of kTimeDocument.
  WriteFile(file, std::string(kTimeDocument));

  // Harbor's window is closed: the configuration waits for it.
  auto r = RunAPI({"site", "configuration", "create", kHarbor, "--filename", file.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto req = OnlyRequest();
  EXPECT_EQ(req.method, "POST");
  EXPECT_EQ(req.target, "/v1/sites/Harbor/configurations");
  // The body equals the file, indentation and final newline included: the command sends the
  // document without parsing or rewriting it.
  EXPECT_EQ(req.body, kTimeDocument);
  EXPECT_EQ(r.err, "info: Successfully created a configuration for site Harbor\n");
  EXPECT_EQ(r.out, "");
  auto configs = Configurations(kHarbor);
  // Harbor starts with two configurations, its current TIME and its scheduled APP_SET, so the new
  // one makes three and is stored last.
  ASSERT_EQ(configs.size(), 3u);
  EXPECT_TRUE(configs.back().Scheduled);
  // Stored as the service stores documents: typed, every member written.
  EXPECT_EQ(configs.back().SettingsJSON.at("zone"), "Europe/Oslo");
  // Harbor's current TIME configuration is version 2, so the new TIME one is stored as 3.
  EXPECT_EQ(configs.back().Version, 3);

  // Overriding the window makes it current at once, in place of the
  // current and scheduled ones of its type.
  sim_->ClearRequests();
  auto now = RunAPI({"site", "configuration", "create", kHarbor, "--filename", file.string(),
                     "--override-maintenance-window"});
  ASSERT_EQ(now.exitCode, 0) << now.err;
  // Without the flag the create target has no query at all; with it, the query carries
  // overrideMaintenanceWindow=true.
  EXPECT_EQ(OnlyRequest().target, "/v1/sites/Harbor/configurations?overrideMaintenanceWindow=true");
  configs = Configurations(kHarbor);
  // Three configurations, less the current TIME (version 2) and the scheduled TIME (version 3)
  // that this one replaces, plus this one, leaves two: the APP_SET and the new current TIME.
  ASSERT_EQ(configs.size(), 2u);
  EXPECT_TRUE(configs.back().Current);
  // Versions keep counting past the replaced ones: 3 was the scheduled one, so this is 4.
  EXPECT_EQ(configs.back().Version, 4);
}

TEST_F(SiteConfigurationTest, CreateRefusals) {
  TempDir dir("site-config");
  // A path inside a fresh temporary directory that is never written, so nothing exists there.
  const std::string missing = (dir.path() / "missing.json").string();
  auto r = RunAPI({"site", "configuration", "create", kHarbor, "--filename", missing});
  EXPECT_EQ(r.exitCode, 1);
  // The refusal names the path as it was given on the command line.
  EXPECT_THAT(r.err,
              StartsWith("Error: no file exists with the provided filename " + missing + "\n"));

  // Any other opening error is returned as it is.
  auto folder =
      RunAPI({"site", "configuration", "create", kHarbor, "--filename", dir.path().string()});
  EXPECT_EQ(folder.exitCode, 1);
  // The error of the read itself is shown, naming the directory's path.
  EXPECT_THAT(folder.err, StartsWith("Error: read " + dir.path().string() + ": is a directory"));

  auto unnamed = RunAPI({"site", "configuration", "create", kHarbor});
  // --filename is a required flag; this check comes before anything is read or sent.
  EXPECT_THAT(unnamed.err, StartsWith("Error: required flag(s) \"filename\" not set"));
  // None of the three refusals above reached a site route.
  EXPECT_TRUE(SiteRequests().empty());

  // The document is the service's to judge.
  const auto bad = dir.path() / "bad.json";
  // APP_SETS is not a type the service takes; the command forwards it without checking.
  WriteFile(bad, R"({"type":"APP_SETS","settings":{}})");
  auto refused = RunAPI({"site", "configuration", "create", kHarbor, "--filename", bad.string()});
  EXPECT_EQ(refused.exitCode, 1);
  // The service's refusal reaches the user inside the error text.
  EXPECT_THAT(refused.err, HasSubstr("unsupported configuration request type APP_SETS"));
}

TEST_F(SiteConfigurationTest, CopyTakesTheMostRecentConfiguration) {
  // Harbor's scheduled app set is more recent than any current one; the
  // Office's window is open, so the copy is current there.
  auto r = RunAPI(
      {"site", "configuration", "copy", kOffice, "--copyFrom", kHarbor, "--type", "APP_SET"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto req = OnlyRequest();
  // Copy uses PUT with an empty body: the source site, the type and the window override all travel
  // in the query.
  EXPECT_EQ(req.method, "PUT");
  // overrideMaintenanceWindow=false is sent even though the flag is absent, unlike create, which
  // leaves the parameter out.
  EXPECT_EQ(req.target,
            "/v1/sites/Office/configurations?copyFrom=Harbor&overrideMaintenanceWindow=false&"
            "type=APP_SET");
  EXPECT_EQ(req.body, "");
  // The output is the resulting configuration as a table; its STATE column is narrower than in the
  // scheduled list because "current" is shorter than "scheduled".
  EXPECT_THAT(r.out, StartsWith("  TYPE     STATE    APPLIED  ERRORED  PENDING  SETTINGS"));
  EXPECT_THAT(r.out, HasSubstr("  APP_SET  current  0        0        0        {"));
  // Office had no configurations, so the copy is its only one.
  ASSERT_EQ(Configurations(kOffice).size(), 1u);

  // A site name with a space; the JSON answer below shows it as it is.
  auto json = RunAPI({"site", "configuration", "copy", "Lab North", "--copyFrom", kHarbor, "--type",
                      "TIME", "--override-maintenance-window", "--json"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  // Requests were not cleared, so the last site request is this copy's.
  EXPECT_EQ(SiteRequests().back().query,
            "copyFrom=Harbor&overrideMaintenanceWindow=true&type=TIME");
  EXPECT_THAT(json.out, StartsWith(R"({"configurations":[{"siteName":"Lab North","type":"TIME",)"));

  // Nothing given: empty queries, which the service refuses.
  auto empty = RunAPI({"site", "configuration", "copy", kOffice});
  EXPECT_EQ(empty.exitCode, 1);
  // The absent flags still appear in the query, with empty values.
  EXPECT_EQ(SiteRequests().back().query, "copyFrom=&overrideMaintenanceWindow=false&type=");
  EXPECT_THAT(empty.err, HasSubstr("copyFrom is required"));
}

TEST_F(SiteConfigurationTest, CreateFailuresOfTheService) {
  TempDir dir("site-config");
  const auto file = dir.path() / "time.json";
  WriteFile(file, std::string(kTimeDocument));
  const std::vector<std::string> args = {"site",  "configuration", "create",
                                         kHarbor, "--filename",    file.string()};
  // The route as faults name it: the method, then the path template.
  const std::string route = "POST /v1/sites/{name}/configurations";

  // The service's answer body is printed after the "API Error - " prefix just as it came.
  sim_->SetFault(route, sim::Fault::WithStatus(503, R"({"message":"down"})"));
  auto api = RunAPI(args);
  EXPECT_EQ(api.exitCode, 1);
  EXPECT_THAT(api.err, StartsWith("Error: API Error - {\"message\":\"down\"}\n"));

  // The answer's body is not read.
  sim_->SetFault(route, sim::Fault::NonJSON("<html>ok</html>"));
  // A 200 answer with an HTML body still succeeds, since create does not decode it.
  EXPECT_EQ(RunAPI(args).exitCode, 0);

  sim_->SetFault(route, sim::Fault::DropConnection());
  auto dropped = RunAPI(args);
  EXPECT_EQ(dropped.exitCode, 1);
  // A dropped connection is reported as a sending error, with exit code 1.
  EXPECT_THAT(dropped.err, StartsWith("Error: error sending request to server - "));
}

}  // namespace
}  // namespace norvik::testing
