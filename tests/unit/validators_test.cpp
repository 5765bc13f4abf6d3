/*
 * Tests the command-line argument validators. GatewayAsOnlyArg first requires exactly one
 * argument, then a valid gateway serial. ValidateGatewaySerial checks a single serial with its own
 * message wording. ExactArgs checks only the count. Each returns a status, and a failure's error
 * message is compared word for word.
 */
#include "cli/validators/validators.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace norvik::cli::validators {
namespace {

TEST(ValidatorsTest, GatewayAsOnlyArgChecksInOrder) {
  struct Case {
    std::vector<std::string> args;
    const char* error;  // nullptr: passes
  };
  // Accepted forms include eight digits, letters and digits with a dash, and a MAC address in
  // mixed case. The two serials starting with C1234B differ only in the two digits after the B,
  // and only the second passes.
  const Case cases[] = {
      {{}, "requires a gateway serial number"},
      // The count is checked before the serials themselves.
      {{"xyz", "abc"}, "allows only a gateway serial number as argument"},
      {{"12345678", "12345678"}, "allows only a gateway serial number as argument"},
      {{"xyz"}, "invalid gateway specified: xyz"},
      {{""}, "invalid gateway specified: "},
      {{"C1234B1710-00042"}, "invalid gateway specified: C1234B1710-00042"},
      {{"12345678"}, nullptr},
      {{"C1234B2010-00042"}, nullptr},
      {{"00:1A:2b:3C:4d:5E"}, nullptr},
  };
  for (const auto& c : cases) {
    // SCOPED_TRACE labels every failure with the argument list being checked.
    SCOPED_TRACE(testing::PrintToString(c.args));
    auto status = GatewayAsOnlyArg(c.args);
    if (c.error == nullptr) {
      EXPECT_TRUE(status.has_value()) << status.error().Message();
    } else {
      ASSERT_FALSE(status.has_value());
      EXPECT_EQ(status.error().Message(), c.error);
    }
  }
}

TEST(ValidatorsTest, ValidateGatewaySerial) {
  auto bad = ValidateGatewaySerial("xyz");
  ASSERT_FALSE(bad.has_value());
  // This message starts with a space before the serial, so an empty serial yields two leading
  // spaces. GatewayAsOnlyArg words the same rejection differently.
  EXPECT_EQ(bad.error().Message(), " xyz is not valid gateway serial number");
  auto empty = ValidateGatewaySerial("");
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error().Message(), "  is not valid gateway serial number");
  // This validator also accepts forms such as a dashed serial ending in five digits, or ten digits
  // alone.
  EXPECT_TRUE(ValidateGatewaySerial("AB123456C-12345").has_value());
  EXPECT_TRUE(ValidateGatewaySerial("0123456789").has_value());
}

TEST(ValidatorsTest, ExactArgs) {
  struct Case {
    std::size_t n;
    std::vector<std::string> args;
    const char* error;
  };
  // The message follows the pattern "accepts N arg(s), received M", with the expected count first.
  const Case cases[] = {
      {1, {"a", "b"}, "accepts 1 arg(s), received 2"},
      {2, {}, "accepts 2 arg(s), received 0"},
      {0, {"a"}, "accepts 0 arg(s), received 1"},
      {0, {}, nullptr},
      // Contents are not looked at.
      {2, {"", "not a serial"}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    auto status = ExactArgs(c.n, c.args);
    if (c.error == nullptr) {
      EXPECT_TRUE(status.has_value());
    } else {
      ASSERT_FALSE(status.has_value());
      EXPECT_EQ(status.error().Message(), c.error);
    }
  }
}

}  // namespace
}  // namespace norvik::cli::validators
