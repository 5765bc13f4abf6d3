// The device views of the demo organization, compared with reviewed texts
// character for character. UPDATE_GOLDEN=1 writes the texts afresh instead
// (review the difference before committing it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "e2e/harness.h"
#include "sim/demo_devices.h"
#include "sim/demo_fleet.h"

namespace norvik::testing {
namespace {

// One golden case: name becomes both the test name and the file "device_<name>.txt", and args is
// the command line given to RunAPI, so each name must be unique and made only of letters, digits
// and underscores.
struct Golden {
  std::string name;
  std::vector<std::string> args;
};

// A new entry fails at the existence check until a run with UPDATE_GOLDEN=1 writes its text.
std::vector<Golden> Goldens() {
  using namespace sim::demo;
  return {
      {"list_org", {"device", "list", "--org"}},
      {"list_site_harbor", {"device", "list", "--site", "Harbor"}},
      {"list_site_lab_north", {"device", "list", "--site", "Lab North"}},
      {"list_gateway_full", {"device", "list", "--gateway", std::string(kFullGateway)}},
      {"list_gateway_faulty", {"device", "list", "--gateway", std::string(kFaultyGateway)}},
      {"list_gateway_new", {"device", "list", "--gateway", std::string(kNewGateway)}},
      {"info_temperature", {"device", "info", std::string(kTemperatureSensor)}},
      {"info_door", {"device", "info", std::string(kDoorSensor)}},
      {"info_vibration", {"device", "info", std::string(kVibrationSensor)}},
      {"info_asset_tag", {"device", "info", std::string(kAssetTag)}},
      {"info_beacon", {"device", "info", std::string(kBeacon)}},
      {"info_unknown", {"device", "info", std::string(kUnknownDevice)}},
      {"health_temperature", {"device", "health", std::string(kTemperatureSensor)}},
      {"health_door", {"device", "health", std::string(kDoorSensor)}},
      {"health_vibration", {"device", "health", std::string(kVibrationSensor)}},
  };
}

class DeviceGoldenTest : public E2E, public ::testing::WithParamInterface<Golden> {};

TEST_P(DeviceGoldenTest, MatchesTheReviewedText) {
  const Golden& g = GetParam();
  auto r = RunAPI(g.args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::filesystem::path path = std::filesystem::path(NORVIK_SOURCE_DIR) / "tests" / "e2e" /
                               "golden" / ("device_" + g.name + ".txt");
  // Only the exact value "1" writes; any other value, such as "true", compares as usual.
  const char* update = std::getenv("UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    WriteFile(path, r.out);
    // The skip stops the test right after writing, so an update run reports skipped cases and
    // never compares against the text it just wrote.
    GTEST_SKIP() << "wrote " << path;
  }
  // A missing file fails here with a hint, not as a text difference.
  ASSERT_TRUE(std::filesystem::exists(path)) << path << " is missing; run with UPDATE_GOLDEN=1";
  // The comparison is byte for byte, so column padding, trailing spaces and the final newline all
  // count.
  EXPECT_EQ(r.out, ReadFile(path)) << "differs from " << path;
}

INSTANTIATE_TEST_SUITE_P(DemoDevices, DeviceGoldenTest, ::testing::ValuesIn(Goldens()),
                         [](const ::testing::TestParamInfo<Golden>& info) {
                           // The case's own name becomes the test name, as in
                           // DemoDevices/DeviceGoldenTest.MatchesTheReviewedText/list_org.
                           return info.param.name;
                         });

}  // namespace
}  // namespace norvik::testing
