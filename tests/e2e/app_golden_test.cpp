// The app views of the demo organization, compared with reviewed texts
// character for character. UPDATE_GOLDEN=1 writes the texts afresh instead
// (review the difference before committing it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>

#include "e2e/harness.h"

namespace norvik::testing {
namespace {

struct Golden {
  std::string file;
  std::vector<std::string> args;
};

// ctest lists a case under its name and this text; without it the text holds
// the parameter's bytes, which differ from run to run.
void PrintTo(const Golden& golden, std::ostream* out) { *out << golden.file; }

std::vector<Golden> Goldens() {
  return {
      {"app_list.txt", {"app", "list"}},
      {"app_info_managed.txt", {"app", "info", "data-pipeline"}},
      {"app_info_bare.txt", {"app", "info", "log-shipper"}},
      {"app_revisions.txt", {"app", "list-revisions"}},
      {"app_revisions_one.txt", {"app", "list-revisions", "data-pipeline"}},
      {"app_snap_revisions.txt", {"app", "snap-revisions"}},
      {"app_release.txt",
       {"app", "release", "modbus-bridge", "--revision", "15", "--channel", "beta,candidate"}},
  };
}

class AppGoldenTest : public E2E, public ::testing::WithParamInterface<Golden> {};

TEST_P(AppGoldenTest, MatchesTheReviewedText) {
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

INSTANTIATE_TEST_SUITE_P(DemoApps, AppGoldenTest, ::testing::ValuesIn(Goldens()),
                         [](const ::testing::TestParamInfo<Golden>& info) {
                           return info.param.file.substr(0, info.param.file.find('.'));
                         });

}  // namespace
}  // namespace norvik::testing
