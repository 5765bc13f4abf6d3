// Provisioning-token records: their JSON, and messages that never carry the
// token text.
#include "shared/provision/token.h"

#include <gtest/gtest.h>

#include "platform/format.h"
#include "platform/record.h"

namespace norvik::shared::provision {
namespace {

using platform::record::FromJson;
using platform::record::ToJson;

// Encoding writes keys in the record's field order. Of the six fields, only an empty orgID or
// serial is dropped; an empty expiration or jwt is still written as "".
TEST(ProvisionTokenTest, JSONOmitsAnEmptyOrganizationAndSerialOnly) {
  TokenMarshal token{"", "t1", "organization", "", "", ""};
  EXPECT_EQ(ToJson(token), R"({"tokenID":"t1","scope":"organization","expiration":"","jwt":""})");
  // Once filled, the two fields come back in their declared places: orgID first, and serial
  // between scope and expiration.
  token.OrgID = "o";
  token.Serial = "S";
  EXPECT_EQ(ToJson(token), R"({"orgID":"o","tokenID":"t1","scope":"organization","serial":"S",)"
                           R"("expiration":"","jwt":""})");
}

TEST(ProvisionTokenTest, DecodesTheServiceKeys) {
  auto list = FromJson<TokenMarshalList>(
      R"({"tokens":[{"orgID":"o","tokenID":"t","scope":"gateway","serial":"S",)"
      R"("expiration":"2030-01-01T00:00:00Z","jwt":"a.b.c"}]})");
  ASSERT_TRUE(list) << list.error().Message();
  EXPECT_EQ(
      list->Tokens,
      (std::vector<TokenMarshal>{{"o", "t", "gateway", "S", "2030-01-01T00:00:00Z", "a.b.c"}}));
  // A number where the token text needs a string makes the whole decode fail; it is not converted.
  EXPECT_FALSE(FromJson<TokenMarshal>(R"({"jwt":7})"));
}

// Every message form shows the token's fields but not the token itself.
TEST(ProvisionTokenTest, MessagesLeaveTheTokenTextOut) {
  TokenMarshal token{"o", "t", "gateway", "S", "2030", "secret.token.text"};
  // %v prints the values space-separated inside braces, and %+v adds field names. Both stop after
  // Expiration, so the sixth field never appears.
  EXPECT_EQ(platform::Sprintf("%v", token), "{o t gateway S 2030}");
  EXPECT_EQ(platform::Sprintf("%+v", token),
            "{OrgID:o ID:t Scope:gateway Serial:S Expiration:2030}");
  // The list form and the %#v form are checked only for the absence of the secret, not against a
  // full expected text.
  EXPECT_EQ(platform::Sprintf("%+v", TokenMarshalList{{token}}).find("secret"), std::string::npos);
  EXPECT_EQ(platform::Sprintf("%#v", token).find("secret"), std::string::npos);
  EXPECT_EQ(platform::Sprintf("%T", token), "provision.TokenMarshal");
}

}  // namespace
}  // namespace norvik::shared::provision
