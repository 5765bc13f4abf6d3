/*
 * Checks the wire Tag's String and format verbs and its JSON form: which fields are left out when
 * empty or false, that each JSON text reads back to the same tag, and how a TagsList decodes
 * loosely yet encodes in a fixed form.
 */
#include "marshal/tags.h"

#include <gtest/gtest.h>

#include "platform/format.h"
#include "platform/record.h"

namespace norvik::marshal {
namespace {

using platform::record::FromJson;
using platform::record::ToJson;

TEST(TagsTest, String) {
  EXPECT_EQ((Tag{"env", "prod", true}).String(), "{Key: env, Value: prod, ForSite: true}");
  EXPECT_EQ((Tag{"env", "", false}).String(), "{Key: env, Value: , ForSite: false}");
  EXPECT_EQ(platform::Sprintf("%v", Tag{"a", "b", false}), "{Key: a, Value: b, ForSite: false}");
  EXPECT_EQ(platform::Sprintf("%#v", Tag{"a", "b", false}),
            "marshal.Tag{Key:\"a\", Value:\"b\", ForSite:false}");
}

TEST(TagsTest, JsonOmissions) {
  struct Case {
    Tag tag;
    std::string json;
  };
  const Case cases[] = {
      {{"env", "prod", true}, R"({"key":"env","value":"prod","forSite":true})"},
      {{"env", "", false}, R"({"key":"env"})"},
      {{"", "", false}, R"({"key":""})"},  // the key is never left out
      {{"k<&>", "v", false}, R"({"key":"k\u003c\u0026\u003e","value":"v"})"},
  };
  // Reading each expected text back must give the original tag, so the omitted fields default to
  // empty and false.
  for (const auto& c : cases) {
    EXPECT_EQ(ToJson(c.tag), c.json);
    auto back = FromJson<Tag>(c.json);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, c.tag);
  }
}

TEST(TagsTest, ListRoundTrip) {
  // Field names match whatever their letter case (TAGS, Value) and in any order. Unknown keys at
  // either level are skipped.
  const std::string in =
      R"({"extra":1,"TAGS":[{"forSite":true,"Value":"v","key":"a","other":[1]},{"key":"b"}]})";
  auto list = FromJson<TagsList>(in);
  ASSERT_TRUE(list.has_value()) << list.error().Message();
  ASSERT_EQ(list->Tags.size(), 2u);
  EXPECT_EQ(list->Tags[0], (Tag{"a", "v", true}));
  // Declared order, omissions applied, unknown keys gone.
  EXPECT_EQ(ToJson(*list), R"({"tags":[{"key":"a","value":"v","forSite":true},{"key":"b"}]})");
  // An empty list is written as [] rather than null.
  EXPECT_EQ(ToJson(TagsList{}), R"({"tags":[]})");

  // A wrongly typed field, or an object where the array belongs, fails the whole list.
  auto wrong = FromJson<TagsList>(R"({"tags":[{"key":1}]})");
  EXPECT_FALSE(wrong.has_value());
  auto notList = FromJson<TagsList>(R"({"tags":{"key":"a"}})");
  EXPECT_FALSE(notList.has_value());
}

}  // namespace
}  // namespace norvik::marshal
