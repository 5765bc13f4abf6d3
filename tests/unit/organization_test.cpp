/*
 * Unit tests for the Organization model: the chained With* setters and the getters, the error
 * texts and status codes from Validate, JSON through the wire type marshal::Organization, printing
 * that hides the store macaroon, and IsEqualTo with its mismatch reasons. Acme() and Matrix()
 * build fixtures by value. Each test therefore starts from fresh objects, and no state is shared
 * between tests.
 */
#include "model/organization.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/format.h"
#include "platform/record.h"

namespace norvik::model {
namespace {

using platform::record::FromJson;
using platform::record::ToJson;

// Fixture with ID, name, store ID and both timestamps set, which are the fields that IsEqualTo
// compares. Each call returns a new object, so callers can change their copy freely.
Organization Acme() {
  Organization org("Acme Corp", "store-1");
  org.WithID("org42").WithCreated("2024-01-01T00:00:00Z").WithUpdated("2024-02-01T00:00:00Z");
  return org;
}

// Builds a matrix with one gateway, keyed by `serial`, whose bundled apps map "agent" to
// `channel`. Changing only the serial or only the channel gives matrices that differ in exactly
// one place, which the Comparison test relies on.
GatewayAppMatrix Matrix(std::string_view serial, Channel channel) {
  GatewayBundledApps apps;
  apps.Serial = std::string(serial);
  apps.OrganizationID = "org42";
  apps.AppToChannelMap["agent"] = channel;
  GatewayAppMatrix m;
  m.SerialToGatewayMap[std::string(serial)] = apps;
  return m;
}

TEST(OrganizationTest, SettersChainAndGettersRead) {
  Organization org("Acme Corp", "store-1");
  SnapRevisionsCache revisions;
  // emplace() gives the map that the nested indexing then fills with the agent/stable entry.
  revisions.Revisions.emplace()["agent"]["stable"] = 42;
  revisions.Updated = 7;
  // Every setter returns a reference to the object it was called on, which the address check below
  // confirms. The gateways count uses the largest unsigned 64-bit value to show that it is stored
  // without narrowing.
  Organization& same = org.WithID("org42")
                           .WithCreated("c")
                           .WithUpdated("u")
                           .WithGatewayAppMatrixCache(Matrix("G1", kStable))
                           .WithSnapRevisionsCache(revisions)
                           .WithSnapcraftStoreMacaroon({"root", "discharge"})
                           .WithSupportsDevices(true)
                           .WithUsersCount(3)
                           .WithGatewaysCount(18446744073709551615u);
  EXPECT_EQ(&same, &org);
  EXPECT_EQ(org.ID(), "org42");
  EXPECT_EQ(org.Name(), "Acme Corp");
  EXPECT_EQ(org.StoreID(), "store-1");
  EXPECT_EQ(org.Created(), "c");
  EXPECT_EQ(org.Updated(), "u");
  EXPECT_EQ(org.GatewayAppMatrixCache(), Matrix("G1", kStable));
  EXPECT_EQ(org.SnapRevisionsCache(), revisions);
  EXPECT_EQ(org.StoreMacaroon().Root, "root");
  EXPECT_EQ(org.StoreMacaroon().Discharge, "discharge");
  EXPECT_TRUE(org.SupportsDevices());
  EXPECT_EQ(org.UsersCount(), 3u);
  EXPECT_EQ(org.GatewaysCount(), 18446744073709551615u);
}

TEST(OrganizationTest, Validate) {
  // An organization with every field filled passes validation.
  EXPECT_TRUE(Acme().Validate());
  struct Case {
    Organization org;
    const char* message;
    int status;
  };
  // Name is checked before storeId: the first case has both empty but reports only the name.
  // Absent attributes carry status 0, and an invalid name carries 400.
  const Case cases[] = {
      {Organization("", ""), "Missing attribute name required for organization", 0},
      {Organization("Acme!", ""),
       "'Acme!' is not a valid name - names must not contain any special characters other than "
       ",./-&_",
       400},
      {Organization("Acme", ""), "Missing attribute storeId required for organization", 0},
  };
  for (const auto& c : cases) {
    const Status got = c.org.Validate();
    // ASSERT ends the test if validation unexpectedly succeeds, before error() is read from a
    // success value.
    ASSERT_FALSE(got) << c.message;
    EXPECT_EQ(got.error().Message(), c.message);
    EXPECT_EQ(got.error().StatusCode(), c.status);
  }
  // Type() keeps the unformatted template, while Message() holds the filled-in text, so errors of
  // one kind share a Type.
  EXPECT_EQ(Organization("", "").Validate().error().Type(), "Missing attribute %s required for %s");
}

TEST(OrganizationTest, JsonIsTheWireOrganization) {
  Organization org = Acme();
  org.WithUsersCount(5).WithGatewaysCount(9).WithSupportsDevices(true);
  org.WithSnapcraftStoreMacaroon({"root-secret", "discharge-secret"});
  // The expected text has no users, gateways, device flag or macaroon. Counts set on the model do
  // not reach ToMarshal, as the two checks below show, and the credentials are not serialized at
  // all.
  const std::string want = R"({"id":"org42","name":"Acme Corp","storeId":"store-1",)"
                           R"("created":"2024-01-01T00:00:00Z","updated":"2024-02-01T00:00:00Z"})";
  EXPECT_EQ(org.MarshalJSON(), want);
  EXPECT_EQ(ToJson(org), want);
  EXPECT_FALSE(org.ToMarshal().Users);
  EXPECT_FALSE(org.ToMarshal().Gateways);

  // Counts set directly on the wire object are emitted, zero included. So whether a count is
  // present, not whether it is zero, decides if it is written. They follow the timestamps,
  // gateways before users.
  marshal::Organization wire = org.ToMarshal();
  wire.Users = 0;
  wire.Gateways = 12;
  const std::string withCounts = ToJson(wire);
  EXPECT_EQ(withCounts, R"({"id":"org42","name":"Acme Corp","storeId":"store-1",)"
                        R"("created":"2024-01-01T00:00:00Z","updated":"2024-02-01T00:00:00Z",)"
                        R"("gateways":12,"users":0})");
  EXPECT_EQ(FromJson<marshal::Organization>(withCounts).value(), wire);
  // Reading accepts keys spelled like the field names, and a null count leaves Users empty.
  auto read = FromJson<marshal::Organization>(R"({"ID":"x","StoreID":"s","Users":null})");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->ID, "x");
  EXPECT_EQ(read->StoreID, "s");
  EXPECT_FALSE(read->Users);
}

// For each format verb, the printed organization still shows its name. It contains no part of
// either macaroon string and carries a REDACTED: marker instead.
TEST(OrganizationTest, StoreCredentialsNeverPrint) {
  Organization org = Acme();
  org.WithSnapcraftStoreMacaroon({"root-secret", "discharge-secret"});
  for (const char* verb : {"%v", "%+v", "%#v"}) {
    const std::string text = platform::Sprintf(verb, org);
    EXPECT_EQ(text.find("secret"), std::string::npos) << text;
    EXPECT_NE(text.find("REDACTED:"), std::string::npos) << text;
    EXPECT_NE(text.find("Acme Corp"), std::string::npos) << text;
  }
}

TEST(OrganizationTest, Comparison) {
  const Organization a = Acme();
  struct Case {
    Organization b;
    const char* reason;
  };
  // Differences in counts and SupportsDevices are ignored. A mismatch reason names the first
  // differing field and gives this side's value first, then the other side's.
  const Case cases[] = {
      {Acme(), ""},
      {Acme().WithUsersCount(4).WithSupportsDevices(true), ""},
      {Acme().WithID("org43"), "organization ID doesn't match org42, org43"},
      {Organization("Other", "store-1")
           .WithID("org42")
           .WithCreated("2024-01-01T00:00:00Z")
           .WithUpdated("2024-02-01T00:00:00Z"),
       "organization Name doesn't match Acme Corp, Other"},
      {Organization("Acme Corp", "store-2")
           .WithID("org42")
           .WithCreated("2024-01-01T00:00:00Z")
           .WithUpdated("2024-02-01T00:00:00Z"),
       "organization StoreID doesn't match store-1, store-2"},
      {Acme().WithCreated("x"), "organization Created doesn't match 2024-01-01T00:00:00Z, x"},
      {Acme().WithUpdated("y"), "organization Updated doesn't match 2024-02-01T00:00:00Z, y"},
  };
  for (const auto& c : cases) {
    auto answer = a.IsEqualTo(c.b);
    // The result is equal exactly when the expected reason is empty.
    EXPECT_EQ(answer.equal, std::string(c.reason).empty()) << c.reason;
    EXPECT_EQ(answer.ReasonText(), c.reason);
  }

  // The gateway-app matrix: presence, size, serials, then each gateway's apps.
  Organization withMatrix = Acme();
  // rfind(prefix, 0) == 0 is a starts-with test. A matrix absent on one side prints as <nil>, and
  // a present one as &..., so only the prefix is pinned.
  withMatrix.WithGatewayAppMatrixCache(Matrix("G1", kStable));
  auto oneSided = a.IsEqualTo(withMatrix);
  EXPECT_FALSE(oneSided.equal);
  EXPECT_EQ(
      oneSided.ReasonText().rfind("organization GatewayAppMatrixCache doesn't match <nil>, &", 0),
      0u)
      << oneSided.ReasonText();
  Organization otherSerial = Acme();
  otherSerial.WithGatewayAppMatrixCache(Matrix("G2", kStable));
  // With both matrices present but keyed by different serials, both sides print as &..., so the
  // mismatch is found at the serials.
  EXPECT_EQ(withMatrix.IsEqualTo(otherSerial)
                .ReasonText()
                .rfind("organization GatewayAppMatrixCache doesn't match &", 0),
            0u);
  Organization otherChannel = Acme();
  otherChannel.WithGatewayAppMatrixCache(Matrix("G1", kEdge));
  auto channel = withMatrix.IsEqualTo(otherChannel);
  EXPECT_FALSE(channel.equal);
  // Same serial but a different channel is reported in a form starting with "(", unlike the serial
  // mismatch.
  EXPECT_EQ(channel.ReasonText().rfind("organization GatewayAppMatrixCache doesn't match (", 0), 0u)
      << channel.ReasonText();
  // A copy of an organization with a matrix compares equal.
  EXPECT_TRUE(withMatrix.IsEqualTo(Organization(withMatrix)).equal);

  // Comparing with a value of another type reports the type mismatch together with that value.
  auto wrong = a.IsEqualTo(std::string("org42"));
  EXPECT_EQ(wrong.ReasonText(), "comparing model.Organization to non-model.Organization: org42");
}

}  // namespace
}  // namespace norvik::model
