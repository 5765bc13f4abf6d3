// The app views of the demo organization, compared with reviewed texts
// character for character. UPDATE_GOLDEN=1 writes the texts afresh instead
// (review the difference before committing it).
#include <gtest/gtest.h>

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
  ExpectGolden(g.file, r.out);
}

INSTANTIATE_TEST_SUITE_P(DemoApps, AppGoldenTest, ::testing::ValuesIn(Goldens()),
                         [](const ::testing::TestParamInfo<Golden>& info) {
                           return info.param.file.substr(0, info.param.file.find('.'));
                         });

}  // namespace
}  // namespace norvik::testing
