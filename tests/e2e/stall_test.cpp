// A service that falls silent: a stalled answer ends the command once the
// stall time has passed, and an answer that is slow but keeps moving is never
// cut, however long it takes in all.
#include <gmock/gmock.h>

#include <chrono>
#include <filesystem>
#include <set>

#include "e2e/harness.h"
#include "sim/demo.h"
#include "sim/demo_fleet.h"
#include "sim/routes_logs.h"

namespace norvik::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const std::string kSerial(sim::demo::kFullGateway);
constexpr const char* kPollRoute = "GET /v1/gateways/{serial}/logs/{requestId}";

// The stall time of these runs, and how much longer the simulator stays
// silent (its silences end early when the test's simulator stops).
constexpr auto kStallTime = 1s;
constexpr auto kSilence = 120s;

class StallTest : public E2E {
 protected:
  ProcessResult RunTimed(const std::vector<std::string>& args, Clock::duration& elapsed) {
    auto start = Clock::now();
    auto r =
        RunAPI(args, {{"NORVIK_STALL_TIMEOUT_SECONDS", "1"}, {"NORVIK_LOG_POLL_INTERVAL_MS", "0"}});
    elapsed = Clock::now() - start;
    return r;
  }

  void SetLogArchive(int polls, std::uint64_t generatedBytes) {
    sim_->WithState([&](sim::State& s) {
      s.logs.settings.pollsBeforeReady = polls;
      s.logs.settings.generatedBytes = generatedBytes;
    });
  }

  std::set<std::string> WorkingDirEntries() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(home_)) names.insert(e.path().filename().string());
    return names;
  }
};

TEST_F(StallTest, AStalledAnswerFailsOnceTheStallTimeHasPassed) {
  const std::string gateways = sim_->Endpoint() + "/gateways";
  const std::string listing = gateways + "?includeLastMetrics=false";
  const std::string polls = gateways + "/" + kSerial + "/logs/";
  struct Case {
    const char* name;
    const char* route;
    sim::Fault fault;
    std::vector<std::string> args;
    // The error line up to the URL's end, which may hold a request id.
    std::string start;
  };
  const Case cases[] = {
      {"nothing at all",
       "GET /v1/gateways",
       sim::Fault::Stalled(kSilence),
       {"gateway", "list"},
       "Error: error sending request to server - Get \"" + listing + "\""},
      {"the head, then nothing",
       "GET /v1/gateways",
       sim::Fault::Stalled(kSilence, true),
       {"gateway", "list"},
       "Error: error sending request to server - Get \"" + listing + "\""},
      {"a poll of the log request",
       kPollRoute,
       sim::Fault::Stalled(kSilence),
       {"gateway", "logs", kSerial},
       "Error: error sending request to server - Get \"" + polls},
      // Once the archive's head is in, the body is being stored: a cut there
      // is a failed download, and its partial file goes.
      {"the archive's head, then nothing",
       kPollRoute,
       sim::Fault::Stalled(kSilence, true),
       {"gateway", "logs", kSerial},
       "Error: error writing downloaded logs: Get \"" + polls},
  };
  SetLogArchive(0, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim_->ClearFaults();
    sim_->SetFault(c.route, c.fault);
    Clock::duration elapsed{};
    auto r = RunTimed(c.args, elapsed);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, StartsWith(c.start));
    const std::string firstLine = r.err.substr(0, r.err.find('\n') + 1);
    EXPECT_THAT(firstLine, EndsWith("\": no data received or sent for 1s\n"));
    EXPECT_THAT(r.err, Not(HasSubstr("Log file written")));
    EXPECT_GE(elapsed, kStallTime);
    // Given up after the stall time, not after the simulator's silence.
    EXPECT_LT(elapsed, 30s);
    EXPECT_TRUE(WorkingDirEntries().empty());
  }
}

TEST_F(StallTest, ASlowDownloadThatKeepsMovingIsNotCut) {
  // 16 KiB of log text in 2 KiB pieces, a quarter of a second before each:
  // well over the stall time in all, never silent for as long.
  constexpr std::uint64_t kText = 16 * 1024;
  SetLogArchive(0, kText);
  sim_->SetFault(kPollRoute, sim::Fault::Trickled(2048, 250ms));
  Clock::duration elapsed{};
  auto r = RunTimed({"gateway", "logs", kSerial}, elapsed);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_GT(elapsed, 2 * kStallTime);

  auto entries = WorkingDirEntries();
  ASSERT_EQ(entries.size(), 1u);
  std::string expected;
  sim::GeneratedLogArchive archive(kSerial, kText);
  while (archive.Next(expected)) {
  }
  EXPECT_EQ(ReadFile(home_ / *entries.begin()), expected);
}

}  // namespace
}  // namespace norvik::testing
