/*
 * Tests the SSH-disabler configuration document: the base message from kSSHDisabler is off, the
 * JSON form round-trips exactly, both values validate, and IsEqualTo names the differing property
 * or the wrong type.
 */
#include "shared/configs/ssh_disabler.h"

#include <gtest/gtest.h>

#include "platform/record.h"
#include "shared/configs/eap_mode.h"

namespace norvik::shared::configs {
namespace {

SSHDisablerMode Ssh(bool on) {
  SSHDisablerMode m;
  m.On = on;
  return m;
}

TEST(SSHDisablerTest, FactoryMakesAnOffDocument) {
  // BaseMessage yields a document that As can view as SSHDisablerMode.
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
    // Encoding writes no spaces and only the "on" key, so the output matches the input text
    // exactly.
    EXPECT_EQ(out, text);
  }
}

// How every path reads an SSH-disabler document (the generic object among
// them) is the agreement table of settings_test.cpp.

TEST(SSHDisablerTest, Validate) {
  EXPECT_TRUE(Ssh(true).Validate().has_value());
  EXPECT_TRUE(Ssh(false).Validate().has_value());
}

TEST(SSHDisablerTest, IsEqualTo) {
  EXPECT_TRUE(Ssh(true).IsEqualTo(Ssh(true)).equal);
  EXPECT_EQ(Ssh(true).IsEqualTo(Ssh(false)).ReasonText(),
            "SSHDisablerMode 'on' property don't match true, false");
  // A different configuration type is rejected with a reason naming both types.
  EXPECT_EQ(Ssh(true).IsEqualTo(EAPMode()).ReasonText(),
            "comparing pointer of configs.SSHDisablerMode to non-configs.SSHDisablerMode : "
            "configs.EAPMode");
}

}  // namespace
}  // namespace norvik::shared::configs
