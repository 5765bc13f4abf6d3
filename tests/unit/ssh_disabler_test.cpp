#include "shared/configs/ssh_disabler.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/record.h"
#include "shared/configs/eap_mode.h"

namespace norvik::shared::configs {
namespace {

using nlohmann::json;

SSHDisablerMode Ssh(bool on) {
  SSHDisablerMode m;
  m.On = on;
  return m;
}

TEST(SSHDisablerTest, FactoryMakesAnOffDocument) {
  auto doc = kSSHDisabler.BaseMessage();
  ASSERT_TRUE(doc.has_value());
  ASSERT_NE(doc->As<SSHDisablerMode>(), nullptr);
  EXPECT_FALSE(doc->As<SSHDisablerMode>()->On);
}

TEST(SSHDisablerTest, JSONFormRoundTrips) {
  for (const char* text : {R"({"on":true})", R"({"on":false})"}) {
    SSHDisablerMode m;
    ASSERT_TRUE(m.DecodeJson(text).has_value());
    std::string out;
    platform::record::JsonWriter w(out);
    m.EncodeJson(w);
    EXPECT_EQ(out, text);
  }
}

TEST(SSHDisablerTest, FromJSONObject) {
  SSHDisablerMode empty;
  ASSERT_TRUE(empty.FromJSONObject(json::object()).has_value());
  EXPECT_FALSE(empty.On);

  SSHDisablerMode on;
  ASSERT_TRUE(on.FromJSONObject(json{{"on", true}}).has_value());
  EXPECT_TRUE(on.On);

  SSHDisablerMode text;
  auto st = text.FromJSONObject(json{{"on", "yes"}});
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().Message(),
            "expected a boolean value for `SSH disabler 'on' property` (yes)");

  // An object in the wrong place is shown with its sensitive values redacted.
  auto nested = text.FromJSONObject(json{{"on", json{{"password", "hunter2"}}}});
  ASSERT_FALSE(nested.has_value());
  EXPECT_EQ(nested.error().Message().find("hunter2"), std::string::npos);
  EXPECT_NE(nested.error().Message().find("map[password:REDACTED:"), std::string::npos);
}

TEST(SSHDisablerTest, ToJSONObjectAndValidate) {
  EXPECT_EQ(*Ssh(true).ToJSONObject(), (json{{"on", true}}));
  EXPECT_EQ(*Ssh(false).ToJSONObject(), (json{{"on", false}}));
  EXPECT_TRUE(Ssh(true).Validate().has_value());
  EXPECT_TRUE(Ssh(false).Validate().has_value());
}

TEST(SSHDisablerTest, IsEqualTo) {
  EXPECT_TRUE(Ssh(true).IsEqualTo(Ssh(true)).equal);
  EXPECT_EQ(Ssh(true).IsEqualTo(Ssh(false)).ReasonText(),
            "SSHDisablerMode 'on' property don't match true, false");
  EXPECT_EQ(Ssh(true).IsEqualTo(EAPMode()).ReasonText(),
            "comparing pointer of configs.SSHDisablerMode to non-configs.SSHDisablerMode : "
            "configs.EAPMode");
}

}  // namespace
}  // namespace norvik::shared::configs
