/*
 * Tests GatewayAppStatus, whose With* builders each return a changed copy, and its conversions.
 * ToMarshal and FromMarshal translate to and from the marshal wire record: they rename statuses,
 * validate the channel, and drop empty health and refresh parts. record::FromJson and ToJson go
 * through that wire form, so JSON follows the same rules. Other cases cover revision parsing,
 * validation, matching, the string form and how JSON null decodes.
 */
#include "model/gateway_app_status.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/format.h"
#include "platform/record.h"

namespace norvik::model {
namespace {

using platform::record::FromJson;
using platform::record::ToJson;

TEST(GatewayAppStatusTest, BuildersCopy) {
  // The chain runs on base, so the last check shows that every builder left base as it was
  // constructed.
  GatewayAppStatus base("bluez");
  GatewayAppStatus app = base.WithStatus("active")
                             .WithRevision("42")
                             .WithVersion("5.0")
                             .WithDevMode(true)
                             .WithChannel(kBeta)
                             .WithConfinement("strict")
                             .WithTrackingChannel("latest/beta")
                             .WithRefresh(GatewayAppRefresh{"5.1", "43", 10})
                             .WithHealth(SnapHealth{"42", "t", "okay", "", ""});
  EXPECT_EQ(app.Name(), "bluez");
  EXPECT_EQ(app.Status(), "active");
  EXPECT_EQ(app.Revision(), "42");
  EXPECT_EQ(app.Version(), "5.0");
  EXPECT_TRUE(app.DevMode());
  EXPECT_EQ(app.Channel(), kBeta);
  EXPECT_EQ(app.Confinement(), "strict");
  EXPECT_EQ(app.TrackingChannel(), "latest/beta");
  ASSERT_TRUE(app.Refresh().has_value());
  EXPECT_EQ(app.Refresh()->DownloadSize, 10);
  EXPECT_TRUE(app.Health().Valid());
  EXPECT_EQ(base, GatewayAppStatus("bluez")) << "builders leave the original alone";
}

TEST(GatewayAppStatusTest, VendorDefaultsToSnapcraft) {
  // Only the name is given here, so the vendor falls back to "snapcraft"; a second constructor
  // argument replaces it.
  EXPECT_EQ(GatewayAppStatus("a").Vendor(), "snapcraft");
  EXPECT_EQ(GatewayAppStatus("a", "acme").Vendor(), "acme");
}

TEST(GatewayAppStatusTest, RefreshableNeedsANonEmptyRefresh) {
  GatewayAppStatus app("a");
  EXPECT_FALSE(app.Refreshable());
  // A refresh that is present but empty counts as none; any single non-empty value, even a
  // download size of 1 alone, makes the status refreshable.
  EXPECT_FALSE(app.WithRefresh(GatewayAppRefresh{}).Refreshable());
  EXPECT_TRUE(app.WithRefresh(GatewayAppRefresh{"", "", 1}).Refreshable());
  EXPECT_TRUE(app.WithRefresh(GatewayAppRefresh{"v", "", 0}).Refreshable());
}

TEST(GatewayAppStatusTest, RefreshIsEmptyOnlyWithoutAnyOfItsThreeValues) {
  // IsEmpty needs version, revision and download size all empty or zero, so each of the rows below
  // sets just one of them to make it false.
  EXPECT_TRUE(GatewayAppRefresh{}.IsEmpty());
  EXPECT_FALSE((GatewayAppRefresh{"1.2", "", 0}.IsEmpty()));
  EXPECT_FALSE((GatewayAppRefresh{"", "42", 0}.IsEmpty()));
  EXPECT_FALSE((GatewayAppRefresh{"", "", 1000}.IsEmpty()));
}

TEST(GatewayAppStatusTest, RevisionAsInt) {
  struct Case {
    const char* revision;
    std::optional<std::int64_t> want;
  };
  // Parsing takes one optional sign and then digits only: spaces, trailing letters, a doubled sign
  // and the empty string all fail, and so does a value past the 64-bit range.
  const Case cases[] = {{"42", 42},
                        {"+7", 7},
                        {"-3", -3},
                        {"0", 0},
                        {"", std::nullopt},
                        {"x42", std::nullopt},
                        {"4 2", std::nullopt},
                        {"42a", std::nullopt},
                        {"+-1", std::nullopt},
                        {"99999999999999999999", std::nullopt}};
  for (const auto& c : cases) {
    auto got = GatewayAppStatus("a").WithRevision(c.revision).RevisionAsInt();
    if (c.want) {
      ASSERT_TRUE(got.has_value()) << c.revision;
      EXPECT_EQ(*got, *c.want);
    } else {
      EXPECT_FALSE(got.has_value()) << c.revision;
    }
  }
  // The error messages quote the input and end in "invalid syntax" or "value out of range" for the
  // two kinds of failure.
  EXPECT_EQ(GatewayAppStatus("a").WithRevision("x1").RevisionAsInt().error().Message(),
            "strconv.Atoi: parsing \"x1\": invalid syntax");
  EXPECT_EQ(
      GatewayAppStatus("a").WithRevision("99999999999999999999").RevisionAsInt().error().Message(),
      "strconv.Atoi: parsing \"99999999999999999999\": value out of range");
  // The smallest 64-bit value parses because the negative range reaches one step further than the
  // positive range; 9223372036854775808 without the sign would overflow.
  EXPECT_EQ(GatewayAppStatus("a").WithRevision("-9223372036854775808").RevisionAsInt(),
            std::numeric_limits<std::int64_t>::min());
}

TEST(GatewayAppStatusTest, StringAndValidate) {
  EXPECT_EQ(GatewayAppStatus("bluez").String(), "App status for app bluez");
  // %v yields the same text as String().
  EXPECT_EQ(platform::Sprintf("%v", GatewayAppStatus("bluez")), "App status for app bluez");
  // A default-constructed status has no name, so Validate fails; the error keeps the template "%v
  // is required" as its type and the filled-in "Name is required" as its message.
  auto st = GatewayAppStatus().Validate();
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().Message(), "Name is required");
  EXPECT_EQ(st.error().Type(), "%v is required");
  EXPECT_TRUE(GatewayAppStatus("a").Validate().has_value());
}

TEST(GatewayAppStatusTest, Matches) {
  GatewayAppRefresh refresh{"1.1", "8", 100};
  // Matches compares channel, revision, tracking channel and the refresh down to its download
  // size, but not status or version. A refresh must be present on both sides, so a status without
  // one matches nothing, not even itself.
  GatewayAppStatus a = GatewayAppStatus("a")
                           .WithChannel(kStable)
                           .WithRevision("7")
                           .WithTrackingChannel("latest/stable")
                           .WithRefresh(refresh)
                           .WithStatus("active");
  GatewayAppStatus b = a.WithStatus("installed").WithVersion("other");
  EXPECT_TRUE(a.Matches(b)) << "status and version do not take part";
  EXPECT_FALSE(a.Matches(a.WithChannel(kEdge)));
  EXPECT_FALSE(a.Matches(a.WithRevision("8")));
  EXPECT_FALSE(a.Matches(a.WithTrackingChannel("x")));
  EXPECT_FALSE(a.Matches(a.WithRefresh(GatewayAppRefresh{"1.1", "8", 101})));
  EXPECT_FALSE(a.Matches(a.WithRefresh(std::nullopt)));
  EXPECT_FALSE(a.WithRefresh(std::nullopt).Matches(a.WithRefresh(std::nullopt)))
      << "a status without a refresh matches nothing";
  // The receiver has no refresh, which alone makes this false.
  EXPECT_FALSE(GatewayAppStatus("b").WithChannel(kStable).WithRevision("7").Matches(a));
}

TEST(GatewayAppStatusTest, StatusNamesBothWays) {
  struct Case {
    const char* entity;
    const char* wire;
    const char* back;
  };
  // Writing renames "active" to "enabled" and "installed" to "disabled" and passes other values
  // through; reading renames "enabled" back to "active", so a status set to "enabled" comes back
  // as "active".
  const Case cases[] = {{"active", "enabled", "active"},
                        {"installed", "disabled", "installed"},
                        {"removed", "removed", "removed"},
                        {"", "", ""},
                        {"enabled", "enabled", "active"}};
  for (const auto& c : cases) {
    marshal::GatewayAppStatus wire = GatewayAppStatus("a").WithStatus(c.entity).ToMarshal();
    EXPECT_EQ(wire.Status, c.wire) << c.entity;
    auto back = GatewayAppStatus::FromMarshal(wire);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->Status(), c.back) << c.entity;
  }
}

