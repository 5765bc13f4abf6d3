// The site views of the demo organization, compared with reviewed texts
// character for character, with the simulator's clock fixed so that next
// openings stay the same. UPDATE_GOLDEN=1 writes the texts afresh instead
// (review the difference before committing it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "e2e/site_harness.h"

namespace norvik::testing {
namespace {

struct Golden {
  std::string file;
  std::vector<std::string> args;
};

std::vector<Golden> Goldens() {
  namespace d = sim::demo;
  auto info = [](std::string_view site) {
    return std::vector<std::string>{"site", "info", std::string(site)};
  };
  return {
      {"site_list.txt", {"site", "list"}},
      {"site_harbor.txt", info(d::kWeeklySite)},
      {"site_lab_north.txt", info(d::kMonthlySite)},
      {"site_warehouse_east.txt", info(d::kMonthlyDaySite)},
      {"site_depot_south.txt", info(d::kQuarterlySite)},
      {"site_plant_west.txt", info(d::kQuarterlyWeekdaySite)},
      {"site_office.txt", info(d::kOngoingSite)},
      {"site_health_harbor.txt", {"site", "health", std::string(d::kWeeklySite)}},
      {"site_configurations_harbor.txt",
       {"site", "configuration", "list", std::string(d::kWeeklySite)}},
  };
}

class SiteGoldenTest : public SiteE2E, public ::testing::WithParamInterface<Golden> {};

TEST_P(SiteGoldenTest, MatchesTheReviewedText) {
  const Golden& g = GetParam();
  auto r = RunAPI(g.args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::filesystem::path path =
      std::filesystem::path(NORVIK_SOURCE_DIR) / "tests" / "e2e" / "golden" / g.file;
  const char* update = std::getenv("UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    WriteFile(path, r.out);
    GTEST_SKIP() << "wrote " << path;
  }
  ASSERT_TRUE(std::filesystem::exists(path)) << path << " is missing; run with UPDATE_GOLDEN=1";
  EXPECT_EQ(r.out, ReadFile(path)) << "differs from " << path;
}

INSTANTIATE_TEST_SUITE_P(DemoSites, SiteGoldenTest, ::testing::ValuesIn(Goldens()),
                         [](const ::testing::TestParamInfo<Golden>& info) {
                           return info.param.file.substr(0, info.param.file.find('.'));
                         });

}  // namespace
}  // namespace norvik::testing
