/*
 * Checks how request type names map to stored configuration type names and back. Each table row
 * must parse, map to its stored name, map back to the same request name, and carry the expected
 * admin-only read and write flags. Stored names and near misses are refused with status 400.
 * Converting a name outside the mapping fails with no status, and unknown request names carry no
 * admin-only flag.
 */
#include "marshal/config_request.h"

#include <gtest/gtest.h>

namespace norvik::marshal {
namespace {

// One request name, the stored name it must map to, and its expected admin-only read and write
// flags.
struct Row {
  const char* request;
  const char* stored;
  bool adminRead;
  bool adminWrite;
};

// Some names change on the way (APP_SET to APP_SETS, EAP_MODE to EAP) and some stay (TIME), so the
// round trip tests both kinds. MANAGED_REFRESH is admin-only for writing but not for reading.
const Row kTable[] = {
    {"APP_SET", "APP_SETS", false, false},
    {"ADMIN_APP_SET", "ADMIN_APP_SETS", true, true},
    {"MANAGED_REFRESH", "APP_REFRESHES", false, true},
    {"TIME", "TIME", false, false},
    {"NETWORK", "NETWORK", false, false},
    {"EAP_MODE", "EAP", false, false},
    {"SSH_DISABLER", "SSH_DISABLER", true, true},
};

TEST(ConfigRequestTest, MapsOneToOneBothWays) {
  for (const auto& row : kTable) {
    auto request = ConfigRequestType(row.request);
    ASSERT_TRUE(request.has_value()) << row.request;
    auto stored = request->Type();
    ASSERT_TRUE(stored.has_value()) << row.request;
    EXPECT_EQ(stored->Text(), row.stored);
    // Mapping the stored name back must give the exact request name, so no two request names share
    // a stored name.
    auto back = ToConfigRequest(*stored);
    ASSERT_TRUE(back.has_value()) << row.stored;
    EXPECT_EQ(back->Text(), row.request);
    EXPECT_EQ(request->AdminOnlyRead(), row.adminRead) << row.request;
    EXPECT_EQ(request->AdminOnlyWrite(), row.adminWrite) << row.request;
  }
}

TEST(ConfigRequestTest, StoredNamesAreNotRequestTypes) {
  // Matching is exact: stored names, lower case, the empty text and a trailing space are all
  // refused.
  for (const char* bad : {"APP_SETS", "EAP", "app_set", "", "NETWORK "}) {
    auto request = ConfigRequestType(bad);
    ASSERT_FALSE(request.has_value()) << bad;
    EXPECT_EQ(request.error().Message(),
              std::string("unsupported configuration request type ") + bad);
    // Type() gives the message template with %s, and Message() gives the template filled with the
    // bad name.
    EXPECT_EQ(request.error().Type(), "unsupported configuration request type %s");
    EXPECT_EQ(request.error().StatusCode(), 400);
  }
}

TEST(ConfigRequestTest, UnknownTypesFailWithoutStatus) {
  // Building a ConfigRequest directly does no checking, so it can hold the stored name "EAP". Its
  // Type() then fails with status 0, unlike the 400 from ConfigRequestType.
  auto stored = ConfigRequest("EAP").Type();
  ASSERT_FALSE(stored.has_value());
  EXPECT_EQ(stored.error().Message(), "unsupported configuration type EAP");
  EXPECT_EQ(stored.error().StatusCode(), 0);

  auto request = ToConfigRequest(shared::configs::Type("EAP_MODE"));
  ASSERT_FALSE(request.has_value());
  EXPECT_EQ(request.error().Message(), "unsupported configuration type EAP_MODE");
  EXPECT_EQ(request.error().Type(), "unsupported configuration type %s");
}

TEST(ConfigRequestTest, UnknownRequestTypesAreNotAdminOnly) {
  // An unchecked name that is not in the mapping reports neither flag.
  EXPECT_FALSE(ConfigRequest("SSH_DISABLERS").AdminOnlyRead());
  EXPECT_FALSE(ConfigRequest("").AdminOnlyWrite());
}

}  // namespace
}  // namespace norvik::marshal
