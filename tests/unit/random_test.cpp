/*
 * Checks that SecureRandomBytes gives an empty string for a count of zero and 32-byte strings that
 * stay distinct over 100 calls.
 */
#include "platform/random.h"

#include <gtest/gtest.h>

#include <set>

namespace norvik::platform {
namespace {

TEST(SecureRandomBytesTest, GivesTheCountAskedForAndNeverRepeats) {
  EXPECT_EQ(SecureRandomBytes(0).value(), "");
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    auto bytes = SecureRandomBytes(32);
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->size(), 32u);
    seen.insert(*bytes);
  }
  EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
}  // namespace norvik::platform
