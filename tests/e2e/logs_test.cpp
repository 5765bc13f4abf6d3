// `gateway logs` end to end: the log request, the polls, the archive saved
// in the working directory, and every way the exchange can fail.
#include "cmd/gateway/logs.h"

#include <gmock/gmock.h>
#include <re2/re2.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <set>
#include <thread>

#include "e2e/harness.h"
#include "marshal/gateway.h"
#include "marshal/gateway_log_request.h"
#include "platform/record.h"
#include "platform/time.h"
#include "sim/demo.h"
#include "sim/demo_fleet.h"

namespace norvik::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// The gateway most tests ask for. Its text is also written out by hand in the expected paths and
// in the partial-file pattern below, so changing it means changing those too.
constexpr const char* kSerial = "C100AB2112-00001";
// Route keys for sim_->SetFault. A fault on the poll route applies to every poll, the not-ready
// answers included, not just the one that carries the archive.
constexpr const char* kCreateRoute = "POST /v1/gateways/{serial}/logs";
constexpr const char* kPollRoute = "GET /v1/gateways/{serial}/logs/{requestId}";

// Every run here uses API mode, except where a test calls Run or RunWithOptions itself, and works
// in the fixture's home folder.
class LogsTest : public E2E {
 protected:
  // No pause between polls, so the test does not wait.
  ProcessResult RunLogs(std::vector<std::string> args) {
    // The caller passes only what follows `norvik gateway logs`; the subcommand words are put in
    // front here.
    args.insert(args.begin(), {"gateway", "logs"});
    // The zero interval removes the pause between polls, so a test that sets several not-ready
    // answers still runs at once.
    return RunAPI(args, {{"NORVIK_LOG_POLL_INTERVAL_MS", "0"}});
  }

  // The number of not-ready answers before the archive is served. A run makes polls+1 GETs and
  // prints 3+polls dots: SetPolls(3) gives 4 polls and "Requesting logs......".
  void SetPolls(int polls) {
    sim_->WithState([&](sim::State& s) { s.logs.settings.pollsBeforeReady = polls; });
  }
  // Zero keeps the small archive held in memory. Any other value makes the simulator generate and
  // stream an archive of that many bytes.
  void SetGeneratedArchive(std::uint64_t bytes) {
    sim_->WithState([&](sim::State& s) { s.logs.settings.generatedBytes = bytes; });
  }

  // Everything in the working directory (the fixture's home folder).
  std::set<std::string> WorkingDirEntries() const {
    std::set<std::string> names;
    // A std::set, so the names come back sorted and a test with a single file can take *begin().
    for (const auto& e : fs::directory_iterator(home_)) names.insert(e.path().filename().string());
    return names;
  }

  // This declaration hides the harness's one-argument RequestsTo inside LogsTest. Creations and
  // polls share the "/v1/gateways/" prefix, so the method alone tells them apart.
  std::vector<sim::RecordedRequest> RequestsTo(std::string_view method, std::string_view prefix) {
    std::vector<sim::RecordedRequest> out;
    for (auto& r : sim_->Requests()) {
      if (r.method == method && r.path.starts_with(prefix)) out.push_back(r);
    }
    return out;
  }
  std::vector<sim::RecordedRequest> Polls() { return RequestsTo("GET", "/v1/gateways/"); }
  std::vector<sim::RecordedRequest> Creations() { return RequestsTo("POST", "/v1/gateways/"); }

  // The archive the simulator holds for the one log request made.
  std::string TheArchive() {
    std::string archive;
    sim_->WithState([&](sim::State& s) {
      // More than one stored request means a test made an extra creation, and TheArchive would
      // then pick an arbitrary one.
      EXPECT_EQ(s.logs.requests.size(), 1u);
      if (!s.logs.requests.empty()) archive = s.logs.requests.begin()->second.archive;
    });
    return archive;
  }

  // Makes the creation answer with this record instead of its own.
  void AnswerCreationWith(const marshal::GatewayLogRequest& record) {
    // The command then polls the serial and ID in this record rather than those of the gateway it
    // asked for.
    sim_->SetFault(kCreateRoute, sim::Fault::WithStatus(201, platform::record::ToJson(record)));
  }
};

