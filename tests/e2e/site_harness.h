// What the end-to-end tests of the site commands share: the simulator's
// clock fixed at one instant, so that next openings and the times of changes
// do not depend on the day the tests run, and runs with answers on standard
// input.
#pragma once

#include <string>
#include <vector>

#include "e2e/harness.h"
#include "platform/time.h"
#include "sim/demo.h"
#include "sim/demo_fleet.h"
#include "sim/demo_sites.h"

namespace norvik::testing {

// Wednesday 2024-04-10, 08:20 UTC: Harbor's weekly window (Monday 23:00,
// 8 hours) is closed, Office's ongoing one open.
inline constexpr std::string_view kSiteTestNow = "2024-04-10T08:20:00Z";

class SiteE2E : public E2E {
 protected:
  void SetUp() override {
    E2E::SetUp();
    const platform::Time now = platform::Time::ParseRFC3339(kSiteTestNow).value();
    sim_->WithState([now](sim::State& s) { s.sites.clock = [now] { return now; }; });
  }

  // In API mode with the demo key pair, with `input` on standard input.
  ProcessResult RunWithAnswers(const std::vector<std::string>& args, const std::string& input) {
    return Run(args,
               {{"NORVIK_API_TOKEN", std::string(sim::demo::kAPIToken)},
                {"NORVIK_API_SECRET", std::string(sim::demo::kAPISecret)}},
               input);
  }

  // The requests that reached the site routes, in order.
  std::vector<sim::RecordedRequest> SiteRequests() {
    std::vector<sim::RecordedRequest> out;
    for (auto& r : sim_->Requests()) {
      if (r.path.starts_with("/v1/sites")) out.push_back(std::move(r));
    }
    return out;
  }

  sim::RecordedRequest OnlyRequest() {
    auto requests = SiteRequests();
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? sim::RecordedRequest{} : requests.back();
  }

  // The site as the simulator keeps it.
  std::optional<sim::StoredSite> Stored(std::string_view name) {
    std::optional<sim::StoredSite> out;
    sim_->WithState([&](sim::State& s) {
      if (const sim::StoredSite* site =
              s.sites.Find(std::string(sim::demo::kOrganizationID), std::string(name))) {
        out = *site;
      }
    });
    return out;
  }

  marshal::Gateway Gateway(std::string_view serial) {
    marshal::Gateway gw;
    sim_->WithState([&](sim::State& s) { gw = s.fleet.Gateways().at(std::string(serial)); });
    return gw;
  }
};

}  // namespace norvik::testing
