#include "shared/configs/settings.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/format.h"
#include "platform/record.h"
#include "unit/fake_settings.h"

namespace norvik::shared::configs {
namespace {

using testfakes::FakeTime;
using testfakes::MakeFakeTime;

TEST(SettingsFactoryTest, MakesFreshDocumentsOfRegisteredTypes) {
  SettingsFactory factory;
  factory.Register(kTime, &MakeFakeTime);
  EXPECT_TRUE(factory.Has(kTime));
  EXPECT_FALSE(factory.Has(kNetwork));

  auto doc = factory.Make(kTime);
  ASSERT_TRUE(doc.has_value());
  ASSERT_TRUE(doc->has_value());
  EXPECT_EQ((*doc)->ConfigType(), kTime);
  ASSERT_NE(doc->As<FakeTime>(), nullptr);
  EXPECT_EQ(doc->As<FakeTime>()->Zone, "");

  auto viaType = kTime.BaseMessage(factory);
  ASSERT_TRUE(viaType.has_value());
  EXPECT_NE(viaType->As<FakeTime>(), nullptr);
}

TEST(SettingsFactoryTest, UnknownTypeHasNoDecoder) {
  SettingsFactory factory;
  factory.Register(kTime, &MakeFakeTime);
  auto doc = factory.Make(Type("CUSTOM"));
  ASSERT_FALSE(doc.has_value());
  EXPECT_EQ(doc.error().Message(), "no decoder available for config setting for CUSTOM");
  EXPECT_EQ(doc.error().Type(), "no decoder available for config setting for %+v");

  auto base = kNetwork.BaseMessage(factory);
  ASSERT_FALSE(base.has_value());
  EXPECT_EQ(base.error().Message(), "no decoder available for config setting for NETWORK");
}

TEST(SettingsFactoryTest, ProcessWideFactoryIsBuiltOnce) {
  EXPECT_EQ(&settingsFactory(), &settingsFactory());
  // Whatever it holds, an unknown type has no entry.
  EXPECT_FALSE(Type("CUSTOM").BaseMessage().has_value());
}

TEST(AnySettingsTest, CopiesAreIndependent) {
  FakeTime t;
  t.Zone = "UTC";
  AnySettings a = AnySettings::Of(t);
  AnySettings b = a;
  ASSERT_NE(b.As<FakeTime>(), nullptr);
  EXPECT_NE(a.get(), b.get());
  static_cast<FakeTime*>(b.get())->Zone = "Europe/Oslo";
  EXPECT_EQ(a.As<FakeTime>()->Zone, "UTC");
  EXPECT_FALSE(a == b);
  b = a;
  EXPECT_TRUE(a == b);
  AnySettings none;
  EXPECT_FALSE(none.has_value());
  EXPECT_TRUE(none == AnySettings());
  EXPECT_FALSE(none == a);
  AnySettings moved = std::move(b);
  EXPECT_TRUE(moved == a);
}

TEST(AnySettingsTest, EncodesTheTypedFormAndPrintsTheDocument) {
  FakeTime t;
  t.Zone = "UTC";
  t.Servers = {"ntp1"};
  AnySettings a = AnySettings::Of(t);
  auto json = platform::record::TryToJson(a);
  ASSERT_TRUE(json.has_value());
  EXPECT_EQ(*json, R"({"zone":"UTC","servers":["ntp1"]})");
  EXPECT_EQ(*platform::record::TryToJson(AnySettings()), "null");
  EXPECT_EQ(platform::Sprintf("%+v", a), "{Zone:UTC Servers:[ntp1] Password:}");
  EXPECT_EQ(platform::Sprintf("%v", AnySettings()), "<nil>");

  FakeTime decoded;
  ASSERT_TRUE(decoded.DecodeJson(R"({"ZONE":"Asia/Tokyo"})").has_value());
  EXPECT_EQ(decoded.Zone, "Asia/Tokyo");
  EXPECT_FALSE(decoded.DecodeJson(R"({"zone":1})").has_value());
}

TEST(AnySettingsTest, CannotBeDecodedWithoutItsType) {
  AnySettings s;
  auto st = platform::record::DecodeInto(R"({"zone":"UTC"})", s);
  ASSERT_FALSE(st.has_value());
  EXPECT_FALSE(s.has_value());
}

}  // namespace
}  // namespace norvik::shared::configs
