/*
 * Checks Duration's text form, its formatting verbs and its JSON form as integer nanoseconds.
 */
#include "platform/duration.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/format.h"
#include "platform/record.h"

namespace norvik::platform {
namespace {

TEST(DurationTest, String) {
  struct Case {
    std::int64_t ns;
    const char* text;
  };
  constexpr std::int64_t kSecond = 1'000'000'000;
  // Below one second the largest fitting unit is used, with trailing zeros trimmed. From one
  // second up, minutes and seconds are always shown: 7200 s gives 2h0m0s. Both int64 extremes
  // print without overflow.
  const Case cases[] = {
      {0, "0s"},
      {1, "1ns"},
      {999, "999ns"},
      {1'000, "1\u00b5s"},
      {1'500, "1.5\u00b5s"},
      {1'000'000, "1ms"},
      {250'000'000, "250ms"},
      {1'234'567, "1.234567ms"},
      {kSecond, "1s"},
      {kSecond + 500'000'000, "1.5s"},
      {kSecond + 1, "1.000000001s"},
      {90 * kSecond, "1m30s"},
      {60 * kSecond, "1m0s"},
      {300 * kSecond, "5m0s"},
      {7200 * kSecond, "2h0m0s"},
      {(26 * 3600 + 3 * 60 + 4) * kSecond + 50'000'000, "26h3m4.05s"},
      {-90 * kSecond, "-1m30s"},
      {-1, "-1ns"},
      {std::numeric_limits<std::int64_t>::max(), "2562047h47m16.854775807s"},
      {std::numeric_limits<std::int64_t>::min(), "-2562047h47m16.854775808s"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Duration(c.ns).String(), c.text) << c.ns;
  }
}

TEST(DurationTest, MessagesAndJSON) {
  Duration d(std::chrono::seconds(90));
  // %d prints the raw nanosecond count.
  EXPECT_EQ(Sprintf("%v %s %d %T", d, d, d, d), "1m30s 1m30s 90000000000 time.Duration");
  EXPECT_EQ(record::ToJson(d), "90000000000");
  auto back = record::FromJson<Duration>("-5");
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, Duration(std::int64_t{-5}));
  EXPECT_FALSE(record::FromJson<Duration>("1.5"));
  EXPECT_FALSE(record::FromJson<Duration>("\"1m\""));
  // JSON accepts only integers within int64; a fraction, a string, or one past the maximum fails.
  EXPECT_FALSE(record::FromJson<Duration>("9223372036854775808"));
}

}  // namespace
}  // namespace norvik::platform
