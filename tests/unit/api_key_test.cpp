/*
 * Tests how APIKey and APIKeysList are written to and read from JSON, and how they print. Encoding
 * writes every field, leaving out only a false provisioner mark. Decoding matches keys in any
 * letter case and rejects values of the wrong type. Every print verb, including those of a list of
 * keys, shows a REDACTED: marker in place of the token and secret.
 */
#include "marshal/api_key.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/format.h"
#include "platform/record.h"

namespace norvik::marshal {
namespace {

using platform::record::FromJson;
using platform::record::TryToJson;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(APIKeyRecordTest, OnlyTheProvisionerMarkIsEverLeftOut) {
  // Empty strings are still written. The provisioner field appears only when it is true.
  EXPECT_EQ(*TryToJson(APIKey{}),
            R"({"token":"","secret":"","updated":"","created":"","organization":""})");
  APIKey key;
  key.Provisioner = true;
  EXPECT_EQ(*TryToJson(key), R"({"token":"","secret":"","updated":"","created":"",)"
                             R"("provisioner":true,"organization":""})");
  EXPECT_EQ(*TryToJson(APIKeysList{}), R"({"apiKeys":[]})");
}

TEST(APIKeyRecordTest, DecodesKeysInAnyCase) {
  auto list =
      FromJson<APIKeysList>(R"({"APIKEYS":[{"Token":"t","SECRET":"s","updated":"u","Created":"c",)"
                            R"("provisioner":true,"organization":"o"}]})");
  ASSERT_TRUE(list) << list.error().Message();
  ASSERT_EQ(list->Keys.size(), 1u);
  EXPECT_EQ(list->Keys[0], (APIKey{"t", "s", "u", "c", true, "o"}));
  // A string where a boolean belongs makes the whole decode fail.
  EXPECT_FALSE(FromJson<APIKey>(R"({"provisioner":"yes"})"));
}

// Whatever prints a key in a message shows markers in place of its token and
// secret.
TEST(APIKeyRecordTest, MessagesNeverShowTheSecret) {
  APIKey key{"tok", "s3cr3t-value", "u", "c", false, "o"};
  for (const char* verb : {"%v", "%+v", "%#v", "%s"}) {
    std::string text = platform::Sprintf(verb, key);
    EXPECT_THAT(text, Not(HasSubstr("s3cr3t-value"))) << verb;
    EXPECT_THAT(text, HasSubstr("REDACTED:")) << verb;
  }
  EXPECT_THAT(platform::Sprintf("%+v", APIKeysList{{key}}), Not(HasSubstr("s3cr3t-value")));
  // %T still names the type, so redaction changes only the printed values.
  EXPECT_EQ(platform::Sprintf("%T", key), "marshal.APIKey");
}

}  // namespace
}  // namespace norvik::marshal
