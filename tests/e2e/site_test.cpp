// The site commands end to end: what reaches the service, what the user
// sees, the two dialogues, and how each command fails.
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include "e2e/site_harness.h"

namespace norvik::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Demo gateways: kFull and kFaulty start in Harbor, whose plain deletion below finds two gateways,
// and kNew can join Office without --reassign.
const std::string kFull(sim::demo::kFullGateway);
const std::string kFaulty(sim::demo::kFaultyGateway);
const std::string kNew(sim::demo::kNewGateway);
const std::string kHarbor(sim::demo::kWeeklySite);
// The monthly demo site, Lab North; its space shows how names are escaped in paths (%20) and in
// queries (%2B).
const std::string kLab(sim::demo::kMonthlySite);
const std::string kOffice(sim::demo::kOngoingSite);

// A request body as JSON, for checks of single keys.
nlohmann::ordered_json Body(const sim::RecordedRequest& r) {
  // ordered_json keeps the body's key order, so dump() comparisons check order as well; a body
  // that is not JSON throws and fails the test.
  return nlohmann::ordered_json::parse(r.body);
}

// Counts occurrences of part, overlapping ones included, since each search resumes one past the
// last hit: "aaa" holds "aa" twice.
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// No members of its own: everything comes from SiteE2E.
class SiteTest : public SiteE2E {};

// ---- create -----------------------------------------------------------------

TEST_F(SiteTest, CreateWithOnlyNoPromptSendsTheDefaults) {
  // --no-prompt alone skips every question, so the body holds only defaults.
  auto r = RunAPI({"site", "create", "Yard", "--no-prompt"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto req = OnlyRequest();
  EXPECT_EQ(req.method, "POST");
  EXPECT_EQ(req.target, "/v1/sites");
  // The body writes every member of the site record, zero values included: empty strings, zero
  // counts, the zero time, a 480 minute ongoing window and the Unmanaged cloud.
  EXPECT_EQ(req.body,
            R"({"gatewayBehavior":{"configureAfterMaintenanceWindow":false},"name":"Yard",)"
            R"("maintenanceWindow":{"ID":"","cadence":{"label":"ongoing","description":""},)"
            R"("durationMinutes":480,"CreatedAt":"","UpdatedAt":"","LastTriggered":"",)"
            R"("UpdatedBy":"","OrgID":"","SiteName":"","nextOpening":"","openNow":false},)"
            R"("Variables":null,"cloudSettings":{"cloud":"Unmanaged","status":{"applied":0,)"
            R"("pending":0},"appliedGateways":[],"pendingGateways":[]},"healthStatus":{)"
            R"("orgID":"","siteName":"","status":"","gatewayCount":0,"gatewayIssueCount":{)"
            R"("muted":0,"unmuted":0},"deviceCount":0,"deviceIssueCount":{"muted":0,)"
            R"("unmuted":0},"createdAt":"0001-01-01T00:00:00Z",)"
            R"("statusChangedAt":"0001-01-01T00:00:00Z","inMaintenanceWindow":false}})");
  // Created and Updated are the simulator's fixed clock; Updated By is api-key because RunAPI
  // authenticates with the key pair.
  EXPECT_EQ(r.out,
            "Name: Yard\nDescription: \nLocation: \nTimezone Location: \n\n"
            "Gateways:\n\tNone\n\n"
            "Gateway Behavior:\n"
            "\tIf a Gateway misses the Site's Maintenance Window, then comes online\n"
            "\tafter the MW is closed, will it receive the updates it missed? NO\n\n"
            "Maintenance Window:\n\tDuration: 480 minutes (8.00 hours)\n\tCadence: Ongoing\n"
            "\tNext Opening: Ongoing\n\n"
            "Configuration Variables:\n\n\n"
            "Tags:\n\n\n"
            "Created: 2024-04-10T08:20:00Z\nUpdated: 2024-04-10T08:20:00Z\n"
            "Updated By: api-key\n\n");
  // The service stored the site as well.
  ASSERT_TRUE(Stored("Yard"));
}

TEST_F(SiteTest, CreateFromFlagsLeavesZeroNumbersOut) {
  // "add" reaches the same command as "create".
  auto r = RunAPI({"site", "add", "Yard", "--no-prompt", "--cadence", "weekly", "--dayOfWeek", "2",
                   "--hourOfDay", "0", "--duration", "600", "--timezone-location",
                   "America/Los_Angeles", "--cloud", "azure", "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto body = Body(OnlyRequest());
  EXPECT_EQ(body.at("timezone"), "America/Los_Angeles");
  EXPECT_EQ(body.at("maintenanceWindow").at("durationMinutes"), 600);
  // 0 means absent on create: no hour of day.
  EXPECT_EQ(body.at("maintenanceWindow").at("cadence").dump(),
            R"({"label":"weekly","dayOfWeek":2,"description":""})");
  EXPECT_EQ(body.at("cloudSettings").at("cloud"), "azure");
  // A description that was not given is left out of the body altogether.
  EXPECT_FALSE(body.contains("description"));

  auto shown = nlohmann::ordered_json::parse(r.out);
  EXPECT_EQ(shown.at("name"), "Yard");
  // The service answers with its own spelling of the cloud, Azure for azure.
  EXPECT_EQ(shown.at("cloudSettings").at("cloud"), "Azure");
  // Without an hour the service cannot say when the window opens next.
  EXPECT_EQ(shown.at("maintenanceWindow").at("nextOpening"), "");
  // Days of the week count from Sunday as 1, as the dialogue's prompt says, so 2 is Monday.
  EXPECT_EQ(shown.at("maintenanceWindow").at("cadence").at("description"), "Every Monday");
}

TEST_F(SiteTest, CreateCopiesTheWindowOfAnotherSite) {
  auto r = RunAPI({"site", "create", "Yard", "--no-prompt", "--copyFrom", kLab});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto req = OnlyRequest();
  // The name travels in the query escaped twice, as the service expects.
  EXPECT_EQ(req.target, "/v1/sites?copyFrom=Lab%2BNorth");
  auto window = Body(req).at("maintenanceWindow");
  // When copying, the body carries a null cadence and a zero duration; the window shown after it
  // is the one the service copied.
  EXPECT_TRUE(window.at("cadence").is_null());
  EXPECT_EQ(window.at("durationMinutes"), 0);
  // Lab North's window is the 2nd Thursday at 01:00; from Wednesday 2024-04-10 08:20 that is the
  // next day, since April 4 was the first Thursday of April.
  EXPECT_THAT(r.out, HasSubstr("Maintenance Window:\n\tDuration: 600 minutes (10.00 hours)\n"
                               "\tCadence: 2nd Thursday of the month at 01:00 UTC\n"
                               "\tNext Opening: 2024-04-11T01:00:00Z\n\n"));
}

TEST_F(SiteTest, CreateRefusesBeforeAnyRequestOrQuestion) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"site", "create", "Yard", "--timezone-location", "Local"},
       "Error: unsupported timezone name Local\n"},
      {{"site", "create", "Yard", "--timezone-location", "Mars/Olympus"}, "Error: "},
      {{"site", "create"}, "Error: accepts 1 arg(s), received 0\n"},
      {{"site", "create", "a", "b", "--no-prompt"}, "Error: accepts 1 arg(s), received 2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    // These answers would satisfy the whole dialogue, so an empty standard output shows that each
    // refusal came before the first question.
    auto r = RunWithAnswers(c.args, "UTC\n\n\nno\n\n\nno\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, StartsWith(c.error));
    // Every refusal is followed by the command's usage.
    EXPECT_THAT(r.err, HasSubstr("Usage:\n  norvik site create NAME [--no-prompt] [flags]"));
    EXPECT_EQ(r.out, "");
  }
  // No case reached the service.
  EXPECT_TRUE(SiteRequests().empty());
}

TEST_F(SiteTest, CreateIsCheckedByTheService) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"site", "create", "Harbor", "--no-prompt"}, "site Harbor already exists"},
      {{"site", "create", "Yard", "--no-prompt", "--duration", "479"},
       "duration (479 minutes) is too short, must be at least 8 hours (480 minutes)"},
      {{"site", "create", "Yard", "--no-prompt", "--cadence", "weekly", "--dayOfMonth", "3"},
       "'weekly' cadence failed validation: 'day of month' cannot only be specified for "
       "'monthly' or 'quarterly' cadence"},
      {{"site", "create", "Yard", "--no-prompt", "--cadence", "daily"},
       "cadence (daily) must be 'quarterly', 'monthly', 'weekly', or 'ongoing'"},
      {{"site", "create", "Yard", "--no-prompt", "--cloud", "GCP"},
       "site cloud value must be AWS, Azure, or Unmanaged"},
      {{"site", "create", "Yard", "--no-prompt", "--copyFrom", "Nowhere"},
       "site Nowhere to copy the maintenance window from not found"},
  };
  // Each case is sent, refused by the service and reported after the "API Error - " prefix, with
  // nothing on standard output.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto r = RunAPI(c.args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, StartsWith("Error: API Error - "));
    EXPECT_THAT(r.err, HasSubstr(c.message));
    EXPECT_EQ(r.out, "");
  }
  // None of the cases stored Yard.
  EXPECT_FALSE(Stored("Yard"));
}