// The file name of a download made between `before` and `after`.
void ExpectNamedAtDownloadTime(const std::string& name, const std::string& serial,
                               const platform::Time& before, const platform::Time& after) {
  // The name must be the serial, an underscore, exactly 14 digits and ".gz", and nothing else.
  EXPECT_TRUE(RE2::FullMatch(name, RE2::QuoteMeta(serial) + R"(_\d{14}\.gz)")) << name;
  // This is a string comparison. Because the timestamp part has a fixed width, the name sorts
  // between the names LogFileName gives for the moments just before and just after the run.
  EXPECT_GE(name, cmd::gateway::LogFileName(serial, before));
  EXPECT_LE(name, cmd::gateway::LogFileName(serial, after));
}

TEST_F(LogsTest, PollsUntilReadyThenSavesTheArchive) {
  // Three not-ready answers and then the archive: 4 polls, and 6 dots on standard output.
  SetPolls(3);
  auto before = platform::Time::Now();
  auto r = RunLogs({kSerial});
  auto after = platform::Time::Now();
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // On success the dots are followed by two newlines. The failing runs below print only one.
  EXPECT_EQ(r.out, "Requesting logs......\n\n");

  auto entries = WorkingDirEntries();
  ASSERT_EQ(entries.size(), 1u);
  const std::string name = *entries.begin();
  ExpectNamedAtDownloadTime(name, kSerial, before, after);
  EXPECT_EQ(r.err, "info: Log file written to " + name + "\n");
  const std::string archive = TheArchive();
  ASSERT_FALSE(archive.empty());
  // The saved file must hold the simulator's archive byte for byte.
  EXPECT_EQ(ReadFile(home_ / name), archive);

  auto creations = Creations();
  ASSERT_EQ(creations.size(), 1u);
  EXPECT_EQ(creations[0].path, "/v1/gateways/C100AB2112-00001/logs");
  // With no flags, the body carries the default duration and an empty unit.
  EXPECT_EQ(creations[0].body, R"({"logType":"lastHour","unit":""})");
  EXPECT_EQ(creations[0].Header("Content-Type"), "application/json; charset=utf-8");

  std::string id;
  // The simulator's requests are keyed by the pair (serial, request ID), so .second is the ID that
  // every poll must use.
  sim_->WithState([&](sim::State& s) { id = s.logs.requests.begin()->first.second; });
  auto polls = Polls();
  ASSERT_EQ(polls.size(), 4u);
  for (const auto& p : polls) {
    EXPECT_EQ(p.target, "/v1/gateways/C100AB2112-00001/logs/" + id);
    EXPECT_EQ(p.Header("X-Norvik-Api-Token"), std::string(sim::demo::kAPIToken));
    EXPECT_TRUE(p.HasHeader("X-Norvik-Client"));
  }
}

