/*
 * Checks the model Tag: which tags Validate accepts, the message, template and status code of each
 * refusal, that the With builders return altered copies, and how a tag maps to the wire tag, to
 * JSON and to printed text. The organization ID exists only on the model tag, so converting from
 * the wire form needs it passed in, and reading from JSON leaves it empty.
 */
#include "model/tag.h"

#include <gtest/gtest.h>

#include "platform/format.h"
#include "platform/record.h"

namespace norvik::model {
namespace {

// An empty error means Validate must succeed. The organization ID is checked before the key, so
// Tag("", "") reports only the missing ID. Missing fields carry status 0 and a bad key name
// carries 400.
TEST(TagTest, Validate) {
  struct Case {
    Tag tag;
    std::string error;  // empty: valid
    int status;
  };
  const Case cases[] = {
      {Tag("org", "env", "prod"), "", 0},
      {Tag("org", "env"), "", 0},
      {Tag("", "env", "prod"), "organization ID is required", 0},
      {Tag("", ""), "organization ID is required", 0},
      {Tag("org", "", "prod"), "key is required", 0},
      {Tag("org", "bad#key"),
       "'bad#key' is not a valid name - names must not contain any special characters other than "
       ",./-&_",
       400},
      {Tag("org", std::string(33, 'k')),
       "'" + std::string(33, 'k') +
           "' is not a valid name - names must have fewer than 32 characters",
       400},
      // Only the key obeys the name rule.
      {Tag("org", "key", "any value #! at all, even long ones beyond thirty-two bytes"), "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag.Key());
    auto got = c.tag.Validate();
    if (c.error.empty()) {
      EXPECT_TRUE(got.has_value()) << got.error().Message();
      continue;
    }
    // Asserted so that error() is read only from a failed result.
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().Message(), c.error);
    EXPECT_EQ(got.error().StatusCode(), c.status);
  }
  // Type gives the unfilled message template, unlike Message.
  EXPECT_EQ(Tag("", "k").Validate().error().Type(), "%v is required");
}

TEST(TagTest, BuildersCopy) {
  const Tag base("org", "env", "prod", false);
  // Each builder in the chain returns a new Tag, so base must keep all four of its original
  // fields.
  const Tag changed =
      base.WithKey("zone").WithValue("eu").WithForSite(true).WithOrganizationID("o2");
  EXPECT_EQ(base.Key(), "env");
  EXPECT_EQ(base.Value(), "prod");
  EXPECT_FALSE(base.ForSite());
  EXPECT_EQ(base.OrganizationID(), "org");
  EXPECT_EQ(changed.Key(), "zone");
  EXPECT_EQ(changed.Value(), "eu");
  EXPECT_TRUE(changed.ForSite());
  EXPECT_EQ(changed.OrganizationID(), "o2");
}

TEST(TagTest, MarshalAndJson) {
  const Tag t("org", "env", "prod", true);
  EXPECT_EQ(t.ToMarshal(), (marshal::Tag{"env", "prod", true}));
  // FromMarshal takes the organization ID as a separate argument because the wire tag has no field
  // for it.
  EXPECT_EQ(Tag::FromMarshal(marshal::Tag{"env", "prod", true}, "org"), t);
  // The entity's JSON form is its wire tag; the organization is not in it.
  EXPECT_EQ(platform::record::ToJson(t), R"({"key":"env","value":"prod","forSite":true})");
  EXPECT_EQ(platform::record::ToJson(std::vector<Tag>{Tag("org", "a")}), R"([{"key":"a"}])");
  auto back = platform::record::FromJson<std::vector<Tag>>(R"([{"key":"a","forSite":true}])");
  ASSERT_TRUE(back.has_value());
  // JSON carries no organization, so the decoded tag has an empty one, and the absent value reads
  // as empty.
  EXPECT_EQ(back->at(0), Tag("", "a", "", true));
}

TEST(TagTest, Messages) {
  EXPECT_EQ(platform::Sprintf("%+v", Tag("org", "env", "prod")),
            "{OrganizationID:org Key:env Value:prod ForSite:false}");
  EXPECT_EQ(platform::Sprintf("%T", Tag()), "model.Tag");
}

}  // namespace
}  // namespace norvik::model