// ---- the create dialogue --------------------------------------------------------

TEST_F(SiteTest, CreateDialogueAsksEverythingAndReasksTheTimeZone) {
  // The answers in order: a zone that is refused, then Europe/Oslo; the location, whose spaces are
  // trimmed; the description; no copy; 600 minutes; cadence 1 (quarterly); month 3 of the quarter;
  // way 1 (same weekday of the same week); week 2; day 2 (Monday); hour 22; and y for the gateway
  // behaviour.
  auto r = RunWithAnswers({"site", "create", "Yard"},
                          "Mars/Olympus\nEurope/Oslo\n  Pier 4  \nCold store\nno\n600\n"
                          "1\n3\n1\n2\n2\n22\ny\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The zone prompt appears twice because the first answer was refused and the question was asked
  // again.
  const std::string zone =
      "Site Timezone Name (default \"UTC\". also accepts any IANA-recognized name such as "
      "\"America/Los_Angeles\"): ";
  const std::string prompts =
      zone + zone +
      "Site Location (optional): Site Description (optional): "
      "Copy Maintenance Window from existing Site? (default: no) [yes/no. default no]: "
      "Maintenance Window Duration (minutes) [default/minimum: 480 (8 hours)]: "
      "Maintenance Window Cadence [1-4 default: 4 (ongoing)]:\n[1]: quarterly \n[2]: monthly\n"
      "[3]: weekly\n[4]: ongoing\n: "
      "Month of Quarter [1-3]: \n[1]: Jan/April/July/Oct\n[2]: February/May/August/November\n"
      "[3]: March/June/September/December\n: "
      "How would you like to specify the Maintenance Windows's day of the month?\n"
      "[1]: Same day of same week every month i.e. the 3rd Sunday \n"
      "[2]: Same day every month i.e. the 11th of January, 11th of February, etc.\n: "
      "Week Of Month: [1-4]: Day Of Week: [1-7 (1: Sunday)]: "
      "Hour Of Day: [0-23] (UTC, default: 0): "
      "If a Gateway in this Site is offline during the Site's Maintenance Window, and the "
      "Gateway comes back online after the Window, should the Gateway receive the "
      "configurations it missed? [yes/no. default no]: ";
  // Every question comes before the created site is shown; the location appears trimmed to "Pier
  // 4".
  EXPECT_THAT(r.out, StartsWith(prompts + "Name: Yard\nDescription: Cold store\n"
                                          "Location: Pier 4\nTimezone Location: Europe/Oslo\n"));
  EXPECT_THAT(r.err, StartsWith("warning: could not read shell input: "));
  // Exactly one warning is written, and the run still succeeds.
  EXPECT_EQ(Count(r.err, "warning: "), 1u);

  auto body = Body(OnlyRequest());
  EXPECT_EQ(body.at("description"), "Cold store");
  EXPECT_EQ(body.at("location"), "Pier 4");
  EXPECT_EQ(body.at("timezone"), "Europe/Oslo");
  EXPECT_EQ(body.at("gatewayBehavior").at("configureAfterMaintenanceWindow"), true);
  EXPECT_EQ(body.at("maintenanceWindow").at("durationMinutes"), 600);
  // The cadence holds the quarterly fields from the answers; no day of month is written, since way
  // 1 does not use one.
  EXPECT_EQ(body.at("maintenanceWindow").at("cadence").dump(),
            R"({"label":"quarterly","monthOfQuarter":3,"weekOfMonth":2,"dayOfWeek":2,)"
            R"("hourOfDay":22,"description":""})");
  // The months are 3, 6, 9 and 12: from April 10 the next is June, whose Mondays fall on the 3rd
  // and the 10th, so the 2nd Monday at 22:00 is 2024-06-10T22:00:00Z.
  EXPECT_THAT(r.out, HasSubstr("\tCadence: 2nd Monday of the month (Months: "
                               "March/June/September/December) at 22:00 UTC\n"
                               "\tNext Opening: 2024-06-10T22:00:00Z\n"));
}

TEST_F(SiteTest, CreateDialogueCopiesAWindow) {
  // The zone came with the flag, so it is not asked.
  auto r = RunWithAnswers({"site", "create", "Yard", "--timezone-location", "UTC"},
                          "\n\nyes\nHarbor\n\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The answers: no location, no description, yes to copying, Harbor, and the default for the
  // gateway behaviour; the duration and cadence questions are skipped.
  EXPECT_THAT(r.out, StartsWith("Site Location (optional): Site Description (optional): "
                                "Copy Maintenance Window from existing Site? (default: no) "
                                "[yes/no. default no]: Name of Site to copy Maintenance Window "
                                "from: If a Gateway"));
  auto req = OnlyRequest();
  // Harbor needs no escaping in the query.
  EXPECT_EQ(req.target, "/v1/sites?copyFrom=Harbor");
  auto body = Body(req);
  EXPECT_EQ(body.at("timezone"), "UTC");
  // The window the flags built goes along; the service copies the other
  // site's.
  EXPECT_EQ(body.at("maintenanceWindow").at("cadence").at("label"), "ongoing");
  // The window shown is Harbor's copied one, not the ongoing one that was sent.
  EXPECT_THAT(r.out, HasSubstr("\tCadence: Every Monday at 23:00 UTC\n"));

  // Yes to copying, then an empty site name.
  auto unnamed =
      RunWithAnswers({"site", "create", "Yard2", "--timezone-location", "UTC"}, "\n\nyes\n\n");
  EXPECT_EQ(unnamed.exitCode, 1);
  EXPECT_THAT(unnamed.err, StartsWith("Error: to copy the Maintenance Window from another site, "
                                      "you must specify that Site's name\n"));
  // Only the first run reached the service; the second was refused before sending.
  EXPECT_EQ(SiteRequests().size(), 1u);
}

TEST_F(SiteTest, CreateDialogueFatalLines) {
  struct Case {
    std::string name;
    std::string answers;
    std::string fatal;
  } cases[] = {
      {"cadence off the menu", "\n\n\nno\n\n5\n",
       "fatal: (5) not one of [quarterly, monthly, weekly, ongoing]\n"},
      {"negative cadence", "\n\n\nno\n\n-12\n",
       "fatal: (-12) not one of [quarterly, monthly, weekly, ongoing]\n"},
      {"empty day-of-month choice", "\n\n\nno\n\n2\n\n", "fatal: (0) was not 1 or 2\n"},
      {"quarterly, then 7", "\n\n\nno\n\n1\n2\n7\n", "fatal: (7) was not 1 or 2\n"},
      {"a duration that is not a number", "\n\n\nno\n1.5\n",
       "fatal: could not parse number from (1.5): "},
      {"input ends", "\n\n\n", "fatal: could not read shell input: EOF\n"},
  };
  // Each answer list starts at the zone question; in the last case the input ends at the copy
  // question, after three answers.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = RunWithAnswers({"site", "create", "Yard"}, c.answers);
    EXPECT_EQ(r.exitCode, 1);
    // An empty answer where a choice is needed counts as 0, as the third case shows.
    EXPECT_THAT(r.err, StartsWith(c.fatal));
    // The fatal line is the whole report.
    EXPECT_THAT(r.err, Not(HasSubstr("Error:")));
  }
  // None of the failed dialogues sent anything.
  EXPECT_TRUE(SiteRequests().empty());
}

// ---- update from flags -------------------------------------------------------------

TEST_F(SiteTest, UpdateSendsWhatTheFlagsGive) {
  struct Case {
    std::vector<std::string> flags;
    std::string body;
  } cases[] = {
      // An empty text is a change: it removes the value.
      {{"--description="}, R"({"description":""})"},
      {{"--gatewayBehavior", "configureAfterMaintenanceWindow=F", "--location", "Dock",
        "--timezone", "Asia/Tokyo"},
       R"({"gatewayBehavior":{"configureAfterMaintenanceWindow":false},"location":"Dock",)"
       R"("timezone":"Asia/Tokyo"})"},
      {{"--gatewayBehavior", "other=x,configureAfterMaintenanceWindow=True"},
       R"({"gatewayBehavior":{"configureAfterMaintenanceWindow":true}})"},
  };
  // The cases run in turn on the same site, so the stored checks after the loop see their combined
  // effect.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    sim_->ClearRequests();
    // An update sends only the fields the flags name, through PUT on the site path.
    std::vector<std::string> args = {"site", "update", kHarbor, "--no-prompt"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto r = RunAPI(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto req = OnlyRequest();
    EXPECT_EQ(req.method, "PUT");
    EXPECT_EQ(req.target, "/v1/sites/Harbor");
    // The bodies show F read as false, True as true, and an unknown key such as other dropped
    // without an error.
    EXPECT_EQ(req.body, c.body);
    EXPECT_THAT(r.out, StartsWith("Name: Harbor\n"));
  }
  // After the three cases: the description emptied by the first, location and zone from the
  // second, and the behaviour set false by the second and then true by the third.
  auto harbor = Stored(kHarbor);
  EXPECT_EQ(harbor->site.Description, "");
  EXPECT_EQ(harbor->site.Location, "Dock");
  EXPECT_EQ(harbor->site.TimezoneLocation, "Asia/Tokyo");
  EXPECT_TRUE(harbor->site.GatewayBehavior->ConfigureAfterMaintenanceWindow);
}

// A change of the duration alone sends no cadence, so the site keeps its own.
TEST_F(SiteTest, UpdateOfTheDurationLeavesTheCadenceAlone) {
  auto r = RunAPI({"site", "update", kHarbor, "--no-prompt", "--duration", "600"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto req = OnlyRequest();
  EXPECT_EQ(req.method, "PUT");
  // The window has its own route, so a change of duration alone sends nothing to the site path.
  EXPECT_EQ(req.target, "/v1/sites/Harbor/maintenance-window");
  // The whole window record is sent, with a null cadence and only the duration filled in.
  EXPECT_EQ(req.body,
            R"({"ID":"","cadence":null,"durationMinutes":600,"CreatedAt":"","UpdatedAt":"",)"
            R"("LastTriggered":"","UpdatedBy":"","OrgID":"","SiteName":"","nextOpening":"",)"
            R"("openNow":false})");
  // Only the window is shown; from Wednesday 2024-04-10 the next Monday 23:00 is
  // 2024-04-15T23:00:00Z.
  EXPECT_EQ(r.out,
            "Maintenance Window:\n\tDuration: 600 minutes (10.00 hours)\n"
            "\tCadence: Every Monday at 23:00 UTC\n\tNext Opening: 2024-04-15T23:00:00Z\n\n");
  // The stored cadence is still weekly, day 2 (Monday), at hour 23.
  auto window = *Stored(kHarbor)->site.MaintenanceWindow;
  EXPECT_EQ(window.DurationMinutes, 600);
  EXPECT_EQ(window.Cadence->Label, model::cadenceType("weekly"));
  EXPECT_EQ(window.Cadence->DayOfWeek, 2);
  EXPECT_EQ(window.Cadence->HourOfDay, 23);
}

TEST_F(SiteTest, UpdateWithCadenceFlagsSendsTheCadenceAsGiven) {
  auto r = RunAPI({"site", "update", kHarbor, "--no-prompt", "--cadence", "monthly", "--dayOfMonth",
                   "3", "--hourOfDay", "5", "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto body = Body(OnlyRequest());
  // Without --duration the body carries 0, and the service keeps the site's 480 minutes, as its
  // answer shows.
  EXPECT_EQ(body.at("durationMinutes"), 0);
  EXPECT_EQ(body.at("cadence").dump(),
            R"({"label":"monthly","dayOfMonth":3,"hourOfDay":5,"description":""})");
  auto shown = nlohmann::ordered_json::parse(r.out);
  EXPECT_EQ(shown.at("durationMinutes"), 480);
  EXPECT_EQ(shown.at("cadence").at("description"), "3rd of the month at 05:00 UTC");
  // The 3rd of April has passed at the fixed clock, so the next opening is the 3rd of May at
  // 05:00.
  EXPECT_EQ(shown.at("nextOpening"), "2024-05-03T05:00:00Z");

  // 0 counts on update: the cadence holds only the hour, and the service
  // refuses a cadence without a type.
  sim_->ClearRequests();
  auto hourOnly = RunAPI({"site", "update", kHarbor, "--no-prompt", "--hourOfDay", "0"});
  EXPECT_EQ(hourOnly.exitCode, 1);
  // No --cadence was given, so the label is empty while hourOfDay 0 is still written.
  EXPECT_EQ(Body(OnlyRequest()).at("cadence").dump(),
            R"({"label":"","hourOfDay":0,"description":""})");
  EXPECT_THAT(hourOnly.err,
              HasSubstr("cadence () must be 'quarterly', 'monthly', 'weekly', or 'ongoing'"));
}

TEST_F(SiteTest, UpdateSendsTheSiteBeforeTheWindow) {
  auto r = RunAPI(
      {"site", "update", kHarbor, "--no-prompt", "--description", "changed", "--duration", "100"});
  EXPECT_EQ(r.exitCode, 1);
  auto requests = SiteRequests();
  // Both changes are sent, the site's first; the second fails on a duration of 100 minutes.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, "/v1/sites/Harbor");
  EXPECT_EQ(requests[1].target, "/v1/sites/Harbor/maintenance-window");
  EXPECT_THAT(r.err, HasSubstr("duration (100 minutes) is too short"));
  // When the window's request fails nothing is printed, not even the site's answer.
  EXPECT_EQ(r.out, "");
  // The site has changed all the same.
  EXPECT_EQ(Stored(kHarbor)->site.Description, "changed");
}

TEST_F(SiteTest, UpdateRefusesBadFlagsBeforeAnyRequest) {
  struct Case {
    std::vector<std::string> flags;
    std::string error;
  } cases[] = {
      {{"--gatewayBehavior", "configureAfterMaintenanceWindow=yes"},
       "Error: Value for gatewayBehavior key 'configureAfterMaintenanceWindow' must be 'true' or "
       "'false'\n"},
      {{"--timezone", "Local"}, "Error: unsupported timezone name Local\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"site", "update", kHarbor, "--no-prompt"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    // configureAfterMaintenanceWindow=yes is refused though F and True are taken, and the Local
    // zone is refused here as on create.
    auto r = RunAPI(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, StartsWith(c.error));
  }
  // Neither refusal sent anything.
  EXPECT_TRUE(SiteRequests().empty());
}

// ---- the update dialogue --------------------------------------------------------------

// With nothing to send, even with --no-prompt, the site is shown and the
// questions begin.
TEST_F(SiteTest, UpdateWithoutAChangeStartsTheDialogue) {
  // The second set of flags names only an unknown gatewayBehavior key, which counts as no change.
  for (const auto& flags : std::vector<std::vector<std::string>>{
           {"--no-prompt"}, {"--no-prompt", "--gatewayBehavior", "other=1"}}) {
    sim_->ClearRequests();
    std::vector<std::string> args = {"site", "update", kOffice};
    args.insert(args.end(), flags.begin(), flags.end());
    auto r = RunAPI(args);
    EXPECT_EQ(r.exitCode, 1);
    // The one request is the read of the current site, which is shown before the first question.
    auto req = OnlyRequest();
    EXPECT_EQ(req.method, "GET");
    EXPECT_EQ(req.target, "/v1/sites/Office");
    EXPECT_THAT(r.out, StartsWith("Current Site:\nName: Office\n"));
    EXPECT_THAT(r.out, HasSubstr("Updated By: admin@demo-org.example\n\n"
                                 "Would you like to update the Site's description? "
                                 "[yes/no. default no]: "));
    // RunAPI gives no input, so the first answer meets end of input and the run ends with exit
    // code 1.
    EXPECT_THAT(r.err, StartsWith("fatal: could not read shell input: EOF\n"));
  }
}

TEST_F(SiteTest, UpdateDialogueAccumulatesUntilTheUserSends) {
  // The zone is answered Local first, which is refused, so that question comes twice; the cadence
  // answers 3 for weekly and day 4, which is Wednesday counting Sunday as 1.
  auto r = RunWithAnswers({"site", "update", kHarbor, "--location", "Dock"},
                          // The flags' change, declined.
                          "no\n"
                          // Description, behaviour, location, zone (asked twice).
                          "yes\nNew desc\nyes\nyes\nno\nyes\nLocal\nAsia/Tokyo\n"
                          // Duration, cadence (weekly, Wednesday, 15:00).
                          "yes\n720\nyes\n3\n4\n15\n"
                          // Sent.
                          "yes\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string confirm = "Do you want to send this Site update? [yes/no. default no]: ";
  // The flags' change is shown and offered first; declining it shows the current site and starts
  // the questions.
  EXPECT_THAT(r.out, StartsWith("Location: Dock\n" + confirm + "Current Site:\nName: Harbor\n"));
  EXPECT_THAT(
      r.out,
      HasSubstr("Would you like to update the Site's description? [yes/no. default no]: "
                "New description: "
                "Would you like to update the Site's gateway behavior? [yes/no. default no]: "
                "Should a gateway that was offline for a maintenance window receive that "
                "window's changes after it comes back online, even if the window is already "
                "closed? [yes/no. default no]: "
                "Would you like to update the Site's location description? [yes/no. default "
                "no]: "
                "Would you like to update the Site's timezone location? [yes/no. default no]: "
                "New timezone location (default \"UTC\". also accepts any IANA-recognized name "
                "such as \"America/Los_Angeles\"): New timezone location (default \"UTC\". also "
                "accepts any IANA-recognized name such as \"America/Los_Angeles\"): "
                "Would you like to update the Site's Maintenance Window Duration? [yes/no. "
                "default no]: Maintenance Window Duration (minutes) [default/minimum: 480 (8 "
                "hours)]: "
                "Would you like to update the Site's Maintenance Window Cadence. NOTE: Cadence "
                "changes are atomic, so all relevant fields must be updated [yes/no. default "
                "no]: Maintenance Window Cadence [1-4 default: 4 (ongoing)]:\n"));
  // The summary keeps Location: Dock from the flag, though the location question was answered no.
  EXPECT_THAT(r.out, HasSubstr("Hour Of Day: [0-23] (UTC, default: 0): "
                               "Description: New desc\n"
                               "Gateway Behavior: {ConfigureAfterMaintenanceWindow:true}\n"
                               "Location: Dock\n"
                               "Timezone location: Asia/Tokyo\n"
                               "Maintenance Window:\n"
                               "\tDuration: 720 minutes (12.00 hours)\n"
                               "\tCadence: Every Wednesday at 15:00 UTC\n" +
                               confirm + "Name: Harbor\nDescription: New desc\n"));
  // One warning again, and the run still succeeds.
  EXPECT_EQ(Count(r.err, "warning: could not read shell input: "), 1u);

  auto requests = SiteRequests();
  // A read of the site, then the site's change, then the window's.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[1].body,
            R"({"description":"New desc","gatewayBehavior":{"configureAfterMaintenanceWindow":)"
            R"(true},"location":"Dock","timezone":"Asia/Tokyo"})");
  EXPECT_EQ(requests[2].target, "/v1/sites/Harbor/maintenance-window");
  auto sent = Body(requests[2]);
  EXPECT_EQ(sent.at("durationMinutes"), 720);
  EXPECT_EQ(sent.at("cadence").dump(),
            R"({"label":"weekly","dayOfWeek":4,"hourOfDay":15,"description":""})");
  // The site's answer is shown, as it came before the window's request;
  // the window's answer is not shown.
  EXPECT_THAT(r.out, ::testing::EndsWith("Updated: 2024-04-10T08:20:00Z\nUpdated By: api-key\n\n"));
  // Harbor's name appears twice: in the current site before the questions and in the site's answer
  // at the end.
  EXPECT_EQ(Count(r.out, "Name: Harbor\n"), 2u);
  auto window = *Stored(kHarbor)->site.MaintenanceWindow;
  EXPECT_EQ(window.DurationMinutes, 720);
  // The stored window matches what was sent.
  EXPECT_EQ(window.Cadence->String(), "Every Wednesday at 15:00 UTC");
}

TEST_F(SiteTest, UpdateDialogueGoesRoundWhileNothingIsChanged) {
  // A pass with every answer no, then one that changes the duration only.
  auto r = RunWithAnswers({"site", "update", kHarbor},
                          "no\nno\nno\nno\nno\nno\n"
                          "no\nno\nno\nno\nyes\n\nno\n"
                          "yes\n");
  // The first pass answers no to all six questions; with nothing changed the send question is
  // skipped and the questions start again, and the second pass takes the default duration of 480
  // by an empty answer.
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Count(r.out, "Would you like to update the Site's description?"), 2u);
  EXPECT_EQ(Count(r.out, "Do you want to send this Site update?"), 1u);
  auto requests = SiteRequests();
  // Only the window changed, so the read and the window's request are the only two.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].target, "/v1/sites/Harbor/maintenance-window");
  // The cadence was not changed, so it goes as null and the site keeps its own.
  EXPECT_TRUE(Body(requests[1]).at("cadence").is_null());
  // Only the window changed: its answer is shown as a change.
  EXPECT_THAT(r.out, ::testing::EndsWith("Do you want to send this Site update? [yes/no. default "
                                         "no]: Maintenance Window:\n"
                                         "\tDuration: 480 minutes (8.00 hours)\n"
                                         "\tCadence: Every Monday at 23:00 UTC\n"));
}

TEST_F(SiteTest, UpdateDialogueShowsTheChangeAsIndentedJSON) {
  auto r = RunWithAnswers({"site", "update", kOffice, "--location=", "--json"}, "yes\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // With --json the flags' change is shown as indented JSON, the window record as one line, then,
  // after yes, the site's answer as one line.
  EXPECT_THAT(r.out, StartsWith("{\n  \"location\": \"\"\n}\n{\"ID\":\"\",\"cadence\":null,"));
  EXPECT_THAT(r.out, HasSubstr("\"openNow\":false}\nDo you want to send this Site update? "
                               "[yes/no. default no]: {\"created\":"));
  // Three lines for the indented change, one for the window, one for the answer: five newlines in
  // all.
  EXPECT_EQ(Count(r.out, "\n"), 5u);
}

// ---- delete ---------------------------------------------------------------------------

TEST_F(SiteTest, DeleteMovesOrUnassignsTheGateways) {
  // Harbor still has two gateways, so a plain delete is refused by the service; the request is
  // sent and the site stays.
  auto refused = RunAPI({"site", "delete", kHarbor});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_THAT(refused.err, HasSubstr("site Harbor has 2 gateways"));
  EXPECT_EQ(OnlyRequest().target, "/v1/sites/Harbor");
  ASSERT_TRUE(Stored(kHarbor));

  // A site to move them to wins over unassigning.
  sim_->ClearRequests();
  auto moved = RunAPI({"site", "delete", kHarbor, "--reassign", kLab, "--unassign"});
  ASSERT_EQ(moved.exitCode, 0) << moved.err;
  auto req = OnlyRequest();
  EXPECT_EQ(req.method, "DELETE");
  // The target site is escaped as in copyFrom, Lab North becoming Lab%2BNorth.
  EXPECT_EQ(req.target, "/v1/sites/Harbor?reassign=Lab%2BNorth");
  EXPECT_EQ(moved.err, "info: Site 'Harbor' deleted\n");
  EXPECT_EQ(moved.out, "");
  EXPECT_FALSE(Stored(kHarbor));
  EXPECT_EQ(Gateway(kFull).SiteName, kLab);
  // Moved gateways lose the site tags of their former site.
  EXPECT_FALSE(Gateway(kFull).SiteTags);

  sim_->ClearRequests();
  auto unassigned = RunAPI({"site", "delete", kLab, "--unassign"});
  ASSERT_EQ(unassigned.exitCode, 0) << unassigned.err;
  // In the path the space is %20, where the copyFrom and reassign queries use %2B.
  EXPECT_EQ(OnlyRequest().target, "/v1/sites/Lab%20North?unassign=true");
  // Lab North now holds the two gateways moved from Harbor and its own EAP gateway; unassigning
  // leaves all three without a site.
  for (const std::string& serial : {kFull, kFaulty, std::string(sim::demo::kEAPGateway)}) {
    EXPECT_EQ(Gateway(serial).SiteName, "") << serial;
  }

  sim_->ClearRequests();
  // Office has no gateways, so no flag is needed.
  auto empty = RunAPI({"site", "delete", kOffice});
  ASSERT_EQ(empty.exitCode, 0) << empty.err;
  EXPECT_EQ(OnlyRequest().target, "/v1/sites/Office");

  auto unknown = RunAPI({"site", "delete", kOffice});
  EXPECT_EQ(unknown.exitCode, 1);
  // Office is already gone, so the second delete is refused.
  EXPECT_THAT(unknown.err, HasSubstr("site Office not found"));
}

// ---- gateways -----------------------------------------------------------------------------

TEST_F(SiteTest, AddAndRemoveGateways) {
  auto added = RunAPI({"site", "add-gateway", kOffice, "--serial", kNew});
  ASSERT_EQ(added.exitCode, 0) << added.err;
  auto req = OnlyRequest();
  EXPECT_EQ(req.method, "PUT");
  // The action and the reassign choice travel in the query, and the body is empty.
  EXPECT_EQ(req.target, "/v1/sites/Office/gateways/" + kNew + "?action=add&reassign=false");
  EXPECT_EQ(req.body, "");
  // The result is reported on standard error only.
  EXPECT_EQ(added.err, "info: Gateway '" + kNew + "' added to Site 'Office'\n");
  EXPECT_EQ(added.out, "");
  EXPECT_EQ(Gateway(kNew).SiteName, kOffice);

  // A gateway of another site moves only when asked to.
  auto refused = RunAPI({"site", "add-gw", kOffice, "--serial", kFull});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_THAT(refused.err, HasSubstr("is assigned to site Harbor"));
  EXPECT_EQ(Gateway(kFull).SiteName, kHarbor);
  auto moved = RunAPI({"site", "add-gw", kOffice, "--serial", kFull, "--reassign"});
  ASSERT_EQ(moved.exitCode, 0) << moved.err;
  // Requests were not cleared, so the last one is this move's, now with reassign=true.
  EXPECT_EQ(SiteRequests().back().query, "action=add&reassign=true");
  EXPECT_EQ(Gateway(kFull).SiteName, kOffice);
  // As with delete's reassign, the move drops Harbor's site tags.
  EXPECT_FALSE(Gateway(kFull).SiteTags);

  sim_->ClearRequests();
  // kFull already moved to Office above, so removing kFaulty leaves Harbor with no gateways.
  auto removed = RunAPI({"site", "rm-gw", kHarbor, "--serial", kFaulty});
  ASSERT_EQ(removed.exitCode, 0) << removed.err;
  EXPECT_EQ(OnlyRequest().target,
            "/v1/sites/Harbor/gateways/" + kFaulty + "?action=remove&reassign=false");
  EXPECT_EQ(removed.err, "info: Gateway '" + kFaulty + "' removed from Site 'Harbor'\n");
  EXPECT_EQ(Gateway(kFaulty).SiteName, "");
  EXPECT_FALSE(Gateway(kFaulty).SiteTags);

  // The Harbor now has no gateways left.
  auto harbor = RunAPI({"site", "info", kHarbor});
  EXPECT_THAT(harbor.out, HasSubstr("Gateways:\n\tNone\n\n"));

  // The serial is not checked here: it reaches the service as one segment.
  sim_->ClearRequests();
  auto odd = RunAPI({"site", "add-gateway", kOffice, "--serial", "A/B ?"});
  EXPECT_EQ(odd.exitCode, 1);
  // Slash, space and question mark are escaped, so the serial cannot split the path or start a
  // query.
  EXPECT_EQ(OnlyRequest().path, "/v1/sites/Office/gateways/A%2FB%20%3F");
  EXPECT_THAT(odd.err, HasSubstr("gateway A/B ? not found"));
}

TEST_F(SiteTest, SiteTagsReachTheGateways) {
  auto r = RunAPI({"site", "add-tag", kHarbor, "--key", "owner", "--value", "ops&co"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto req = OnlyRequest();
  EXPECT_EQ(req.method, "POST");
  EXPECT_EQ(req.target, "/v1/sites/Harbor/tags");
  EXPECT_EQ(req.body, R"({"tag":"owner","value":"ops\u0026co"})");
  EXPECT_THAT(r.out,
              HasSubstr("Tags:\n\tregion = eu-north\n\ttier = production\n\towner = ops&co\n\n"));
  // Site tags are copied to the site's gateways, marked forSite, with the new one last.
  EXPECT_THAT(*Gateway(kFaulty).SiteTags, ElementsAre(marshal::Tag{"region", "eu-north", true},
                                                      marshal::Tag{"tier", "production", true},
                                                      marshal::Tag{"owner", "ops&co", true}));

  sim_->ClearRequests();
  auto removed = RunAPI({"site", "remove-tag", kHarbor, "--key", "region", "--json"});
  ASSERT_EQ(removed.exitCode, 0) << removed.err;
  req = OnlyRequest();
  EXPECT_EQ(req.method, "DELETE");
  // The tag key is a path segment of the DELETE.
  EXPECT_EQ(req.target, "/v1/sites/Harbor/tags/region");
  EXPECT_THAT(removed.out,
              HasSubstr(R"("tags":[{"key":"tier","value":"production","forSite":true},)"
                        R"({"key":"owner","value":"ops\u0026co","forSite":true}],)"));
  // kFull keeps only the two tags left.
  EXPECT_EQ(Gateway(kFull).SiteTags->size(), 2u);

  auto missing = RunAPI({"site", "remove-tag", kHarbor, "--key", "a/b"});
  EXPECT_EQ(missing.exitCode, 1);
  // As with serials, a slash in the key is escaped so the key stays one segment.
  EXPECT_EQ(SiteRequests().back().path, "/v1/sites/Harbor/tags/a%2Fb");
  // The service's message, with its quotes escaped, appears inside the error.
  EXPECT_THAT(missing.err, HasSubstr("site Harbor has no tag \\\"a/b\\\""));
}

// ---- reading ----------------------------------------------------------------------------

TEST_F(SiteTest, ListAsksForConfigurationsOnlyWithTheFlag) {
  // Extra positional arguments are accepted and ignored by list.
  auto plain = RunAPI({"site", "list", "extra", "arguments", "--json"});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_EQ(OnlyRequest().target, "/v1/sites");
  auto json = nlohmann::ordered_json::parse(plain.out);
  std::vector<std::string> names;
  for (const auto& s : json.at("sites")) names.push_back(s.at("name"));
  // The sites come back in name order.
  EXPECT_THAT(names, ElementsAre("Depot South", "Harbor", "Lab North", "Office", "Plant West",
                                 "Warehouse East"));
  // Without --configs the records carry no configurations key.
  EXPECT_FALSE(json.at("sites")[1].contains("configurations"));

  sim_->ClearRequests();
  auto configs = RunAPI({"site", "list", "--configs", "--json"});
  ASSERT_EQ(configs.exitCode, 0) << configs.err;
  EXPECT_EQ(OnlyRequest().target, "/v1/sites?configs=true");
  // Index 1 is Harbor, by the order shown above; it holds its two configurations.
  auto harbor = nlohmann::ordered_json::parse(configs.out).at("sites")[1];
  EXPECT_EQ(harbor.at("configurations").size(), 2u);
}

TEST_F(SiteTest, ListOfAnOrganizationWithoutSites) {
  // A fault with status 200 makes this route answer with an empty list.
  sim_->SetFault("GET /v1/sites", sim::Fault::WithStatus(200, R"({"sites":[]})"));
  EXPECT_EQ(RunAPI({"site", "list"}).out, "No sites found\n");
  EXPECT_EQ(RunAPI({"site", "list", "--json"}).out, "{\"sites\":[]}\n");
}

TEST_F(SiteTest, InfoJSONIsTheRecordInItsOrder) {
  auto r = RunAPI({"site", "info", kHarbor, "-j"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(OnlyRequest().target, "/v1/sites/Harbor");
  auto json = nlohmann::ordered_json::parse(r.out);
  std::vector<std::string> keys;
  for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
  // The keys come in the record's own order, not sorted; ordered_json keeps that order when
  // parsing.
  EXPECT_THAT(keys, ElementsAre("created", "description", "gatewayBehavior", "location", "name",
                                "tags", "timezone", "updated", "updatedBy", "gateways",
                                "gatewaysSummary", "maintenanceWindow", "Variables",
                                "configurations", "cloudSettings", "healthStatus"));
  EXPECT_EQ(json.at("gateways").dump(), "[\"" + kFull + "\",\"" + kFaulty + "\"]");
  // From the fixed Wednesday the next Monday 23:00 is April 15.
  EXPECT_EQ(json.at("maintenanceWindow").at("nextOpening"), "2024-04-15T23:00:00Z");
  // The JSON is a single line ending in one newline.
  EXPECT_EQ(Count(r.out, "\n"), 1u);
}

TEST_F(SiteTest, InfoDecodesWithoutRegardToKeyCase) {
  // The answer's keys differ in case from the record's, and one of them is unknown.
  sim_->SetFault("GET /v1/sites/{name}",
                 sim::Fault::WithStatus(200, R"({"NAME":"Odd","Location":"Here","extra":1,)"
                                             R"("variables":[],"MaintenanceWindow":null})"));
  auto r = RunAPI({"site", "info", "Odd", "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // NAME, Location and variables land in name, location and Variables.
  EXPECT_THAT(r.out, StartsWith(R"({"location":"Here","name":"Odd","Variables":[],)"));
}

TEST_F(SiteTest, HealthOfASite) {
  auto r = RunAPI({"site", "health", kHarbor});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(OnlyRequest().target, "/v1/sites/Harbor/health");
  // The table shows the organization, the status and the two times of the stored health record.
  EXPECT_EQ(r.out,
            "  SITE    ORGANIZATION                          STATUS  SINCE                 "
            "UPDATED               \n"
            "  Harbor  5d1c9a3e-7b2f-4e8a-9c61-0f3b2a7d4e18  Error   2024-04-09T22:41:00Z  "
            "2024-04-09T22:41:00Z  \n");
  auto json = RunAPI({"site", "health", kOffice, "--json"});
  // Office's window is ongoing and open, and it is reported as in the window.
  EXPECT_EQ(json.out,
            R"({"orgID":"5d1c9a3e-7b2f-4e8a-9c61-0f3b2a7d4e18","siteName":"Office",)"
            R"("status":"Unknown","gatewayCount":0,"gatewayIssueCount":{"muted":0,"unmuted":0},)"
            R"("deviceCount":0,"deviceIssueCount":{"muted":0,"unmuted":0},)"
            R"("createdAt":"2024-01-15T09:30:00Z","statusChangedAt":"2024-01-15T09:30:00Z",)"
            R"("inMaintenanceWindow":true})"
            "\n");

  // A body that does not decode is reported with the decoding error itself.
  sim_->SetFault("GET /v1/sites/{name}/health", sim::Fault::NonJSON("<html>down</html>"));
  auto bad = RunAPI({"site", "health", kHarbor});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_THAT(bad.err, StartsWith("Error: "));
  // Unlike the other reads, health does not wrap the error in the "couldn't understand" message.
  EXPECT_THAT(bad.err, Not(HasSubstr("couldn't understand response from server")));
}

// ---- names as path segments ------------------------------------------------------------

TEST_F(SiteTest, NamesAreOneSegmentAndEmptyOrDotNamesAreRefused) {
  auto spaced = RunAPI({"site", "info", kLab});
  ASSERT_EQ(spaced.exitCode, 0) << spaced.err;
  // The space escaped as %20 keeps Lab North one segment.
  EXPECT_EQ(OnlyRequest().path, "/v1/sites/Lab%20North");
  sim_->ClearRequests();
  auto slash = RunAPI({"site", "info", "a/../b"});
  EXPECT_THAT(slash.err, HasSubstr("site a/../b not found"));
  // Slashes are escaped, so a/../b is one segment that the service does not find, not a path that
  // climbs.
  EXPECT_EQ(OnlyRequest().path, "/v1/sites/a%2F..%2Fb");
  sim_->ClearRequests();

  // These three names are refused before any request, whether they stand for a site, a serial or a
  // tag key.
  for (const std::string name : {"", ".", ".."}) {
    const std::vector<std::vector<std::string>> commands = {
        {"site", "info", name},
        {"site", "delete", name},
        {"site", "update", name, "--no-prompt", "--description", "x"},
        {"site", "update", name, "--no-prompt", "--duration", "600"},
        {"site", "add-gateway", name, "--serial", kNew},
        {"site", "add-gateway", kOffice, "--serial=" + name},
        {"site", "remove-gateway", name, "--serial", kFull},
        {"site", "add-tag", name, "--key", "k", "--value", "v"},
        {"site", "remove-tag", name, "--key", "k"},
        {"site", "remove-tag", kHarbor, "--key=" + name},
        {"site", "configuration", "list", name},
        {"site", "configuration", "copy", name, "--copyFrom", kHarbor, "--type", "TIME"},
    };
    for (const auto& args : commands) {
      SCOPED_TRACE(args[1] + " '" + name + "'");
      auto r = RunAPI(args);
      EXPECT_EQ(r.exitCode, 1);
      // The empty name has a message of its own; the others quote the name.
      EXPECT_THAT(r.err,
                  StartsWith(name.empty() ? "Error: invalid empty path argument for "
                                          : "Error: invalid path argument \"" + name + "\" for "));
    }
    // Health also shows the failure on standard output.
    auto health = RunAPI({"site", "health", name});
    EXPECT_EQ(health.exitCode, 1);
    EXPECT_THAT(health.out, StartsWith("error building url: invalid "));
    // The line ends with the path template, a quote and a space.
    EXPECT_THAT(health.out, ::testing::EndsWith("\"sites/%s/health\" \n"));
  }
  // No command with those names reached the service.
  EXPECT_TRUE(SiteRequests().empty());
}

// ---- failures common to every command ------------------------------------------------------

struct Invocation {
  // The command line, without the program name.
  std::vector<std::string> args;
  std::string route;  // as faults name it
  // What becomes of an answer that does not decode.
  enum class Answer { Decoded, Ignored, DecodingError } answer = Answer::Decoded;
};

// One invocation per site route; add-gateway and remove-gateway share a route, and the two updates
// reach different ones.
std::vector<Invocation> EveryRequest() {
  using A = Invocation::Answer;
  return {
      {{"site", "create", "Yard", "--no-prompt"}, "POST /v1/sites"},
      {{"site", "update", kHarbor, "--no-prompt", "--location", "x"}, "PUT /v1/sites/{name}"},
      {{"site", "update", kHarbor, "--no-prompt", "--duration", "600"},
       "PUT /v1/sites/{name}/maintenance-window"},
      {{"site", "delete", kOffice}, "DELETE /v1/sites/{name}", A::Ignored},
      {{"site", "add-gateway", kOffice, "--serial", kNew},
       "PUT /v1/sites/{name}/gateways/{serial}",
       A::Ignored},
      {{"site", "remove-gateway", kHarbor, "--serial", kFull},
       "PUT /v1/sites/{name}/gateways/{serial}",
       A::Ignored},
      {{"site", "list"}, "GET /v1/sites"},
      {{"site", "info", kHarbor}, "GET /v1/sites/{name}"},
      {{"site", "health", kHarbor}, "GET /v1/sites/{name}/health", A::DecodingError},
      {{"site", "add-tag", kHarbor, "--key", "k", "--value", "v"}, "POST /v1/sites/{name}/tags"},
      {{"site", "remove-tag", kHarbor, "--key", "tier"}, "DELETE /v1/sites/{name}/tags/{tag}"},
      {{"site", "configuration", "list", kHarbor}, "GET /v1/sites/{name}/configurations"},
      {{"site", "configuration", "copy", kOffice, "--copyFrom", kHarbor, "--type", "TIME"},
       "PUT /v1/sites/{name}/configurations"},
  };
}

// Joins the arguments after "site" with spaces, so {"site", "info", "Harbor"} gives "info Harbor".
std::string Name(const Invocation& inv) {
  std::string name;
  for (std::size_t i = 1; i < inv.args.size(); ++i) name += (i > 1 ? " " : "") + inv.args[i];
  return name;
}

TEST_F(SiteTest, APIErrorsAreReportedAsTheServiceSaidThem) {
  for (const auto& inv : EveryRequest()) {
    SCOPED_TRACE(Name(inv));
    // Each route in turn answers 503 with the same message body.
    sim_->SetFault(inv.route, sim::Fault::WithStatus(503, R"({"message":"down for repairs"})"));
    auto r = RunAPI(inv.args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, StartsWith("Error: API Error - {\"message\":\"down for repairs\"}\n"));
    EXPECT_EQ(r.out, "");
    // Faults stay set until cleared, so each is cleared before the next invocation runs.
    sim_->ClearFaults();
  }
}

TEST_F(SiteTest, UndecodableAnswers) {
  for (const auto& inv : EveryRequest()) {
    SCOPED_TRACE(Name(inv));
    sim_->SetFault(inv.route, sim::Fault::NonJSON("<html>maintenance</html>"));
    auto r = RunAPI(inv.args);
    // What an HTML answer does depends on whether the command decodes it: it is ignored, wrapped
    // in a message, or reported by the decoder.
    switch (inv.answer) {
      case Invocation::Answer::Ignored:
        EXPECT_EQ(r.exitCode, 0) << r.err;
        break;
      case Invocation::Answer::Decoded:
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_THAT(r.err, StartsWith("Error: couldn't understand response from server: "));
        // The wrapped error includes the body as it came.
        EXPECT_THAT(r.err, HasSubstr(" - response: <html>maintenance</html>"));
        break;
      case Invocation::Answer::DecodingError:
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_THAT(r.err, Not(HasSubstr("couldn't understand")));
        break;
    }
    // Standard output stays empty in every case, success included.
    EXPECT_EQ(r.out, "");
    sim_->ClearFaults();
  }
}

TEST_F(SiteTest, DroppedConnections) {
  for (const auto& inv : EveryRequest()) {
    SCOPED_TRACE(Name(inv));
    sim_->SetFault(inv.route, sim::Fault::DropConnection());
    auto r = RunAPI(inv.args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, StartsWith("Error: error sending request to server - "));
    sim_->ClearFaults();
  }
}

TEST_F(SiteTest, ArgumentCountsAndRequiredFlags) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  std::vector<Case> cases = {
      {{"site", "add-gateway", kOffice}, "Error: required flag(s) \"serial\" not set"},
      {{"site", "remove-gateway", kOffice}, "Error: required flag(s) \"serial\" not set"},
      {{"site", "add-tag", kOffice, "--key", "k"}, "Error: required flag(s) \"value\" not set"},
      {{"site", "remove-tag", kOffice}, "Error: required flag(s) \"key\" not set"},
  };
  // Each of these takes exactly one positional argument.
  const std::vector<std::vector<std::string>> oneArgument = {
      {"site", "create", "--no-prompt"},
      {"site", "update", "--no-prompt", "--description", "x"},
      {"site", "delete"},
      {"site", "add-gateway", "--serial", kNew},
      {"site", "remove-gateway", "--serial", kNew},
      {"site", "info"},
      {"site", "health"},
      {"site", "add-tag", "--key", "k", "--value", "v"},
      {"site", "remove-tag", "--key", "k"},
      {"site", "configuration", "list"},
      {"site", "configuration", "copy"},
  };
  for (const auto& args : oneArgument) {
    cases.push_back({args, "Error: accepts 1 arg(s), received 0\n"});
    auto two = args;
    // A and B go right after the command words, at index 2, or 3 for configuration subcommands, so
    // {"site", "delete"} becomes {"site", "delete", "A", "B"}.
    two.insert(two.begin() + (args[1] == "configuration" ? 3 : 2), {"A", "B"});
    cases.push_back({two, "Error: accepts 1 arg(s), received 2\n"});
  }
  for (const auto& c : cases) {
    auto r = RunAPI(c.args);
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, StartsWith(c.error));
    // Each refusal prints the usage as well.
    EXPECT_THAT(r.err, HasSubstr("Usage:"));
  }
  // None of them reached the service.
  EXPECT_TRUE(SiteRequests().empty());
}

TEST_F(SiteTest, SignedInUserGetsTheSameViews) {
  // Run, unlike RunAPI, is given no API key, so it goes as the signed-in user.
  SignIn();
  auto user = Run({"site", "info", kHarbor});
  auto api = RunAPI({"site", "info", kHarbor});
  ASSERT_EQ(user.exitCode, 0) << user.err;
  EXPECT_EQ(user.out, api.out);
  // The user's info is the first site request since setup, and it carries the sign-in token
  // header.
  EXPECT_TRUE(SiteRequests()[0].HasHeader("X-Norvik-Auth-Token"));

  // A change names who made it: the API key, or the user.
  auto byKey = RunAPI({"site", "update", kOffice, "--no-prompt", "--description", "x"});
  EXPECT_THAT(byKey.out, HasSubstr("Updated By: api-key\n"));
  auto byUser = Run({"site", "update", kOffice, "--no-prompt", "--description", "y"});
  ASSERT_EQ(byUser.exitCode, 0) << byUser.err;
  EXPECT_THAT(byUser.out, HasSubstr("Updated By: admin@demo-org.example\n"));
}

TEST_F(SiteTest, GroupHelpListsTheCommandsInTheirOrder) {
  auto r = RunAPI({"site", "--help"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::size_t previous = 0;
  // The commands are expected in this order, alphabetical except that configuration and health
  // come last.
  for (const std::string name :
       {"add-gateway", "add-tag", "create", "delete", "info", "list", "remove-gateway",
        "remove-tag", "update", "configuration", "health"}) {
    // Each name is looked for with two spaces before and one after, as on a line of the command
    // listing.
    auto at = r.out.find("  " + name + " ");
    ASSERT_NE(at, std::string::npos) << name;
    // Each name must come after the one before it.
    EXPECT_GT(at, previous) << name;
    previous = at;
  }
  auto create = RunAPI({"site", "create", "--help"});
  // The flags in their listed order, not sorted.
  const auto flags = create.out.find("\nFlags:\n");
  ASSERT_NE(flags, std::string::npos);
  // Searches start at the Flags heading, so mentions in the usage or the description do not count.
  auto noPrompt = create.out.find("--no-prompt", flags);
  auto zone = create.out.find("--timezone-location", flags);
  auto hour = create.out.find("--hourOfDay", flags);
  EXPECT_LT(noPrompt, zone);
  EXPECT_LT(zone, hour);
  EXPECT_THAT(create.out, HasSubstr("Note: All Maintenance Windows are in UTC time."));
  // The cloud and duration defaults are printed with their flags.
  EXPECT_THAT(create.out, HasSubstr("(default \"Unmanaged\")"));
  EXPECT_THAT(create.out, HasSubstr("(default 480)"));
}

}  // namespace
}  // namespace norvik::testing
