// The bundle records: their JSON in declared order, the update body's nulls,
// and decoding of what the service sends.
#include "marshal/bundle.h"

#include <gtest/gtest.h>

#include "platform/record.h"

namespace norvik::marshal {
namespace {

using platform::record::FromJson;
using platform::record::ToJson;

TEST(BundleRecordTest, EncodesEveryFieldInDeclaredOrder) {
  Bundle b;
  b.ID = "id-1";
  b.Name = "default";
  b.Description = "a & b";
  b.Apps = {{"app", "edge"}};
  // Tags are key, value and the for-site flag; an empty value and a false flag are left out of a
  // tag's JSON.
  b.Tags = {{"k", "", false}, {"s", "v", true}};
  b.OrganizationID = "org";
  EXPECT_EQ(ToJson(b),
            R"({"id":"id-1","name":"default","description":"a \u0026 b",)"
            R"("apps":[{"name":"app","channel":"edge"}],)"
            R"("tags":[{"key":"k"},{"key":"s","value":"v","forSite":true}],"organization":"org"})");
  // An empty bundle still writes every key, with empty lists written as [] rather than null.
  EXPECT_EQ(ToJson(Bundle{}),
            R"({"id":"","name":"","description":"","apps":[],"tags":[],"organization":""})");
  EXPECT_EQ(FromJson<Bundle>(ToJson(b)), b);
}

TEST(BundleRecordTest, DecodesTheServiceAnswerWhateverTheKeysCase) {
  // Keys match regardless of case, unknown keys are skipped, and a null list decodes as empty.
  auto list = FromJson<BundlesList>(
      R"({"bundles":[{"ID":"x","Name":"n","apps":null,"tags":[{"key":"k"}],"extra":1}]})");
  ASSERT_TRUE(list) << list.error().Message();
  ASSERT_EQ(list->Bundles.size(), 1u);
  EXPECT_EQ(list->Bundles[0].ID, "x");
  EXPECT_EQ(list->Bundles[0].Name, "n");
  EXPECT_TRUE(list->Bundles[0].Apps.empty());
  EXPECT_EQ(list->Bundles[0].Tags, (std::vector<Tag>{{"k", "", false}}));

  // A field of the wrong type, or an object where a list is expected, fails the whole decode.
  EXPECT_FALSE(FromJson<Bundle>(R"({"apps":[{"name":"a","channel":4}]})"));
  EXPECT_FALSE(FromJson<BundlesList>(R"({"bundles":{}})"));
}

TEST(BundleRecordTest, UpdateWritesWhatIsAbsentAsNull) {
  // Each field of the update is optional: an absent one writes null, while an empty string or
  // empty list is present and written as it is.
  EXPECT_EQ(ToJson(BundleUpdate{}), R"({"name":null,"description":null,"apps":null,"tags":null})");
  BundleUpdate update;
  update.Description = "";
  EXPECT_EQ(ToJson(update), R"({"name":null,"description":"","apps":null,"tags":null})");
  update.NewName = "renamed";
  update.Apps = std::vector<AppToInstall>{};
  EXPECT_EQ(ToJson(update), R"({"name":"renamed","description":"","apps":[],"tags":null})");
}

TEST(BundleRecordTest, RequestBodiesKeepTheirKeyOrder) {
  // Aggregate initialization follows declared field order, and the JSON keys come out in that same
  // order.
  EXPECT_EQ(ToJson(BundleCreateRequest{"d", "n"}), R"({"description":"d","name":"n"})");
  EXPECT_EQ(ToJson(BundleAppRequest{"a", "latest/edge"}), R"({"app":"a","channel":"latest/edge"})");
  EXPECT_EQ(ToJson(BundleTagRequest{"k", ""}), R"({"tag":"k","value":""})");
}

}  // namespace
}  // namespace norvik::marshal
