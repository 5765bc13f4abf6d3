#include "shared/health/health_status.h"

#include <gtest/gtest.h>

#include "platform/format.h"
#include "platform/record.h"

namespace norvik::shared::health {
namespace {

struct CombineCase {
  const char* self;
  const char* other;
  const char* want;
};

TEST(HealthStatusTest, CombineWith) {
  const CombineCase cases[] = {
      {"OK", "OK", "OK"},
      {"OK", "Warn", "Warn"},
      {"OK", "Error", "Error"},
      {"OK", "Fail", "Error"},
      {"OK", "Unknown", "Unknown"},
      {"OK", "Inactive", "Inactive"},
      {"OK", "", ""},
      {"Unknown", "OK", "OK"},
      {"Unknown", "Fail", "Error"},
      {"Inactive", "Warn", "Warn"},
      {"Inactive", "OK", "OK"},
      {"", "Warn", "Warn"},
      {"Bogus", "OK", "OK"},
      {"Warn", "Inactive", "Warn"},
      {"Warn", "OK", "Warn"},
      {"Warn", "Unknown", "Warn"},
      {"Warn", "Error", "Error"},
      {"Warn", "Fail", "Error"},
      {"Error", "OK", "Error"},
      {"Error", "Inactive", "Error"},
      {"Fail", "OK", "Error"},
      {"Fail", "Unknown", "Error"},
      {"Fail", "Fail", "Error"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Status(c.self).CombineWith(Status(c.other)).Text(), c.want)
        << c.self << " with " << c.other;
  }
}

TEST(HealthStatusTest, ValidStatusesAreExactAndOrdered) {
  EXPECT_EQ(platform::Sprintf("%v", ValidStatuses()), "[Unknown OK Warn Error Inactive]");
  for (const char* ok : {"Unknown", "OK", "Warn", "Error", "Inactive"}) {
    EXPECT_TRUE(Status(ok).IsValid()) << ok;
  }
  for (const char* bad : {"", "Fail", "ok", "WARN", "OK "}) {
    EXPECT_FALSE(Status(bad).IsValid()) << bad;
  }
}

TEST(HealthStatusTest, FormatsAsItsText) {
  EXPECT_EQ(platform::Sprintf("%v|%s|%#v|%T", kWarn, kWarn, kWarn, kWarn),
            "Warn|Warn|\"Warn\"|health.Status");
}

TEST(HealthStatusTest, IssueCountJson) {
  EXPECT_EQ(platform::record::ToJson(IssueCount{}), R"({"muted":0,"unmuted":0})");
  auto decoded = platform::record::FromJson<IssueCount>(R"({"unmuted":4,"muted":2})");
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(*decoded, (IssueCount{2, 4}));
}

}  // namespace
}  // namespace norvik::shared::health
