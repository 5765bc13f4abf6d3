/*
 * Tests FeatureSetting, a name plus an enable flag. Validate needs a non-empty name. The record
 * JSON writes both fields, reads keys regardless of case and skips unknown keys.
 */
#include "marshal/feature_setting.h"

#include <gtest/gtest.h>

#include "platform/record.h"

namespace norvik::marshal {
namespace {

TEST(FeatureSettingTest, Validate) {
  EXPECT_TRUE((FeatureSetting{"beta-ui", false}).Validate().has_value());
  auto missing = FeatureSetting{"", true}.Validate();
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().Message(), "feature settings is missing required property name");
}

TEST(FeatureSettingTest, Json) {
  // Both fields always written, in declared order.
  EXPECT_EQ(platform::record::ToJson(FeatureSetting{"x", false}), R"({"name":"x","enable":false})");
  // "Enable" and "NAME" still fill their fields, and the unknown "z" is skipped.
  auto back = platform::record::FromJson<FeatureSetting>(R"({"Enable":true,"NAME":"y","z":0})");
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, (FeatureSetting{"y", true}));
  EXPECT_EQ(platform::record::ToJson(*back), R"({"name":"y","enable":true})");
  // A string where a boolean belongs makes decoding fail.
  EXPECT_FALSE(platform::record::FromJson<FeatureSetting>(R"({"enable":"yes"})").has_value());
}

}  // namespace
}  // namespace norvik::marshal
