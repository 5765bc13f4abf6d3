// The gateway views of the demo fleet, compared with reviewed texts
// character for character. UPDATE_GOLDEN=1 writes the texts afresh instead
// (review the difference before committing it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>

#include "e2e/harness.h"
#include "sim/demo_fleet.h"

namespace norvik::testing {
namespace {

struct Golden {
  std::string file;
  std::vector<std::string> args;
};

// ctest lists a case under its name and this text; without it the text holds
// the parameter's bytes, which differ from run to run, so ctest could never
// match a case with its earlier timings.
void PrintTo(const Golden& golden, std::ostream* out) { *out << golden.file; }

std::vector<Golden> Goldens() {
  const std::string full(sim::demo::kFullGateway);
  const std::string bare(sim::demo::kBareGateway);
  const std::string eap(sim::demo::kEAPGateway);
  const std::string faulty(sim::demo::kFaultyGateway);
  const std::string fresh(sim::demo::kNewGateway);
  return {
      {"gateway_full.txt", {"gateway", "info", full}},
      {"gateway_bare.txt", {"gateway", "info", bare}},
      {"gateway_eap.txt", {"gateway", "info", eap}},
      {"gateway_faulty.txt", {"gateway", "info", faulty}},
      {"gateway_new.txt", {"gateway", "info", fresh}},
      {"list.txt", {"gateway", "list"}},
      {"list_metrics.txt", {"gateway", "list", "--includeMetrics"}},
      {"metrics_full.txt", {"gateway", "metrics", full}},
      {"metrics_faulty.txt", {"gateway", "metrics", faulty}},
      {"configuration_full.txt", {"gateway", "configuration", full}},
      {"health_full.txt", {"gateway", "health", full}},
      {"health_bare.txt", {"gateway", "health", bare}},
  };
}

class GatewayGoldenTest : public E2E, public ::testing::WithParamInterface<Golden> {};

TEST_P(GatewayGoldenTest, MatchesTheReviewedText) {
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

INSTANTIATE_TEST_SUITE_P(DemoFleet, GatewayGoldenTest, ::testing::ValuesIn(Goldens()),
                         [](const ::testing::TestParamInfo<Golden>& info) {
                           std::string name = info.param.file.substr(0, info.param.file.find('.'));
                           return name;
                         });

}  // namespace
}  // namespace norvik::testing
