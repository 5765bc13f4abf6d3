/*
 * Tests the fixed sets of system application names and the string Set type they are built on. The
 * sets are compared through sorted copies, so the order Slice returns doesn't matter.
 */
#include "model/constants/systemapps/system_apps.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace norvik::model::constants::systemapps {
namespace {

// Takes a copy by value, sorts it and returns it, so any two lists with the same names compare
// equal.
std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST(SystemAppsTest, Sets) {
  const std::vector<std::string> all = {"bluez",
                                        "pellion",
                                        "pellion-configuration",
                                        "pellion-kernel",
                                        "core",
                                        "core18",
                                        "core20",
                                        "modem-manager",
                                        "network-manager",
                                        "tarn-agent",
                                        "norvik-zaverozaz",
                                        "norvik-quillon",
                                        "norvik-fw-loader",
                                        "norvik-network-config",
                                        "wifi-ap"};
  // Checks the count as well as the membership, so an extra name in the set also fails.
  EXPECT_EQ(SystemApps().Size(), 15u);
  EXPECT_EQ(Sorted(SystemApps().Slice()), Sorted(all));
  for (const auto& app : all) EXPECT_TRUE(SystemApps().Has(app)) << app;
  // Has is case-sensitive.
  EXPECT_FALSE(SystemApps().Has("Bluez"));
  EXPECT_FALSE(SystemApps().Has("my-app"));

  // Same as SystemApps minus "norvik-quillon", hence 14.
  EXPECT_EQ(SystemAppsExceptQuillon().Size(), 14u);
  EXPECT_FALSE(SystemAppsExceptQuillon().Has("norvik-quillon"));
  for (const auto& app : all) {
    if (app != "norvik-quillon") {
      EXPECT_TRUE(SystemAppsExceptQuillon().Has(app)) << app;
    }
  }
  // Building the second set left the first whole.
  EXPECT_TRUE(SystemApps().Has("norvik-quillon"));
}

TEST(SystemAppsTest, SetOperations) {
  Set s{"a", "b"};
  s.Add("c");
  // Adding "a" again leaves one copy, and removing a name that is absent is ignored.
  s.Add("a");
  s.Remove("b");
  s.Remove("missing");
  EXPECT_EQ(Sorted(s.Slice()), (std::vector<std::string>{"a", "c"}));
  // An empty set gives an empty slice.
  EXPECT_EQ(Set().Slice(), std::vector<std::string>{});
}

}  // namespace
}  // namespace norvik::model::constants::systemapps
