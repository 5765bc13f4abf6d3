/*
 * Tests the JSON form of the marshal GatewayConfig records and how they print. Decoding and then
 * encoding must give back the input exactly, with fields in declaration order and absent parts
 * left out. Wrongly typed values must fail decoding. Sprintf of records that hold credentials must
 * replace each secret with a marker built from the SHA-256 digest of the secret's JSON text.
 */
#include "marshal/gateway_config.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include "platform/format.h"
#include "platform/record.h"

namespace norvik::marshal {
namespace {

// The marker is "REDACTED:" followed by the digest in lowercase hex, two digits per byte with the
// high nibble first, so 32 bytes give 64 digits. Callers pass JSON text: a quoted string, or null.
std::string Marker(std::string_view jsonText) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(jsonText.data()), jsonText.size(), digest);
  std::string out = "REDACTED:";
  static const char* hex = "0123456789abcdef";
  for (unsigned char b : digest) {
    out.push_back(hex[b >> 4]);
    out.push_back(hex[b & 15]);
  }
  return out;
}

TEST(GatewayConfigTest, RoundTripKeepsDeclaredOrderAndOmissions) {
  const std::string text =
      R"({"apps":{"a":{"values":{"n":1,"s":"x"}}},"network":{"region":"CN","connections":{)"
      R"("cell":{"cellular":{"username":"u","password":"p","apn":"apn"}},)"
      R"("lan":{"autoconnectPriority":-3,"ipv4":{"staticAddress":{"gateway":"10.0.0.1",)"
      R"("ip":"10.0.0.2","subnetMask":"255.0.0.0"},"dns":["10.0.0.3"],"method":"manual",)"
      R"("mayFail":false,"routeMetric":-1,"ignoreAutoDNS":true}},)"
      R"("wlan":{"wireless":{"channel":11,"band":"bg","ssid":"s","security":{"password":"p",)"
      R"("keyManagement":"wpa-psk"}},"eap":{"method":["peap"],"identity":"i","phase2auth":"m",)"
      R"("password":"p","phase1-fast-provisioning":"1"}}}},)"
      R"("time":{"ntp":{"server":"a","backup":"b"},"zone":"UTC"}})";
  auto config = platform::record::FromJson<GatewayConfig>(text);
  ASSERT_TRUE(config.has_value()) << config.error().Message();
  EXPECT_EQ(config->Network.Connections.at("lan").AutoconnectPriority, -3);
  // Writing back reproduces the text exactly, so key order follows the declared fields rather than
  // the alphabet ("region" comes before "connections"), and negative numbers such as -3 survive.
  EXPECT_EQ(*platform::record::TryToJson(*config), text);

  // Absent parts are left out; the fast-provisioning setting is always written.
  NetworkConnection eapOnly;
  eapOnly.EAP.emplace();
  EXPECT_EQ(*platform::record::TryToJson(eapOnly), R"({"eap":{"phase1-fast-provisioning":null}})");
  // A default config still writes its maps as {} and its time block with empty strings; only
  // optional parts such as the region are left out.
  EXPECT_EQ(*platform::record::TryToJson(GatewayConfig()),
            R"({"apps":{},"network":{"connections":{}},"time":{"ntp":{"server":"","backup":""},)"
            R"("zone":""}})");
}

TEST(GatewayConfigTest, WrongTypesAreDecodingErrors) {
  // Each text has one wrong JSON type: an array for an object, a string for a number, a negative
  // wireless channel, and a number for a string.
  for (const char* text : {R"({"apps":[]})", R"({"apps":{"a":{"values":[]}}})",
                           R"({"network":{"connections":{"c":{"autoconnectPriority":"1"}}}})",
                           R"({"network":{"connections":{"c":{"wireless":{"channel":-1}}}}})",
                           R"({"time":{"zone":5}})"}) {
    EXPECT_FALSE(platform::record::FromJson<GatewayConfig>(text).has_value()) << text;
  }
}

TEST(GatewayConfigTest, CredentialsPrintRedacted) {
  CellularConfig cell{"user", "cell-secret", "apn"};
  WirelessSecurityConfig wifi{"wifi-secret", "wpa-psk"};
  EAPConfig eap;
  eap.Password = "eap-secret";
  AppConfig app;
  app.Values["password"] = "app-secret";
  app.Values["level"] = 3;

  struct Case {
    std::string text;
    std::string secret;
    std::string shown;
  };
  // Every verb shows the marker where the secret would be. %#v wraps the marker in quotes as a
  // string, and in app values only the "password" key is hidden while level:3 still prints.
  const Case cases[] = {
      {platform::Sprintf("%+v", cell), "cell-secret", "Password:" + Marker("\"cell-secret\"")},
      {platform::Sprintf("%v", wifi), "wifi-secret", Marker("\"wifi-secret\"") + " "},
      {platform::Sprintf("%#v", eap), "eap-secret",
       "marshal.EAPConfig{Method:[]string(nil), Identity:(*string)(nil), "
       "Phase2Auth:(*string)(nil), "
       "Password:\"" +
           Marker("\"eap-secret\"") + "\""},
      {platform::Sprintf("%+v", app), "app-secret",
       "{Values:map[level:3 password:" + Marker("\"app-secret\"") + "]}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.text.find(c.secret), std::string::npos) << c.text;
    EXPECT_NE(c.text.find(c.shown), std::string::npos) << c.text;
  }
  // An absent password shows the marker of null.
  CellularConfig noPassword{"user", std::nullopt, "apn"};
  EXPECT_NE(platform::Sprintf("%+v", noPassword).find("Password:" + Marker("null")),
            std::string::npos);
}

}  // namespace
}  // namespace norvik::marshal
