/*
 * Tests ParseRawObject, which turns a JSON object text into a lookup from each key to its value's
 * raw text, and the typed reads and redaction built on that lookup.
 */
#include "shared/configs/raw_object.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "shared/secrets/redactor.h"

namespace norvik::shared::configs {
namespace {

TEST(RawObjectTest, KeepsRawTextsAndReadsNullAsAbsent) {
  // Duplicate "c" keys leave the last value, while "C" stays a separate key, so lookups here are
  // case-sensitive.
  auto raw = ParseRawObject(R"({"a": {"x": [1, 2]}, "b":null, "c":"t", "C":"u", "c":"last"})");
  ASSERT_TRUE(raw.has_value()) << raw.error().Message();
  // The value's text is kept byte for byte, inner spaces included, not rewritten.
  EXPECT_EQ(raw->Get("a"), std::optional<std::string_view>(R"({"x": [1, 2]})"));
  EXPECT_FALSE(raw->Get("b").has_value());
  EXPECT_FALSE(raw->Get("missing").has_value());
  EXPECT_EQ(raw->Get("c"), std::optional<std::string_view>(R"("last")"));
  EXPECT_EQ(raw->Get("C"), std::optional<std::string_view>(R"("u")"));

  std::string text = "old";
  ASSERT_TRUE(raw->DecodeOptional("c", text).has_value());
  EXPECT_EQ(text, "last");
  // A null value counts as absent, so DecodeOptional succeeds and leaves the target holding
  // "last".
  ASSERT_TRUE(raw->DecodeOptional("b", text).has_value());
  EXPECT_EQ(text, "last");
  int number = 0;
  // A string value cannot decode into an int, so the read fails.
  EXPECT_FALSE(raw->DecodeOptional("c", number).has_value());
}

TEST(RawObjectTest, NullIsEmptyAndOtherShapesFail) {
  auto null = ParseRawObject("null");
  ASSERT_TRUE(null.has_value());
  EXPECT_FALSE(null->Get("type").has_value());
  // Arrays, scalars, truncated objects and empty input are all rejected; only an object or null
  // parses.
  for (const char* bad : {"[]", "\"x\"", "1", "{", R"({"a":})", ""}) {
    EXPECT_FALSE(ParseRawObject(bad).has_value()) << bad;
  }
}

TEST(RawObjectTest, RedactedHidesSensitiveValuesAtAnyDepth) {
  auto raw = ParseRawObject(R"({"user":"ann","Password":"p","nested":{"psk":"k","ok":1}})");
  ASSERT_TRUE(raw.has_value());
  nlohmann::json r = raw->Redacted();
  EXPECT_EQ(r["user"], "ann");
  EXPECT_EQ(r["Password"], secrets::HashRedact(nlohmann::json("p")));
  EXPECT_EQ(r["nested"]["psk"], secrets::HashRedact(nlohmann::json("k")));
  EXPECT_EQ(r["nested"]["ok"], 1);
}

}  // namespace
}  // namespace norvik::shared::configs
