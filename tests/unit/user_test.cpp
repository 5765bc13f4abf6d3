/*
 * Tests the JSON form of user records. Encoding leaves out every empty field except a user's site
 * list. Decoding matches keys without regard to case and skips unknown keys, but refuses a value
 * of the wrong type.
 */
#include "marshal/user.h"

#include <gtest/gtest.h>

#include "platform/format.h"
#include "platform/record.h"

namespace norvik::marshal {
namespace {

using platform::record::FromJson;
using platform::record::TryToJson;

TEST(UserRecordTest, EveryEmptyKeyIsLeftOut) {
  User request;
  request.Email = "a@x.example";
  EXPECT_EQ(*TryToJson(request), R"({"email":"a@x.example"})");
  request.Role = "admin";
  EXPECT_EQ(*TryToJson(request), R"({"email":"a@x.example","role":"admin"})");
  // An empty users response encodes to {}. Its empty list is dropped, unlike the sites list on the
  // next line.
  EXPECT_EQ(*TryToJson(usersResponse{}), "{}");
  // A user's sites are written even when there are none.
  EXPECT_EQ(*TryToJson(UserSitesList{}), R"({"sites":[]})");
}

TEST(UserRecordTest, DecodesKeysInAnyCase) {
  // Keys match whatever their case, so "Organization" fills the third field, OrganizationID. The
  // key "unknown" is skipped without error.
  auto user = FromJson<User>(
      R"({"EMAIL":"a@x.example","creationtime":"t","Organization":"o","ORGANIZATIONNAME":"n",)"
      R"("role":"user","unknown":1})");
  ASSERT_TRUE(user) << user.error().Message();
  // The positional order is Email, CreationTime, OrganizationID, OrganizationName, Role, matching
  // the names printed at 137.
  EXPECT_EQ(*user, (User{"a@x.example", "t", "o", "n", "user"}));
  EXPECT_EQ(platform::Sprintf("%+v", *user),
            "{Email:a@x.example CreationTime:t OrganizationID:o OrganizationName:n Role:user}");

  auto list = FromJson<usersResponse>(R"({"Users":[{"email":"a"},{"email":"b"}]})");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->Users.size(), 2u);
  EXPECT_EQ(list->Users[1].Email, "b");

  // A string where the sites array belongs, and a number where email needs a string, each fail the
  // decode.
  EXPECT_FALSE(FromJson<UserSitesList>(R"({"sites":"Harbor"})"));
  EXPECT_FALSE(FromJson<User>(R"({"email":5})"));
}

}  // namespace
}  // namespace norvik::marshal