TEST_F(LogsTest, OnlyTheCreationGoesThroughTheCallLog) {
  // The polls are sent beside the call layer, like every request that
  // bypasses it, and write no call line of their own.
  SetPolls(2);
  // --verbose makes the command write a "Halvora call" debug line for each request that goes
  // through the call layer.
  auto r = RunLogs({kSerial, "--verbose"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // SetPolls(2) gives three polls, none of which may add a call line.
  ASSERT_EQ(Polls().size(), 3u);
  const std::string creation =
      "debug: Halvora call POST " + sim_->Endpoint() + "/gateways/" + kSerial + "/logs\n";
  EXPECT_THAT(r.err, HasSubstr(creation));
  std::size_t lines = 0;
  // Counts each occurrence, starting each search one character after the last match.
  for (std::size_t at = r.err.find("Halvora call"); at != std::string::npos;
       at = r.err.find("Halvora call", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 1u) << r.err;
  EXPECT_THAT(r.err, HasSubstr("info: Log file written to "));
}

TEST_F(LogsTest, EveryGatewayOfTheListingHasItsLogs) {
  SetPolls(0);
  std::vector<std::string> serials;
  // Only gateways of the demo organization are collected, because the API credentials belong to
  // it.
  sim_->WithState([&](sim::State& s) {
    for (const auto& [serial, gateway] : s.fleet.Gateways()) {
      if (gateway.OrganizationID == sim::demo::kOrganizationID) serials.push_back(serial);
    }
  });
  // At least two are needed so that several files are saved side by side.
  ASSERT_GE(serials.size(), 2u);
  auto list = RunAPI({"gateway", "list"});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  for (const auto& serial : serials) {
    SCOPED_TRACE(serial);
    EXPECT_THAT(list.out, HasSubstr(serial));
    auto r = RunLogs({serial});
    EXPECT_EQ(r.exitCode, 0) << r.err;
  }
  // Each serial yields its own file, since the serial is part of the name.
  EXPECT_EQ(WorkingDirEntries().size(), serials.size());
}

TEST_F(LogsTest, AGatewayOfAnotherOrganizationHasNoLogsForUs) {
  marshal::Gateway other;
  other.Serial = "C900AB2112-00009";
  other.OrganizationID = "another-organization";
  // The gateway exists in the fleet but under another organization, so the creation must be
  // refused as not_found.
  sim_->WithState([&](sim::State& s) { s.fleet.Put(other); });
  auto r = RunLogs({other.Serial});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_THAT(r.err, StartsWith("Error: API Error - {\"error\":\"not_found\",\"message\":\"gateway "
                                "\\\"C900AB2112-00009\\\" not found\"}\n"));
  // A failed creation must not lead to any poll.
  EXPECT_TRUE(Polls().empty());
}

TEST_F(LogsTest, AnInterruptedDownloadLeavesNoFile) {
  // A large archive sent slowly: the download is still under way when the
  // user gives up.
  const RE2 partial(R"(\.C100AB2112-00001_\d{14}\.gz\.part-[a-z0-9]{8})");
  for (int signo : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(::strsignal(signo));
    SetPolls(0);
    // 200 MiB sent in 64 KiB pieces every 20 ms is about 3.2 MiB/s, roughly a minute in all. The
    // signal therefore lands mid-download.
    SetGeneratedArchive(std::uint64_t{200} << 20);
    sim_->SetFault(kPollRoute, sim::Fault::Trickled(64 * 1024, std::chrono::milliseconds(20)));
    bool sawPartialFile = false;
    ProcessOptions options;
    // Runs while the child is alive. It waits up to 30 s for the partial file to appear, then
    // sends the signal either way, and sawPartialFile records whether the download had really
    // begun.
    options.whileRunning = [&](pid_t child) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (!sawPartialFile && std::chrono::steady_clock::now() < deadline) {
        for (const auto& name : WorkingDirEntries()) {
          if (RE2::FullMatch(name, partial)) sawPartialFile = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      ::kill(child, signo);
    };
    auto r = RunWithOptions({"gateway", "logs", kSerial},
                            {{"NORVIK_API_TOKEN", std::string(sim::demo::kAPIToken)},
                             {"NORVIK_API_SECRET", std::string(sim::demo::kAPISecret)},
                             {"NORVIK_LOG_POLL_INTERVAL_MS", "0"}},
                            std::move(options));
    EXPECT_TRUE(sawPartialFile);
    // Ended by the signal, as it would have been without the clean-up.
    EXPECT_EQ(r.exitCode, 128 + signo);
    EXPECT_THAT(r.err, Not(HasSubstr("Log file written")));
    // The partial file must have been removed before the process ended.
    EXPECT_TRUE(WorkingDirEntries().empty());
  }
}

TEST_F(LogsTest, EveryPollIsReadOutSoOneConnectionServesThemAll) {
  // A not-ready answer left unread would force the client to drop its
  // connection and open another for the next poll.
  // (The simulator serves at most five requests on one connection: the
  // creation and four polls.)
  SetPolls(3);
  auto r = RunLogs({kSerial});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto requests = sim_->Requests();
  ASSERT_EQ(requests.size(), 5u);
  std::set<int> ports;
  // The client's source port for each request. A single port means a single connection.
  for (const auto& q : requests) ports.insert(q.remotePort);
  EXPECT_EQ(ports.size(), 1u);
  // Zero would mean no port was recorded, which would make the single-port check meaningless.
  EXPECT_NE(*ports.begin(), 0);
}

TEST_F(LogsTest, SignedInUserPollsWithTheAccessToken) {
  SetPolls(1);
  // Run, not RunAPI, is used, so the token file that SignIn writes supplies the credentials.
  SignIn();
  auto r = Run({"gateway", "logs", kSerial}, {{"NORVIK_LOG_POLL_INTERVAL_MS", "0"}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto polls = Polls();
  ASSERT_EQ(polls.size(), 2u);
  for (const auto& p : polls) {
    // Each poll must carry the same kind of credential as the creation.
    EXPECT_TRUE(p.HasHeader("X-Norvik-Auth-Token"));
    EXPECT_FALSE(p.HasHeader("X-Norvik-Api-Token"));
  }
}

TEST_F(LogsTest, SilentModeKeepsTheProgressButNotTheLogLine) {
  SetPolls(1);
  auto r = RunLogs({kSerial, "--silent"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Even in silent mode, the dots still go to standard output.
  EXPECT_EQ(r.out, "Requesting logs....\n\n");
  // The "Log file written" info line is the part that silent mode drops.
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(WorkingDirEntries().size(), 1u);
}

// On a terminal the download shows the store upload's progress line on
// standard error, below the dots; never in silent or JSON mode, never on a
// pipe (the test above has nothing but the log line there).
TEST_F(LogsTest, ADownloadShowsItsProgressOnATerminal) {
  struct Case {
    const char* name;
    std::vector<std::string> flags;
    bool shown;
  };
  const Case cases[] = {
      {"plain", {}, true},
      {"silent", {"--silent"}, false},
      {"JSON", {"--json"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetPolls(1);
    // 1 MiB is enough for at least one progress line to be drawn.
    SetGeneratedArchive(std::uint64_t{1} << 20);
    std::vector<std::string> args = {"gateway", "logs", kSerial};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    ProcessOptions options;
    // Standard error is attached to a terminal; standard output stays a pipe. TERM=dumb is set for
    // the run.
    options.errorToTerminal = true;
    auto r = RunWithOptions(args,
                            {{"NORVIK_API_TOKEN", std::string(sim::demo::kAPIToken)},
                             {"NORVIK_API_SECRET", std::string(sim::demo::kAPISecret)},
                             {"NORVIK_LOG_POLL_INTERVAL_MS", "0"},
                             {"TERM", "dumb"}},
                            std::move(options));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Requesting logs....\n\n");
    if (c.shown) {
      // Drawn in place, ending at the whole archive (a little over 1 MiB).
      EXPECT_THAT(r.err, HasSubstr("\rDownloading "));
      EXPECT_THAT(r.err, HasSubstr(" of 1.0 MiB  "));
    } else {
      EXPECT_THAT(r.err, Not(HasSubstr("Downloading")));
    }
    // Removes each case's archive so the next case starts with an empty working directory.
    for (const auto& name : WorkingDirEntries()) fs::remove(home_ / name);
  }
}

TEST_F(LogsTest, FlagsGoIntoTheRequestBody) {
  SetPolls(0);
  auto r = RunLogs({kSerial, "--duration", "all", "--unit", "snap.norvik-agent.daemon.service"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // No not-ready answers, so only the three base dots.
  EXPECT_EQ(r.out, "Requesting logs...\n\n");
  auto creations = Creations();
  ASSERT_EQ(creations.size(), 1u);
  // --duration becomes logType, and --unit is sent as given.
  EXPECT_EQ(creations[0].body, R"({"logType":"all","unit":"snap.norvik-agent.daemon.service"})");
}

TEST_F(LogsTest, TheServiceRejectsAnUnknownDuration) {
  // The duration is not checked on the client side. The service's bad_request is what rejects it.
  auto r = RunLogs({kSerial, "--duration", "yesterday"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_THAT(r.err, StartsWith("Error: API Error - {\"error\":\"bad_request\",\"message\":"
                                "\"invalid log type \\\"yesterday\\\""));
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(Polls().empty());
}

TEST_F(LogsTest, TheFileIsNamedAfterTheSerialInTheAnswerAndKeptAsReceived) {
  // The service answers for another gateway than the one asked for; the
  // archive (not gzip at all here) is saved byte for byte.
  const std::string bytes("not decompressed \x00\xff\x1f\x8b", 21);
  // The entry is stored under the pair named in the forged answer, so the poll for it finds this
  // archive.
  sim_->WithState([&](sim::State& s) {
    sim::LogRequestEntry entry;
    entry.record.Serial = "12345678";
    entry.record.ID = "fixed-id";
    entry.organization = std::string(sim::demo::kOrganizationID);
    entry.archive = bytes;
    s.logs.requests[{"12345678", "fixed-id"}] = entry;
  });
  marshal::GatewayLogRequest answer;
  answer.Serial = "12345678";
  answer.ID = "fixed-id";
  AnswerCreationWith(answer);

  auto before = platform::Time::Now();
  auto r = RunLogs({kSerial});
  auto after = platform::Time::Now();
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto entries = WorkingDirEntries();
  ASSERT_EQ(entries.size(), 1u);
  // The name follows the serial in the answer, not the serial on the command line.
  ExpectNamedAtDownloadTime(*entries.begin(), "12345678", before, after);
  EXPECT_EQ(ReadFile(home_ / *entries.begin()), bytes);
  auto polls = Polls();
  ASSERT_EQ(polls.size(), 1u);
  EXPECT_EQ(polls[0].target, "/v1/gateways/12345678/logs/fixed-id");
}

TEST_F(LogsTest, ACutDownloadFailsAndLeavesNoFile) {
  struct Case {
    const char* name;
    int polls;
    // Zero means the small archive held in memory.
    std::uint64_t generated;  // 0: the small archive held in memory
  };
  const Case cases[] = {
      {"small archive", 0, 0},
      {"streamed archive", 0, 300 * 1024},
      // The not-ready answers are cut too; only the archive's cut counts.
      {"after cut not-ready answers", 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim_->ClearRequests();
    SetPolls(c.polls);
    SetGeneratedArchive(c.generated);
    // Every poll answer's body is cut short.
    sim_->SetFault(kPollRoute, sim::Fault::TruncatedBody());
    auto r = RunLogs({kSerial});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, StartsWith("Error: error writing downloaded logs: Get \"" +
                                  sim_->Endpoint() + "/gateways/C100AB2112-00001/logs/"));
    EXPECT_THAT(r.err, Not(HasSubstr("Log file written")));
    // Failure leaves the dots line without the blank line. For example, 2 polls give 5 dots and
    // one newline.
    EXPECT_EQ(r.out, "Requesting logs" + std::string(3 + c.polls, '.') + "\n");
    // Each not-ready answer was read despite the cut, and the archive poll came last.
    EXPECT_EQ(Polls().size(), static_cast<std::size_t>(c.polls + 1));
    EXPECT_TRUE(WorkingDirEntries().empty());
  }
}

TEST_F(LogsTest, AFailureStatusWhilePollingIsAnAPIError) {
  struct Case {
    sim::Fault fault;
    std::string error;
  };
  const Case cases[] = {
      {sim::Fault::WithStatus(404, "  {\"error\":\"not_found\",\"message\":\"expired\"}\n"),
       "Error: API Error - {\"error\":\"not_found\",\"message\":\"expired\"}\n"},
      {sim::Fault::WithEmptyBody(503),
       "Error: API Error - Status: 503, Message: 503 Service Unavailable\n"},
      {sim::Fault::WithStatus(500, "bad \x1b[2J gateway", "text/plain"),
       "Error: API Error - bad \\x1b[2J gateway\n"},
      // No Location: not a redirect, just a status the command does not expect.
      {sim::Fault::WithEmptyBody(304),
       "Error: API Error - Status: 304, Message: 304 Not Modified\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    sim_->ClearRequests();
    // Two not-ready answers are set, but the fault answers the very first poll, so only one poll
    // is made.
    SetPolls(2);
    sim_->SetFault(kPollRoute, c.fault);
    auto r = RunLogs({kSerial});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, StartsWith(c.error));
    // Only the base dots: the failure ends the run before any not-ready dot is printed.
    EXPECT_EQ(r.out, "Requesting logs...\n");
    EXPECT_EQ(Polls().size(), 1u);
    EXPECT_TRUE(WorkingDirEntries().empty());
  }
}

TEST_F(LogsTest, ATransportFailureWhilePollingIsASendError) {
  const sim::Fault faults[] = {
      sim::Fault::DropConnection(),
      sim::Fault::RedirectTo(sim_->Endpoint() + "/elsewhere"),
  };
  for (const auto& fault : faults) {
    sim_->ClearRequests();
    sim_->SetFault(kPollRoute, fault);
    auto r = RunLogs({kSerial});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, StartsWith("Error: error sending request to server - Get \"" +
                                  sim_->Endpoint() + "/gateways/C100AB2112-00001/logs/"));
    EXPECT_EQ(r.out, "Requesting logs...\n");
    EXPECT_TRUE(WorkingDirEntries().empty());
  }
}

TEST_F(LogsTest, AnUnsafeSerialInTheAnswerWritesNothing) {
  struct Case {
    std::string serial;
    std::string shown;
  };
  const Case cases[] = {
      {"../x", "\"../x\""}, {"a/b", "\"a/b\""},       {".", "\".\""},
      {"..", "\"..\""},     {"/tmp/x", "\"/tmp/x\""}, {std::string("a\0b", 3), "\"a\\x00b\""},
  };
  // "../x" would land in the parent directory, so the parent is checked as well.
  const fs::path parent = home_.parent_path();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    sim_->ClearRequests();
    marshal::GatewayLogRequest answer;
    answer.Serial = c.serial;
    answer.ID = "r-1";
    AnswerCreationWith(answer);
    auto r = RunLogs({kSerial});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, StartsWith("Error: serial " + c.shown +
                                  " in the service's answer cannot be used as a file name\n"));
    EXPECT_EQ(r.out, "");
    // The unusable serial is rejected before any poll.
    EXPECT_TRUE(Polls().empty());
    EXPECT_TRUE(WorkingDirEntries().empty());
  }
  // Nothing appeared beside the working directory either.
  for (const auto& e : fs::directory_iterator(parent)) {
    EXPECT_FALSE(RE2::FullMatch(e.path().filename().string(), R"(x_\d{14}\.gz)")) << e.path();
  }
}

TEST_F(LogsTest, ErrorsOfTheCreation) {
  struct Case {
    std::vector<std::string> args;
    std::optional<sim::Fault> fault;
    std::string error;
  };
  const Case cases[] = {
      {{}, std::nullopt, "Error: requires a gateway serial number\n"},
      {{kSerial, "12345678"},
       std::nullopt,
       "Error: allows only a gateway serial number as argument\n"},
      {{"not-a-serial"}, std::nullopt, "Error: invalid gateway specified: not-a-serial\n"},
      {{"99999999"},
       std::nullopt,
       "Error: API Error - {\"error\":\"not_found\",\"message\":\"gateway \\\"99999999\\\" not "
       "found\"}\n"},
      {{kSerial},
       sim::Fault::NonJSON("<html>down</html>"),
       "Error: couldn't understand response from server: " + sim_->Endpoint() +
           "/gateways/C100AB2112-00001/logs - response: <html>down</html>\n"},
      {{kSerial},
       sim::Fault::WithStatus(201, R"({"serial":["C100AB2112-00001"]})"),
       "Error: couldn't understand response from server: " + sim_->Endpoint() +
           "/gateways/C100AB2112-00001/logs - response: {\"serial\":[\"C100AB2112-00001\"]}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    sim_->ClearRequests();
    // Clears any fault a previous case set on the creation route, so it cannot carry over to a
    // case without one.
    sim_->ClearFaults();
    if (c.fault) sim_->SetFault(kCreateRoute, *c.fault);
    auto r = RunLogs(c.args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, StartsWith(c.error));
    // Every one of these errors, the service's included, is followed by the usage text.
    EXPECT_THAT(r.err, HasSubstr("Usage:\n  norvik gateway logs SERIAL_NUMBER [flags]\n"));
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(Polls().empty());
    EXPECT_TRUE(WorkingDirEntries().empty());
  }
}

}  // namespace
}  // namespace norvik::testing