TEST(GatewayAppStatusTest, ToMarshal) {
  GatewayAppStatus app = GatewayAppStatus("a")
                             .WithRevision("7")
                             .WithVersion("1.0")
                             .WithChannel(kCandidate)
                             .WithTrackingChannel("t")
                             .WithDevMode(true)
                             .WithHealth(SnapHealth{"7", "ts", "okay", "msg", "c1"})
                             .WithRefresh(GatewayAppRefresh{"1.1", "8", 5});
  // Fields are written in wire order. Dev mode and tracking channel have no wire field, the first
  // health value (here "7") is dropped, and the unset status is written as "".
  EXPECT_EQ(ToJson(app.ToMarshal()),
            R"({"name":"a","revision":"7","version":"1.0","channel":"candidate",)"
            R"("refresh":{"version":"1.1","revision":"8","downloadSize":5},"status":"",)"
            R"("health":{"timestamp":"ts","status":"okay","message":"msg","code":"c1"}})");
  // Health without a status and an all-empty refresh are not carried over.
  GatewayAppStatus quiet = app.WithHealth(SnapHealth{"7", "ts", "", "msg", ""})
                               .WithRefresh(GatewayAppRefresh{})
                               .WithChannel(Channel(7));
  marshal::GatewayAppStatus wire = quiet.ToMarshal();
  EXPECT_EQ(wire.Health, marshal::AppHealth{});
  EXPECT_EQ(wire.Refresh, marshal::GatewayAppRefresh{});
  EXPECT_EQ(wire.Channel, "") << "a channel without a name is written empty";
  EXPECT_EQ(wire.InstallState, "");
}

