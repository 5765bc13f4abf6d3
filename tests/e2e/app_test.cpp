// The app commands end to end: what reaches the service and the store, what
// the user sees, and how each command fails.
#include "marshal/app.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <thread>

#include "e2e/harness.h"
#include "platform/ascii.h"
#include "platform/record.h"
#include "sim/service.h"

namespace norvik::testing {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;
using ::testing::StartsWith;

// A demo app that has two revisions, stable at revision 3 and edge at revision 5.
const std::string kHello = "acme-hello-world";
// The store's upload route, as faults name it, built from the simulator's path constant.
const std::string kStoreRoute = "POST " + std::string(sim::kStoreUploadPath);
// The hand-over route, where the uploaded file is handed to the service; the status route below is
// polled while it is processed.
constexpr const char* kHandOverRoute = "POST /v1/apps/{name}/revisions";
constexpr const char* kStatusRoute = "GET /v1/apps/{name}/uploads/{uploadId}";

// Adds helpers for reading the requests and app state that the simulator holds, and for running
// uploads without polling delays.
class AppTest : public E2E {
 protected:
  // "METHOD target" of every request the simulator received.
  std::vector<std::string> Targets() {
    // Uses the target, which includes any query string, rather than the bare path.
    std::vector<std::string> out;
    for (const auto& r : sim_->Requests()) out.push_back(r.method + " " + r.target);
    return out;
  }
  // Fails when nothing was requested, returning a default record rather than reading past the end.
  sim::RecordedRequest Last() {
    auto all = sim_->Requests();
    EXPECT_FALSE(all.empty());
    return all.empty() ? sim::RecordedRequest{} : all.back();
  }
  // Looks up the demo organization's entry for the name, so an unknown name makes at() fail inside
  // the callback.
  sim::AppEntry Stored(const std::string& name) {
    sim::AppEntry entry;
    sim_->WithState([&](sim::State& s) {
      entry = s.apps.apps.at(std::string(sim::demo::kOrganizationID)).at(name);
    });
    return entry;
  }
  // Copies the receipts out inside WithState so the result does not depend on the simulator's
  // state after the callback returns.
  std::vector<sim::StoreReceipt> Receipts() {
    std::vector<sim::StoreReceipt> out;
    sim_->WithState([&](sim::State& s) {
      out = {s.apps.storeReceipts.begin(), s.apps.storeReceipts.end()};
    });
    return out;
  }
  // Writes the file under the test's home directory and returns its path for --filename.
  std::string SnapFile(const std::string& name, const std::string& content) {
    auto path = (home_ / name).string();
    WriteFile(path, content);
    return path;
  }
  // No pause between polls of the processing, so tests do not wait.
  ProcessResult RunUnpaused(const std::vector<std::string>& args) {
    // With the interval at 0 the client polls the status route back to back.
    return RunAPI(args, {{"NORVIK_APP_UPLOAD_POLL_INTERVAL_MS", "0"}});
  }
  // Prepends "app upload" and runs without pauses between polls.
  ProcessResult Upload(std::vector<std::string> args) {
    args.insert(args.begin(), {"app", "upload"});
    return RunUnpaused(args);
  }
  // The expected text view of a revision: five labelled lines in a fixed order.
  static std::string RevisionView(const marshal::AppRevision& r) {
    return "Name: " + r.Name + "\nChannels: " + r.ChannelsText() + "\nVersion: " + r.Version +
           "\nRevision: " + r.Revision + "\nCreation Time: " + r.Created + "\n";
  }
};

// ---- create and delete ---------------------------------------------------------

TEST_F(AppTest, CreateRegistersTheNameOrOnlyChecksIt) {
  // A dry run sends dryRun true, reports availability on standard error, and registers nothing.
  auto dry = RunAPI({"app", "create", "fresh-app", "--dry-run"});
  ASSERT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_EQ(Last().target, "/v1/apps");
  EXPECT_EQ(Last().body, R"({"name":"fresh-app","dryRun":true})");
  EXPECT_EQ(dry.err, "info: App name fresh-app is available.\n");
  EXPECT_EQ(dry.out, "");

  // "a" is accepted as an alias, and a real create sends dryRun false.
  auto made = RunAPI({"a", "create", "fresh-app"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  EXPECT_EQ(Last().method, "POST");
  EXPECT_EQ(Last().body, R"({"name":"fresh-app","dryRun":false})");
  EXPECT_EQ(made.err, "info: App fresh-app registered.\n");
  EXPECT_EQ(Stored("fresh-app").app.Name, "fresh-app");

  // Once the name is taken, even a dry run is refused with the service's conflict body.
  auto taken = RunAPI({"app", "create", "fresh-app", "--dry-run"});
  EXPECT_EQ(taken.exitCode, 1);
  EXPECT_THAT(taken.err,
              StartsWith("Error: API Error - "
                         R"({"error":"conflict","message":"the app name \"fresh-app\" is )"
                         R"(already taken"})"
                         "\n"));
}

// An empty name is caught as a missing argument before any request, for both create and delete.
TEST_F(AppTest, CreateAndDeleteRefuseAnEmptyNameWithoutARequest) {
  for (std::vector<std::string> args :
       {std::vector<std::string>{"app", "create", ""},
        std::vector<std::string>{"app", "delete", "", "--revision", "3"}}) {
    auto r = RunAPI(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, StartsWith("Error: argument \"app name\" is required\n"));
    EXPECT_THAT(r.err, HasSubstr("Usage:"));
  }
  EXPECT_TRUE(sim_->Requests().empty());
}

// Delete works but is left out of the group's help.
TEST_F(AppTest, DeleteIsHiddenAndRemovesTheRevision) {
  auto help = Run({"app", "--help"});
  EXPECT_THAT(help.out, AllOf(HasSubstr("create"), HasSubstr("upload"), Not(HasSubstr("delete"))));

  // A missing --revision is a flag error raised before any request.
  auto missing = RunAPI({"app", "delete", kHello});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_THAT(missing.err, StartsWith("Error: required flag(s) \"revision\" not set\n"));
  EXPECT_TRUE(sim_->Requests().empty());

  auto r = RunAPI({"app", "delete", kHello, "--revision", "3"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(Targets(), ElementsAre("DELETE /v1/apps/acme-hello-world/revisions/3"));
  EXPECT_EQ(r.err, "info: App 'acme-hello-world' deleted.\n");
  // Removing revision 3 leaves one revision and resets the stable release to 0, because revision 3
  // was the stable one.
  EXPECT_EQ(Stored(kHello).revisions.size(), 1u);
  EXPECT_EQ(Stored(kHello).app.ReleaseStatus.Stable, 0);

  // Deleting the same revision again is an API error from the service.
  auto again = RunAPI({"app", "delete", kHello, "--revision", "3"});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_THAT(again.err, HasSubstr("Error: API Error - "));
}

// Both arguments are escaped into single segments. Neither is exactly "..", so the request is
// sent, and the service refuses the odd name.
TEST_F(AppTest, NamesTravelAsOnePathSegment) {
  auto r = RunAPI({"app", "delete", "a/b", "--revision", "../3"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_THAT(Targets(), ElementsAre("DELETE /v1/apps/a%2Fb/revisions/..%2F3"));
}

// Count errors for every command that takes a name, checked before any flag handling sends a
// request.
TEST_F(AppTest, ArgumentCountsAreChecked) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{"app", "create"}, "accepts 1 arg(s), received 0"},
      {{"app", "create", "a", "b"}, "accepts 1 arg(s), received 2"},
      {{"app", "info"}, "accepts 1 arg(s), received 0"},
      {{"app", "release", "a", "b", "--revision", "1", "--channel", "edge"},
       "accepts 1 arg(s), received 2"},
      {{"app", "upload", "--filename", "x"}, "accepts 1 arg(s), received 0"},
      {{"app", "delete", "a", "b", "--revision", "1"}, "accepts 1 arg(s), received 2"},
  };
  for (const auto& c : cases) {
    auto r = RunAPI(c.args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, StartsWith("Error: " + c.error + "\n")) << c.args[1];
  }
  EXPECT_TRUE(sim_->Requests().empty());
}

// ---- reading -------------------------------------------------------------------

TEST_F(AppTest, InfoShowsTheAppAsTextOrJSON) {
  // Info text lists the release status with "#n" for a released revision and "--" where none is
  // released.
  auto text = RunAPI({"app", "info", kHello});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_THAT(Targets(), ElementsAre("GET /v1/apps/acme-hello-world"));
  EXPECT_EQ(text.out,
            "Name: acme-hello-world\n"
            "Managed: No\n"
            "Release Status: Stable #3, Candidate --, Beta --, Edge #5\n\n"
            "Description: Says hello from every gateway, to try publishing with.\n\n"
            "Summary: A greeting service\n");

  // In JSON an unreleased channel is 0, and fields the app lacks are left out.
  auto json = RunAPI({"app", "info", "log-shipper", "--json"});
  EXPECT_EQ(json.out, R"({"name":"log-shipper","managed":false,)"
                      R"("releaseStatus":{"stable":0,"candidate":0,"beta":0,"edge":5}})"
                      "\n");
}

// An unknown app is reported with the service's error body verbatim.
TEST_F(AppTest, InfoFailures) {
  auto unknown = RunAPI({"app", "info", "nope"});
  EXPECT_EQ(unknown.exitCode, 1);
  EXPECT_THAT(
      unknown.err,
      StartsWith(R"(Error: API Error - {"error":"not_found","message":"app \"nope\" not found"})"));

  // A body that is not JSON is reported with the request path and the raw body, and nothing
  // reaches standard output.
  sim_->SetFault("GET /v1/apps/{name}", sim::Fault::NonJSON("<html>down</html>"));
  auto garbled = RunAPI({"app", "info", kHello});
  EXPECT_EQ(garbled.exitCode, 1);
  EXPECT_THAT(garbled.err, StartsWith("Error: couldn't understand response from server: "));
  EXPECT_THAT(garbled.err, HasSubstr("/v1/apps/acme-hello-world - response: <html>down</html>"));
  EXPECT_EQ(garbled.out, "");
}

// With exactly one name, list acts as info on that app.
TEST_F(AppTest, ListWithOneArgumentIsInfoAndWithTwoTheList) {
  auto one = RunAPI({"app", "list", kHello});
  ASSERT_EQ(one.exitCode, 0) << one.err;
  EXPECT_THAT(one.out, StartsWith("Name: acme-hello-world\nManaged: No\n"));

  sim_->ClearRequests();
  // With two names it falls back to the full list and sends no per-app request.
  auto two = RunAPI({"app", "list", kHello, "other"});
  ASSERT_EQ(two.exitCode, 0) << two.err;
  EXPECT_THAT(Targets(), ElementsAre("GET /v1/apps"));
  // The MANAGED column holds "yes" for managed apps and stays blank otherwise.
  EXPECT_THAT(two.out, StartsWith("  NAME              MANAGED  \n"
                                  "  acme-hello-world           \n"
                                  "  data-pipeline     yes      \n"));

  auto json = RunAPI({"app", "list", "-j"});
  auto parsed = nlohmann::ordered_json::parse(json.out);
  // The JSON list keeps each app's full record, including its description and release status.
  EXPECT_EQ(parsed.at("apps").size(), 5u);
  EXPECT_EQ(parsed["apps"][1].dump(),
            R"({"name":"data-pipeline","description":"Collects readings from the site's sensors, )"
            R"(buffers them while the uplink is down and forwards them to the cloud connector.",)"
            R"("summary":"Sensor data pipeline","managed":true,)"
            R"("releaseStatus":{"stable":87,"candidate":87,"beta":88,"edge":88}})");
}

// An empty list writes nothing to standard output, in text and JSON alike, and leaves only the
// info line.
TEST_F(AppTest, AnEmptyListIsOnlyALogLine) {
  sim_->SetFault("GET /v1/apps", sim::Fault::WithStatus(200, R"({"apps":[]})"));
  for (std::vector<std::string> args : {std::vector<std::string>{"app", "list"},
                                        std::vector<std::string>{"app", "list", "--json"}}) {
    auto r = RunAPI(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "info: No apps found.\n");
  }
}

// The full list prints a padded table whose header starts with these four columns.
TEST_F(AppTest, ListRevisionsFiltersInTheClient) {
  auto all = RunAPI({"app", "list-revisions"});
  ASSERT_EQ(all.exitCode, 0) << all.err;
  EXPECT_THAT(all.out,
              StartsWith("  NAME              CHANNELS             VERSION       REVISION"));

  sim_->ClearRequests();
  // Naming an app still fetches every revision in one request and filters by name locally.
  auto one = RunAPI({"app", "list-revisions", "modbus-bridge", "--json"});
  ASSERT_EQ(one.exitCode, 0) << one.err;
  EXPECT_THAT(Targets(), ElementsAre("GET /v1/apps/revisions"));
  auto parsed = nlohmann::ordered_json::parse(one.out);
  ASSERT_EQ(parsed.at("appRevisions").size(), 2u);
  EXPECT_EQ(parsed["appRevisions"][0].dump(),
            R"({"name":"modbus-bridge","created":"2024-02-02T07:45:00Z",)"
            R"("updated":"2024-02-02T07:45:00Z","revision":"14","architecture":"amd64",)"
            R"("binaryFileSize":6361088,"channels":[{"channel":"candidate","released":true}],)"
            R"("version":"0.4.1","organization":"5d1c9a3e-7b2f-4e8a-9c61-0f3b2a7d4e18"})");

  // A name with no revisions prints a notice; an empty name filters nothing, so it matches the
  // full list.
  auto none = RunAPI({"app", "list-revisions", "nope"});
  EXPECT_EQ(none.out, "No app revisions found\n");
  auto empty = RunAPI({"app", "list-revisions", ""});
  EXPECT_EQ(empty.out, all.out);
}

// ---- release -------------------------------------------------------------------

TEST_F(AppTest, ReleaseSendsTheChannelsInTheirOrderAndShowsTheRevision) {
  // Channels are sent in the order given, and "latest/beta" is sent as "beta", without the
  // "latest" prefix.
  auto r = RunAPI({"app", "release", kHello, "--revision", "5", "--channel", "stable,latest/beta"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto req = Last();
  EXPECT_EQ(req.method, "POST");
  EXPECT_EQ(req.target, "/v1/apps/acme-hello-world/revisions/5");
  EXPECT_EQ(req.body, R"({"channels":["stable","beta"]})");
  EXPECT_EQ(r.err, "info: Revision released.\n");
  auto stored = Stored(kHello);
  // The output is revision 5's view taken from the simulator state after the release.
  EXPECT_EQ(r.out, RevisionView(stored.revisions[1]));
  // A "*" marks a channel where that revision is released.
  EXPECT_THAT(r.out, HasSubstr("Channels: edge*, stable*, beta*\n"));
  // The release status, in stable, candidate, beta, edge order, shows 5 in every released channel
  // and 0 for candidate.
  EXPECT_EQ(stored.app.ReleaseStatus, (marshal::AppReleaseStatus{5, 0, 5, 5}));
  // Revision 3 stays listed in stable, no longer released there.
  EXPECT_EQ(stored.revisions[0].ChannelsText(), "stable, edge");

  // Releasing revision 3 to candidate marks only candidate as released. Its earlier channels stay
  // listed with released false, and the updated time is set by this release.
  auto json = RunAPI({"app", "release", kHello, "--revision", "3", "--channel", "candidate", "-j"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(json.out,
            R"({"name":"acme-hello-world","created":"2024-03-01T09:30:00Z",)"
            R"("updated":")" +
                Stored(kHello).revisions[0].Updated +  // the time of the release
                R"(","revision":"3","architecture":"amd64",)"
                R"("binaryFileSize":4096000,"channels":[{"channel":"stable","released":false},)"
                R"({"channel":"edge","released":false},{"channel":"candidate","released":true}],)"
                R"("version":"1.0.2","organization":"5d1c9a3e-7b2f-4e8a-9c61-0f3b2a7d4e18"})"
                "\n");
  EXPECT_EQ(json.err, "info: Revision released.\n");
}

TEST_F(AppTest, ReleaseRefusesABadChannelBeforeAnyRequest) {
  // An unknown name, a wrong case, too many "/" parts, or a lone track is refused. For a comma
  // list the error names the first bad element: "edge,nightly" reports "nightly".
  for (const char* channels : {"edge,nightly", "Edge", "a/b/c/d", "latest"}) {
    auto r = RunAPI({"app", "release", kHello, "--revision", "5", "--channel", channels});
    EXPECT_EQ(r.exitCode, 1);
    std::string bad = std::string(channels).starts_with("edge,") ? "nightly" : channels;
    EXPECT_THAT(r.err, StartsWith("Error: invalid channel - " + bad + "\n"));
  }
  // A missing --channel is refused too. None of these runs, including the four above, reaches the
  // service.
  auto missing = RunAPI({"app", "release", kHello, "--revision", "5"});
  EXPECT_THAT(missing.err, StartsWith("Error: required flag(s) \"channel\" not set\n"));
  EXPECT_TRUE(sim_->Requests().empty());
}

// An unknown revision number is left to the service to refuse. No success line is printed and
// nothing goes to standard output.
TEST_F(AppTest, ReleaseOfAnUnknownRevisionIsAnAPIError) {
  auto r = RunAPI({"app", "release", kHello, "--revision", "99", "--channel", "edge"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_THAT(r.err, StartsWith("Error: API Error - "));
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(r.err, Not(HasSubstr("Revision released.")));
}

// ---- snap revisions ------------------------------------------------------------

TEST_F(AppTest, SnapRevisionsAskForAFreshTableOnlyWithTheFlag) {
  // Without the flag the service may answer from its cached table.
  auto cached = RunAPI({"app", "snap-revisions"});
  ASSERT_EQ(cached.exitCode, 0) << cached.err;
  EXPECT_THAT(Targets(), ElementsAre("GET /v1/apps/snaps/revisions"));
  EXPECT_THAT(cached.out, StartsWith("  APP             CHANNEL    REVISION  \n"
                                     "  data-pipeline   stable     87        \n"));

  // A gateway starts running another revision: the service keeps answering
  // its cached table until it is told to clear it.
  sim_->WithState([](sim::State& s) {
    // Rewrites the first app status of the first gateway that has one, so the fresh table differs
    // from the cached one.
    for (auto& [serial, gw] : s.fleet.Gateways()) {
      if (gw.AppStatuses.empty()) continue;
      marshal::Gateway changed = gw;
      changed.AppStatuses[0].Name = "zz-new-app";
      changed.AppStatuses[0].Channel = "edge";
      changed.AppStatuses[0].Revision = "1";
      s.fleet.Put(changed);
      break;
    }
  });
  // The cached answer hides the change.
  auto again = RunAPI({"app", "snap-revisions"});
  EXPECT_EQ(again.out, cached.out);

  sim_->ClearRequests();
  // "--c" adds clearCache=true to the query, and the answer then shows the new status.
  auto cleared = RunAPI({"app", "snap-revisions", "--c"});
  ASSERT_EQ(cleared.exitCode, 0) << cleared.err;
  EXPECT_THAT(Targets(), ElementsAre("GET /v1/apps/snaps/revisions?clearCache=true"));
  EXPECT_THAT(cleared.out, HasSubstr("  zz-new-app      edge       1         \n"));

  auto json = RunAPI({"app", "snap-revisions", "--json"});
  auto parsed = nlohmann::ordered_json::parse(json.out);
  // In JSON each app maps its channels to revision numbers.
  EXPECT_EQ(parsed.at("snapRevisions").at("zz-new-app").dump(), R"({"edge":1})");
}

TEST_F(AppTest, NoSnapRevisions) {
  // A null table prints a notice in text and passes through unchanged as JSON.
  sim_->SetFault("GET /v1/apps/snaps/revisions",
                 sim::Fault::WithStatus(200, R"({"snapRevisions":null})"));
  auto text = RunAPI({"app", "snap-revisions"});
  EXPECT_EQ(text.out, "No snap revisions for the organization\n");
  auto json = RunAPI({"app", "snap-revisions", "--json"});
  EXPECT_EQ(json.out, "{\"snapRevisions\":null}\n");

  // A revision given as a string where a number is expected is a decode error.
  sim_->SetFault("GET /v1/apps/snaps/revisions",
                 sim::Fault::WithStatus(200, R"({"snapRevisions":{"a":{"edge":"x"}}})"));
  auto bad = RunAPI({"app", "snap-revisions"});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_THAT(bad.err, StartsWith("Error: couldn't understand response from server: "));
}

// ---- upload ----------------------------------------------------------------------

TEST_F(AppTest, UploadSendsTheFileHandsItOverWaitsAndShowsTheNewRevision) {
  // The content covers byte values 0 to 250, including zero bytes, so a body that was not sent
  // byte for byte would fail the comparison of the received part.
  std::string content = "hsqs";
  for (int i = 0; i < 5000; ++i) content += static_cast<char>(i % 251);
  std::string path = SnapFile("acme-hello-world_1.2.0_amd64.snap", content);
  auto r = Upload({kHello, "--filename", path});
  ASSERT_EQ(r.exitCode, 0) << r.err;

  auto stored = Stored(kHello);
  ASSERT_EQ(stored.revisions.size(), 3u);
  const marshal::AppRevision& made = stored.revisions.back();
  // The new revision takes the next number, 6, and its version is taken from the file name.
  EXPECT_EQ(made.Revision, "6");
  EXPECT_EQ(made.Version, "1.2.0");
  EXPECT_EQ(made.BinaryFileSize, static_cast<std::int64_t>(content.size()));
  // Two answers "not processed" (a dot each) before the third says done.
  EXPECT_EQ(r.out, "Processing.....\n" + RevisionView(made));
  EXPECT_EQ(r.err,
            "info: Uploading to Store...\n"
            "info: Upload Finished. Submitting for processing.\n"
            "info: Done\n"
            "info: New revision created.\n");

  auto targets = Targets();
  // The seven requests are: the app lookup, the store upload, the hand-over, three status polls
  // with the same job id, and the fetch of revision 6.
  ASSERT_EQ(targets.size(), 7u);
  EXPECT_EQ(targets[0], "GET /v1/apps/acme-hello-world");
  EXPECT_EQ(targets[1], "POST /unscanned-upload/");
  EXPECT_EQ(targets[2], "POST /v1/apps/acme-hello-world/revisions");
  EXPECT_THAT(targets[3], MatchesRegex("GET /v1/apps/acme-hello-world/uploads/job-[0-9]+"));
  EXPECT_EQ(targets[4], targets[3]);
  EXPECT_EQ(targets[5], targets[3]);
  EXPECT_EQ(targets[6], "GET /v1/apps/acme-hello-world/revisions/6");

  // The store's view of the request: one file in the field "binary", as
  // octet-stream, the exact length declared, nothing of the service's.
  auto receipts = Receipts();
  ASSERT_EQ(receipts.size(), 1u);
  const sim::StoreReceipt& seen = receipts[0];
  // The boundary is 60 hexadecimal characters and is repeated in the Content-Type.
  EXPECT_THAT(seen.boundary, MatchesRegex("[0-9a-f]{60}"));
  EXPECT_EQ(seen.contentType, "multipart/form-data; boundary=" + seen.boundary);
  // The length is declared up front rather than sent chunked, and the store received exactly that
  // many bytes.
  EXPECT_FALSE(seen.chunked);
  EXPECT_EQ(seen.contentLength, seen.bytesReceived);
  ASSERT_EQ(seen.parts.size(), 1u);
  EXPECT_EQ(seen.parts[0].name, "binary");
  EXPECT_EQ(seen.parts[0].fileName, "acme-hello-world_1.2.0_amd64.snap");
  EXPECT_EQ(seen.parts[0].contentType, "application/octet-stream");
  EXPECT_EQ(seen.parts[0].head, content);

  auto requests = sim_->Requests();
  const sim::RecordedRequest& store = requests[1];
  std::vector<std::string> names;
  // Only four headers reach the store, and none of them carries the service's key pair.
  for (const auto& [name, value] : store.headers) {
    names.push_back(platform::ToLowerAscii(name));
    EXPECT_THAT(value, Not(HasSubstr(std::string(sim::demo::kAPISecret)))) << name;
    EXPECT_THAT(value, Not(HasSubstr(std::string(sim::demo::kAPIToken)))) << name;
  }
  EXPECT_THAT(names,
              ::testing::UnorderedElementsAre("host", "accept", "content-type", "content-length"));
  EXPECT_THAT(store.Header("User-Agent").value_or(""), Not(HasSubstr("norvik")));
  // The hand-over body is {"updown_id":"<id>"}. The prefix {"updown_id":" is 14 characters and the
  // closing "} is 2, so substr(14, size - 16) extracts the id.
  EXPECT_EQ(
      requests[2].body,
      R"({"updown_id":")" + requests[2].body.substr(14, requests[2].body.size() - 16) + R"("})");
  // The id is the store's upload id, and the store marks it as handed over.
  sim_->WithState([&](sim::State& s) {
    std::string id = requests[2].body.substr(14, requests[2].body.size() - 16);
    ASSERT_TRUE(s.apps.storeUploads.contains(id)) << requests[2].body;
    EXPECT_TRUE(s.apps.storeUploads.at(id).handedOver);
  });
}

// With channels, the last request releases revision 6 to them in the order given.
TEST_F(AppTest, UploadWithChannelsReleasesTheNewRevision) {
  std::string path = SnapFile("hello.snap", "snap");
  auto r = Upload({kHello, "--filename", path, "--channel", "edge,beta", "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto requests = sim_->Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().method, "POST");
  EXPECT_EQ(requests.back().target, "/v1/apps/acme-hello-world/revisions/6");
  EXPECT_EQ(requests.back().body, R"({"channels":["edge","beta"]})");
  // The release's info line comes before "New revision created.".
  EXPECT_EQ(r.err,
            "info: Uploading to Store...\n"
            "info: Upload Finished. Submitting for processing.\n"
            "info: Done\n"
            "info: Revision released.\n"
            "info: New revision created.\n");
  auto made = Stored(kHello).revisions.back();
  EXPECT_EQ(made.ChannelsText(), "edge*, beta*");
  auto json = platform::record::ToJson(made);
  // In JSON mode the processing line still precedes the revision record.
  EXPECT_EQ(r.out, "Processing.....\n" + json + "\n");
}

// Four refusals, each raised before any request: a missing file, a directory, a bad channel, and a
// missing --filename.
TEST_F(AppTest, UploadRefusalsThatSendNothing) {
  std::string missing = (home_ / "missing.snap").string();
  auto gone = Upload({kHello, "--filename", missing});
  EXPECT_EQ(gone.exitCode, 1);
  // The stat error carries the path as given.
  EXPECT_THAT(gone.err, StartsWith("Error: stat " + missing + ": no such file or directory\n"));

  auto folder = Upload({kHello, "--filename", home_.string()});
  EXPECT_THAT(folder.err, StartsWith("Error: read " + home_.string() + ": is a directory\n"));

  std::string path = SnapFile("hello.snap", "snap");
  auto channel = Upload({kHello, "--filename", path, "--channel", "edge,nightly"});
  EXPECT_THAT(channel.err, StartsWith("Error: invalid channel - nightly\n"));

  auto noFile = Upload({kHello});
  EXPECT_THAT(noFile.err, StartsWith("Error: required flag(s) \"filename\" not set\n"));

  // Neither the service nor the store saw anything.
  EXPECT_TRUE(sim_->Requests().empty());
  EXPECT_TRUE(Receipts().empty());
}

// An unknown app ends the upload after the lookup. The store is never contacted.
TEST_F(AppTest, UploadOfAnUnknownAppStopsBeforeTheStore) {
  std::string path = SnapFile("hello.snap", "snap");
  auto r = Upload({"nope", "--filename", path, "-v"});
  EXPECT_EQ(r.exitCode, 1);
  // The user sees a plain not-found message; the API error behind it appears only at debug level,
  // which -v enables.
  EXPECT_THAT(r.err, HasSubstr("Error: app with name 'nope' not found\n"));
  // The cause only at debug level.
  EXPECT_THAT(r.err, HasSubstr("debug: API Error - "));
  EXPECT_THAT(Targets(), ElementsAre("GET /v1/apps/nope"));
}

// The store's answer counts as success only when it has both successful true and a string
// upload_id. Every other answer ends the run after exactly two requests.
TEST_F(AppTest, AStoreThatRefusesEndsTheUpload) {
  std::string path = SnapFile("hello.snap", "snap");
  struct Case {
    std::string name;
    sim::Fault fault;
    std::string error;
  };
  // When the store's body decodes, it is quoted in the error. For a type mismatch, non-JSON, or a
  // dropped connection, only the "Error: " prefix is checked.
  const std::vector<Case> cases = {
      {"error status",
       sim::Fault::WithStatus(500, R"({"successful":false,"errors":[{"code":"x"}]})"),
       R"(Error: error uploading file: {"successful":false,"errors":[{"code":"x"}]})"},
      {"success without an id", sim::Fault::WithStatus(200, R"({"successful":true})"),
       R"(Error: error uploading file: {"successful":true})"},
      {"id without success", sim::Fault::WithStatus(200, R"({"upload_id":"u1"})"),
       R"(Error: error uploading file: {"upload_id":"u1"})"},
      {"wrong type", sim::Fault::WithStatus(200, R"({"upload_id":1,"successful":true})"),
       "Error: "},
      {"not JSON", sim::Fault::NonJSON("<html>busy</html>"), "Error: "},
      {"dropped connection", sim::Fault::DropConnection(), "Error: "},
  };
  for (const auto& c : cases) {
    sim_->ClearRequests();
    sim_->SetFault(kStoreRoute, c.fault);
    auto r = Upload({kHello, "--filename", path});
    EXPECT_EQ(r.exitCode, 1) << c.name;
    EXPECT_THAT(r.err, HasSubstr(c.error)) << c.name;
    EXPECT_THAT(r.err, Not(HasSubstr("Upload Finished"))) << c.name;
    // The two requests are the app lookup and the store upload; no hand-over follows.
    EXPECT_EQ(Targets().size(), 2u) << c.name;
  }
}

TEST_F(AppTest, AProcessingErrorEndsTheWaitAfterItsLine) {
  // The simulator answers "not processed" once and then reports the error.
  sim_->WithState([](sim::State& s) {
    s.apps.settings.processingPolls = 1;
    s.apps.settings.processingError = "the file is not a valid snap";
  });
  std::string path = SnapFile("hello.snap", "snap");
  auto r = Upload({kHello, "--filename", path});
  EXPECT_EQ(r.exitCode, 1);
  // One not-processed answer gives one dot past "Processing...", and the line is ended before the
  // error is printed.
  EXPECT_EQ(r.out, "Processing....\n");
  EXPECT_THAT(r.err, HasSubstr("info: Upload Finished. Submitting for processing.\n"
                               "Error: the file is not a valid snap\n"));
  EXPECT_THAT(r.err, Not(HasSubstr("Done")));
  EXPECT_THAT(Targets().back(), StartsWith("GET /v1/apps/acme-hello-world/uploads/"));
}

// A hand-over answer without uploadStatusId stops the run before any status poll and leaves
// standard output empty.
TEST_F(AppTest, AHandOverWithoutAJobToFollowFailsBeforeAnyPoll) {
  sim_->SetFault(kHandOverRoute, sim::Fault::WithStatus(200, R"({"other":"x"})"));
  std::string path = SnapFile("hello.snap", "snap");
  auto r = Upload({kHello, "--filename", path});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_THAT(r.err, HasSubstr("Error: the service did not say how to follow the processing of "
                               "the upload: its answer has no \"uploadStatusId\"\n"));
  EXPECT_EQ(r.out, "");
  for (const auto& t : Targets()) EXPECT_THAT(t, Not(HasSubstr("/uploads")));

  // A numeric uploadStatusId is a decode error, not a missing field.
  sim_->SetFault(kHandOverRoute, sim::Fault::WithStatus(200, R"({"uploadStatusId":7})"));
  auto wrongType = Upload({kHello, "--filename", path});
  EXPECT_THAT(wrongType.err, HasSubstr("Error: couldn't understand response from server: "));
}

// When the first poll fails, the processing line is ended with no dots added.
TEST_F(AppTest, FailuresDuringTheWaitEndItsLine) {
  std::string path = SnapFile("hello.snap", "snap");
  sim_->SetFault(kStatusRoute, sim::Fault::NonJSON("<html>oops</html>"));
  auto garbled = Upload({kHello, "--filename", path});
  EXPECT_EQ(garbled.exitCode, 1);
  EXPECT_EQ(garbled.out, "Processing...\n");
  EXPECT_THAT(garbled.err, HasSubstr("Error: couldn't understand response from server: "));

  // A refused poll reports the service's body as an API error.
  sim_->SetFault(kStatusRoute, sim::Fault::WithStatus(503, R"({"message":"busy"})"));
  auto refused = Upload({kHello, "--filename", path});
  EXPECT_EQ(refused.out, "Processing...\n");
  EXPECT_THAT(refused.err, HasSubstr("Error: API Error - {\"message\":\"busy\"}\n"));
}

// 48 MiB is 50331648 bytes; adding 1000 gives 50332648, the copy size that the error must report.
TEST_F(AppTest, AFileThatGrowsWhileSentFailsTheUpload) {
  // Large enough to fill the connection's buffers while the store holds off
  // reading, so that the client is still sending when the file grows.
  std::string path = (home_ / "grow.snap").string();
  { std::ofstream(path, std::ios::binary).close(); }
  constexpr std::uint64_t kSize = 48ull << 20;
  std::filesystem::resize_file(path, kSize);
  // The slow store holds off reading, so the client is still sending when the file is appended to.
  sim_->SetFault(kStoreRoute, sim::Fault::Slow(std::chrono::milliseconds(1500)));

  // The upload runs on another thread while this one waits to grow the file mid-transfer.
  auto run = std::async(std::launch::async, [&] { return Upload({kHello, "--filename", path}); });
  // Once the store has the request's head the size has been read.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Waits until the store request has arrived, with a 20-second limit so a stalled upload cannot
  // hang the test.
  while (Receipts().empty() && std::chrono::steady_clock::now() < deadline) {
    bool seen = false;
    for (const auto& t : Targets()) seen = seen || t == "POST /unscanned-upload/";
    if (seen) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  { std::ofstream(path, std::ios::binary | std::ios::app) << std::string(1000, 'x'); }
  auto r = run.get();

  EXPECT_EQ(r.exitCode, 1);
  EXPECT_THAT(r.err, HasSubstr("Error: file size (50331648) != copy size (50332648)\n"));
  EXPECT_THAT(r.err, Not(HasSubstr("Upload Finished")));
  // A failed copy hands nothing over, and the store records no finished upload.
  for (const auto& t : Targets()) EXPECT_THAT(t, Not(HasSubstr("/revisions")));
  sim_->WithState([](sim::State& s) { EXPECT_TRUE(s.apps.storeUploads.empty()); });
}

// ---- every request's failures ---------------------------------------------------

// One request of a command, and what the command does with its answer.
struct Invocation {
  // The command line whose run reaches the request under test.
  std::vector<std::string> args;
  // The simulator's route, as faults name it.
  std::string route;
  // Ignored marks a command that does not read the body, so an undecodable answer still lets it
  // succeed.
  enum class Answer { Ignored, Decoded } answer = Answer::Decoded;
  // What the command has written to standard output before that request.
  std::string outBefore{};
};

// Lists one invocation per request that the app commands make. An upload appears once for each of
// its requests, so each can be faulted on its own.
std::vector<Invocation> EveryRequest(const std::string& snap) {
  using A = Invocation::Answer;
  // The base upload arguments; the channel variant appends --channel to a copy of them.
  const std::string upload[] = {"app", "upload", kHello, "--filename", snap};
  auto uploading = [&](std::vector<std::string> more) {
    std::vector<std::string> args(std::begin(upload), std::end(upload));
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  // The simulator answers "not processed" twice before it has the revision.
  const std::string waited = "Processing.....\n";
  // Each entry's outBefore defaults to empty, for requests made before anything is printed.
  return {
      {{"app", "create", "fresh-app"}, "POST /v1/apps", A::Ignored},
      {{"app", "delete", kHello, "--revision", "3"},
       "DELETE /v1/apps/{name}/revisions/{revision}",
       A::Ignored},
      {{"app", "info", kHello}, "GET /v1/apps/{name}"},
      {{"app", "list"}, "GET /v1/apps"},
      {{"app", "list-revisions"}, "GET /v1/apps/revisions"},
      {{"app", "release", kHello, "--revision", "5", "--channel", "edge"},
       "POST /v1/apps/{name}/revisions/{revision}"},
      {{"app", "snap-revisions", "--c"}, "GET /v1/apps/snaps/revisions"},
      {uploading({}), kHandOverRoute},
      {uploading({}), kStatusRoute, A::Decoded, "Processing...\n"},
      {uploading({}), "GET /v1/apps/{name}/revisions/{revision}", A::Decoded, waited},
      {uploading({"--channel", "edge"}), "POST /v1/apps/{name}/revisions/{revision}", A::Decoded,
       waited},
  };
}

// Upload invocations share their first argument, so the route is added to tell their traces apart.
std::string Name(const Invocation& inv) {
  std::string name = inv.args[1];
  if (inv.args[1] == "upload") name += " (" + inv.route + ")";
  return name;
}

// For every request, a 503 body is quoted verbatim, and standard output holds only what preceded
// the request.
TEST_F(AppTest, APIErrorsAreReportedAsTheServiceSaidThem) {
  for (const auto& inv : EveryRequest(SnapFile("hello.snap", "snap"))) {
    SCOPED_TRACE(Name(inv));
    sim_->SetFault(inv.route, sim::Fault::WithStatus(503, R"({"message":"down for repairs"})"));
    auto r = RunUnpaused(inv.args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr("Error: API Error - {\"message\":\"down for repairs\"}\n"));
    EXPECT_EQ(r.out, inv.outBefore);
    EXPECT_THAT(r.err, Not(HasSubstr("New revision created.")));
    // Cleared each round so that one fault does not leak into the next invocation.
    sim_->ClearFaults();
  }
}

// Commands that decode the answer quote the raw body; those that ignore it succeed.
TEST_F(AppTest, UndecodableAnswers) {
  for (const auto& inv : EveryRequest(SnapFile("hello.snap", "snap"))) {
    SCOPED_TRACE(Name(inv));
    sim_->SetFault(inv.route, sim::Fault::NonJSON("<html>maintenance</html>"));
    auto r = RunUnpaused(inv.args);
    if (inv.answer == Invocation::Answer::Ignored) {
      EXPECT_EQ(r.exitCode, 0) << r.err;
    } else {
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_THAT(r.err, HasSubstr("Error: couldn't understand response from server: "));
      EXPECT_THAT(r.err, HasSubstr(" - response: <html>maintenance</html>\n"));
      EXPECT_EQ(r.out, inv.outBefore);
    }
    sim_->ClearFaults();
  }
}

// A dropped connection fails every request, including those whose answer would be ignored.
TEST_F(AppTest, DroppedConnections) {
  for (const auto& inv : EveryRequest(SnapFile("hello.snap", "snap"))) {
    SCOPED_TRACE(Name(inv));
    sim_->SetFault(inv.route, sim::Fault::DropConnection());
    auto r = RunUnpaused(inv.args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr("Error: error sending request to server - "));
    EXPECT_EQ(r.out, inv.outBefore);
    sim_->ClearFaults();
  }
}

// Whatever keeps the app from being read, the upload names the app and goes
// no further.
TEST_F(AppTest, UploadReportsAnyFailureToReadTheAppAsNotFound) {
  // Whatever the lookup fault, the upload reports the app as not found and sends nothing after the
  // lookup.
  std::string path = SnapFile("hello.snap", "snap");
  for (auto fault : {sim::Fault::WithStatus(503, R"({"message":"busy"})"),
                     sim::Fault::NonJSON("<html>x</html>"), sim::Fault::DropConnection()}) {
    sim_->ClearRequests();
    sim_->SetFault("GET /v1/apps/{name}", fault);
    auto r = Upload({kHello, "--filename", path});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, StartsWith("Error: app with name 'acme-hello-world' not found\n"));
    EXPECT_THAT(Targets(), ElementsAre("GET /v1/apps/acme-hello-world"));
  }
  // The store was never contacted in any of the three runs.
  EXPECT_TRUE(Receipts().empty());
}

// Checks the upload and release help texts for their usage lines, examples and flag descriptions.
TEST_F(AppTest, HelpOfTheUploadAndReleaseCommands) {
  auto upload = Run({"app", "upload", "--help"});
  EXPECT_THAT(upload.out,
              AllOf(StartsWith("Uploads a new app revision of your app, optionally releasing it "
                               "to one or more channels.\n"),
                    HasSubstr("norvik app upload acme-hello-world --filename"),
                    HasSubstr("--channel edge,beta"), HasSubstr("`norvik app release`"),
                    HasSubstr("--filename string"), HasSubstr("Filename to upload (required)")));
  auto release = Run({"app", "release", "--help"});
  EXPECT_THAT(release.out,
              AllOf(HasSubstr("release APP_NAME --revision REVISION --channel CHANNEL"),
                    HasSubstr("One or more channels to release the revision to, comma-delimited "
                              "(required)")));
  // snap-revisions documents its single-letter --c flag in the help.
  auto snaps = Run({"app", "snap-revisions", "--help"});
  EXPECT_THAT(snaps.out, HasSubstr("--c "));
  EXPECT_THAT(snaps.out, HasSubstr("clear previously cached snap revisions"));
}

}  // namespace
}  // namespace norvik::testing
