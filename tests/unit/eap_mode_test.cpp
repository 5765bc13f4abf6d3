/*
 * Tests the EAP-mode configuration document. The base message made from kEAP is a disabled
 * default, and its JSON text round-trips exactly. Validate accepts disabled documents and enabled
 * ones on the edge, beta or candidate channels. Redacted gives an equal copy of the same concrete
 * type, and IsEqualTo reports the first field that differs. Encode and Mode turn expected
 * documents and texts into one-line cases.
 */
#include "shared/configs/eap_mode.h"

#include <gtest/gtest.h>

#include "platform/record.h"
#include "shared/configs/time_settings.h"

namespace norvik::shared::configs {
namespace {

// Writes through the document's own EncodeJson into a string-backed writer, so the result is the
// exact text the document produces, keys in its field order.
std::string Encode(const Settings& doc) {
  std::string out;
  platform::record::JsonWriter w(out);
  doc.EncodeJson(w);
  return out;
}

// Sets only the two fields the tests vary; the channel string is moved into the document.
EAPMode Mode(bool enabled, std::string channel) {
  EAPMode m;
  m.Enabled = enabled;
  m.Channel = std::move(channel);
  return m;
}

TEST(EAPModeTest, FactoryMakesADisabledDocument) {
  auto doc = kEAP.BaseMessage();
  ASSERT_TRUE(doc.has_value()) << doc.error().Message();
  ASSERT_NE(doc->As<EAPMode>(), nullptr);
  // BaseMessage returns a result whose held document must be an EAPMode equal to Mode(false, "").
  EXPECT_EQ(*doc->As<EAPMode>(), Mode(false, ""));
  EXPECT_EQ((*doc)->ConfigType(), kEAP);
}

TEST(EAPModeTest, JSONFormRoundTrips) {
  // Each text must come back byte for byte, so both key order and omission matter; the second text
  // shows an absent channel decoding to empty and staying absent on encoding.
  for (const char* text : {R"({"enabled":true,"channel":"beta"})", R"({"enabled":false})"}) {
    EAPMode m;
    ASSERT_TRUE(m.DecodeJson(text).has_value()) << text;
    EXPECT_EQ(Encode(m), text);
  }
  // "enabled" is always written; an empty channel is left out.
  EXPECT_EQ(Encode(Mode(false, "")), R"({"enabled":false})");
}

// How every path reads an EAP-mode document (the generic object among them)
// is the agreement table of settings_test.cpp.

TEST(EAPModeTest, Validate) {
  struct Case {
    EAPMode doc;
    std::string message;  // empty: valid
  };
  const Case cases[] = {
      {Mode(false, ""), ""},
      {Mode(false, "stable"), ""},
      {Mode(true, "edge"), ""},
      {Mode(true, "beta"), ""},
      {Mode(true, "candidate"), ""},
      {Mode(true, ""), "a valid channel is required to enable EAP mode ({Enabled:true Channel:})"},
      {Mode(true, "stable"),
       "one of the following channels is required to enable EAP mode - [edge beta candidate] "
       "({Enabled:true Channel:stable})"},
  };
  // An empty expected message means Validate must succeed; otherwise the exact error text is
  // compared.
  for (const auto& c : cases) {
    auto st = c.doc.Validate();
    if (c.message.empty()) {
      EXPECT_TRUE(st.has_value()) << c.doc.Channel;
    } else {
      ASSERT_FALSE(st.has_value()) << c.doc.Channel;
      EXPECT_EQ(st.error().Message(), c.message);
    }
  }
}

TEST(EAPModeTest, RedactedIsAnEqualCopy) {
  EAPMode m = Mode(true, "edge");
  auto copy = m.Redacted();
  ASSERT_TRUE(copy.has_value());
  // Redacted hands back a Settings pointer, so the cast checks the copy kept its concrete type
  // before comparing values.
  ASSERT_NE(dynamic_cast<EAPMode*>(copy->get()), nullptr);
  EXPECT_EQ(*dynamic_cast<EAPMode*>(copy->get()), m);
}

TEST(EAPModeTest, IsEqualToNamesTheFirstDifference) {
  EXPECT_TRUE(Mode(true, "edge").IsEqualTo(Mode(true, "edge")).equal);
  // Both fields differ here, yet only the enabled mismatch is reported, so fields are checked in
  // order and the first difference wins.
  auto enabled = Mode(true, "edge").IsEqualTo(Mode(false, "beta"));
  EXPECT_FALSE(enabled.equal);
  EXPECT_EQ(enabled.ReasonText(), "EAP configs' enabled property don't match true, false");
  auto channel = Mode(true, "edge").IsEqualTo(Mode(true, "beta"));
  EXPECT_EQ(channel.ReasonText(), "EAP configs' channel property don't match edge, beta");
  // A document of another settings type gets the type-mismatch message naming that other type.
  auto wrong = Mode(true, "edge").IsEqualTo(TimeSettings());
  EXPECT_EQ(wrong.ReasonText(),
            "comparing pointer of configs.EAPMode to non-configs.EAPMode : configs.TimeSettings");
}

}  // namespace
}  // namespace norvik::shared::configs