TEST(GatewayAppStatusTest, FromMarshal) {
  marshal::GatewayAppStatus wire;
  wire.Name = "a";
  wire.Revision = "7";
  wire.Version = "1.0";
  wire.InstallState = "ignored";
  wire.Channel = "latest/edge";
  wire.Status = "disabled";
  wire.Health = marshal::AppHealth{"ts", "okay", "m", "c"};
  auto app = GatewayAppStatus::FromMarshal(wire);
  ASSERT_TRUE(app.has_value()) << app.error().Message();
  // "latest/edge" reads as kEdge, so a track written before the channel name is accepted.
  // "disabled" reads as "installed", the health gains an empty first value, an all-zero refresh
  // reads as none, and fields the wire lacks take their defaults.
  EXPECT_EQ(app->Channel(), kEdge);
  EXPECT_EQ(app->Status(), "installed");
  EXPECT_EQ(app->Vendor(), "snapcraft");
  EXPECT_EQ(app->Health(), (SnapHealth{"", "ts", "okay", "m", "c"}));
  EXPECT_FALSE(app->Refresh().has_value());
  EXPECT_FALSE(app->DevMode());
  EXPECT_EQ(app->TrackingChannel(), "");
  EXPECT_EQ(app->Confinement(), "");

  // Once its status is cleared the whole health is dropped, while a refresh holding only a
  // download size of 3 is kept.
  wire.Health.Status.clear();
  wire.Refresh.DownloadSize = 3;
  app = GatewayAppStatus::FromMarshal(wire);
  ASSERT_TRUE(app.has_value());
  EXPECT_EQ(app->Health(), SnapHealth{});
  ASSERT_TRUE(app->Refresh().has_value());
  EXPECT_EQ(app->Refresh()->DownloadSize, 3);

  // An unknown channel name fails the conversion with a message that names it.
  wire.Channel = "nightly";
  auto bad = GatewayAppStatus::FromMarshal(wire);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().Message(), "invalid channel - nightly");
}

TEST(GatewayAppStatusTest, JsonGoesThroughTheWireForm) {
  const char* json =
      R"({"name":"a","revision":"7","version":"1","channel":"stable",)"
      R"("refresh":{"version":"","revision":"","downloadSize":0},"status":"enabled","health":{}})";
  // The wire record is converted after decoding, so "enabled" reads as "active" and is written
  // back as "enabled"; the output matches the input byte for byte, including the all-zero refresh
  // and "{}" for empty health.
  auto app = FromJson<GatewayAppStatus>(json);
  ASSERT_TRUE(app.has_value()) << app.error().Message();
  EXPECT_EQ(app->Status(), "active");
  EXPECT_EQ(app->Channel(), kStable);
  EXPECT_EQ(ToJson(*app), json);
  // A bad channel fails JSON decoding with the same error that FromMarshal gives.
  auto bad = FromJson<GatewayAppStatus>(R"({"name":"a","channel":"nightly"})");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().Message(), "invalid channel - nightly");
}

TEST(GatewayAppStatusTest, NullIsTheStatusOfAnEmptyWireRecord) {
  // What null gives writes and reads back to itself.
  auto app = FromJson<GatewayAppStatus>("null");
  ASSERT_TRUE(app.has_value()) << app.error().Message();
  // "null" decodes to what FromMarshal makes of a default wire record, including the default
  // vendor.
  EXPECT_EQ(*app, *GatewayAppStatus::FromMarshal(marshal::GatewayAppStatus{}));
  EXPECT_EQ(app->Vendor(), "snapcraft");
  auto again = FromJson<GatewayAppStatus>(ToJson(*app));
  ASSERT_TRUE(again.has_value()) << again.error().Message();
  EXPECT_EQ(*again, *app);

  // A null list element decodes the same way as a top-level null.
  auto list = FromJson<std::vector<GatewayAppStatus>>(R"([null,{"name":"a"}])");
  ASSERT_TRUE(list.has_value()) << list.error().Message();
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ(list->at(0), *app);
  EXPECT_EQ(list->at(1).Name(), "a");
}

}  // namespace
}  // namespace norvik::model
