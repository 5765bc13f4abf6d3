// Redaction of the network document: the redacted copy, and every way the
// document or its parts reach a message.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <array>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/format.h"
#include "platform/record.h"
#include "shared/comparison/comparison.h"
#include "shared/configs/desired_configuration.h"
#include "shared/configs/network_configuration.h"
#include "shared/configs/settings.h"
#include "unit/network_fixtures.h"

namespace norvik::shared::configs {
namespace {

using platform::Sprintf;
using platform::record::ToJson;
using testfakes::CellularProfile;
using testfakes::EnterpriseProfile;
using testfakes::SampleNetwork;
using testfakes::WifiProfile;

// "REDACTED:" and the SHA-256 of a JSON text, computed here on its own.
std::string MarkerOf(const std::string& jsonText) {
  // Sized for the largest digest OpenSSL supports; only length bytes are used, 32 for SHA-256.
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  // EVP_Digest returns 1 on success; a failure is reported through the test.
  EXPECT_EQ(
      EVP_Digest(jsonText.data(), jsonText.size(), digest.data(), &length, EVP_sha256(), nullptr),
      1);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "REDACTED:";
  // Each byte becomes two lowercase hex digits, high nibble first, giving 64 characters after the
  // prefix.
  for (unsigned int i = 0; i < length; ++i) {
    out.push_back(kHex[digest[i] >> 4]);
    out.push_back(kHex[digest[i] & 0xF]);
  }
  return out;
}
// A text is hashed as its JSON text, quotes included, so the marker of a secret is MarkerOf of the
// quoted secret; no escaping is applied, which the plain secrets here do not need.
std::string MarkerOfText(const std::string& text) { return MarkerOf("\"" + text + "\""); }

// The default secrets of WifiProfile, EnterpriseProfile and CellularProfile, which must never
// appear in output.
const char* const kSecrets[] = {"hunter2", "s3cret-eap", "gsm-pass"};

// Fails once for each secret found, naming where the text came from.
void ExpectNoSecret(const std::string& text, const std::string& what) {
  for (const char* secret : kSecrets) {
    EXPECT_EQ(text.find(secret), std::string::npos) << what << ": " << text;
  }
}

// Redacted returns a generic settings pointer that is cast back. On failure an empty document is
// returned, so the test goes on and reports the mismatches.
NetworkConfiguration RedactedCopy(const NetworkConfiguration& doc) {
  auto copy = doc.Redacted();
  EXPECT_TRUE(copy.has_value()) << (copy ? "" : copy.error().Message());
  if (!copy) return {};
  const auto* net = dynamic_cast<const NetworkConfiguration*>(copy->get());
  EXPECT_NE(net, nullptr);
  return net != nullptr ? *net : NetworkConfiguration{};
}

// The expected copy replaces exactly the three secrets with their markers; equal JSON shows no
// other member changed.
TEST(NetworkRedactionTest, ReplacesEverySecretAndNothingElse) {
  const NetworkConfiguration doc = SampleNetwork();
  const NetworkConfiguration red = RedactedCopy(doc);

  NetworkConfiguration expected = doc;
  expected.NamedConnections.at("home").WirelessSecurity->PSK = MarkerOfText("hunter2");
  expected.NamedConnections.at("office").EAP->Password = MarkerOfText("s3cret-eap");
  expected.NamedConnections.at("lte").GSM->Password = MarkerOfText("gsm-pass");
  EXPECT_EQ(ToJson(red), ToJson(expected));
  ExpectNoSecret(ToJson(red), "redacted JSON");

  // The original is untouched.
  EXPECT_EQ(doc.NamedConnections.at("home").WirelessSecurity->PSK, "hunter2");
}

TEST(NetworkRedactionTest, MarkerIsTheDigestOfTheValuesJsonText) {
  const NetworkConfiguration red = RedactedCopy(SampleNetwork());
  const std::string psk = *red.NamedConnections.at("home").WirelessSecurity->PSK;
  // Nine characters of prefix plus 64 hex digits.
  ASSERT_EQ(psk.size(), 9u + 64u);
  EXPECT_EQ(psk.substr(0, 9), "REDACTED:");
  // Everything after the prefix is lowercase hex.
  EXPECT_EQ(psk.find_first_not_of("0123456789abcdef", 9), std::string::npos);
  EXPECT_EQ(psk, MarkerOf(R"("hunter2")"));
}

// Markers are a pure function of the value, so equal secrets get equal markers in any profile and
// different secrets differ.
TEST(NetworkRedactionTest, SameValueSameMarker) {
  NetworkConfiguration doc;
  doc.NamedConnections.emplace("a", WifiProfile("a", "same-key"));
  doc.NamedConnections.emplace("b", WifiProfile("b", "same-key"));
  doc.NamedConnections.emplace("c", WifiProfile("c", "other-key"));
  doc.NamedConnections.emplace("d", EnterpriseProfile("d", "same-key"));
  const NetworkConfiguration red = RedactedCopy(doc);
  const auto& a = *red.NamedConnections.at("a").WirelessSecurity->PSK;
  EXPECT_EQ(a, *red.NamedConnections.at("b").WirelessSecurity->PSK);
  EXPECT_NE(a, *red.NamedConnections.at("c").WirelessSecurity->PSK);
  // The marker depends on the value alone, not on where it stands.
  EXPECT_EQ(a, *red.NamedConnections.at("d").EAP->Password);

  // Redacted copies of two documents with one key compare equal.
  const NetworkConfiguration again = RedactedCopy(doc);
  // Redaction is deterministic, so two redacted copies of one document compare equal under
  // IsEqualTo.
  EXPECT_TRUE(again.IsEqualTo(red).equal);
}

// A marker is itself a text. Equal output means a second pass leaves markers as they are instead
// of hashing them again.
TEST(NetworkRedactionTest, RedactingTwiceChangesNothing) {
  const NetworkConfiguration once = RedactedCopy(SampleNetwork());
  const NetworkConfiguration twice = RedactedCopy(once);
  EXPECT_EQ(ToJson(twice), ToJson(once));
}

TEST(NetworkRedactionTest, AbsentSecretsAndEmptyOnes) {
  NetworkConfiguration doc;
  // No PSK: nothing to redact, the member stays absent.
  NetworkManagerFormat enterprise = EnterpriseProfile("e");
  // An 802.1X password that is absent is written as null, and the null under
  // the sensitive key gets its marker like any other value.
  enterprise.EAP->Password.reset();
  doc.NamedConnections.emplace("e", enterprise);
  // An empty key is a value too.
  doc.NamedConnections.emplace("w", WifiProfile("w", ""));
  const NetworkConfiguration red = RedactedCopy(doc);
  EXPECT_FALSE(red.NamedConnections.at("e").WirelessSecurity->PSK.has_value());
  // The absent password is written as null, so its marker is the digest of the JSON text null.
  EXPECT_EQ(red.NamedConnections.at("e").EAP->Password, MarkerOf("null"));
  // An empty key is hashed as its quoted empty JSON text.
  EXPECT_EQ(red.NamedConnections.at("w").WirelessSecurity->PSK, MarkerOf(R"("")"));
}

// A connection whose name matches a sensitive key makes redaction fail; "Token" shows the match
// ignores case. The error message must still show no secret.
TEST(NetworkRedactionTest, ConnectionNamedLikeASecretCannotBeRedacted) {
  for (const char* name : {"psk", "Token", "secret"}) {
    NetworkConfiguration doc;
    doc.NamedConnections.emplace(name, WifiProfile(name));
    auto copy = doc.Redacted();
    ASSERT_FALSE(copy.has_value()) << name;
    ExpectNoSecret(copy.error().Message(), name);
  }
}

TEST(NetworkRedactionTest, RecordsWithSecretsPrintRedacted) {
  const NM80211WirelessSecurity ws{"hunter2", "wpa-psk"};
  const std::string marker = MarkerOfText("hunter2");
  // %+v names each field, %v prints values only, and %#v begins with the qualified type name; all
  // three show the marker instead of the key.
  EXPECT_EQ(Sprintf("%+v", ws), "{PSK:" + marker + " KeyMgmt:wpa-psk}");
  EXPECT_EQ(Sprintf("%v", ws), "{" + marker + " wpa-psk}");
  EXPECT_EQ(Sprintf("%#v", ws).rfind("configs.NM80211WirelessSecurity{PSK:", 0), 0u);

  const NMGSM gsm{"user", "gsm-pass", "internet"};
  EXPECT_EQ(Sprintf("%+v", gsm),
            "{Username:user Password:" + MarkerOfText("gsm-pass") + " APN:internet}");

  // An absent password prints the marker of null.
  const NM8021x eap{{"peap"}, "alice", std::nullopt, std::nullopt, std::nullopt};
  // An absent password is printed as the marker of null, like the redacted JSON.
  EXPECT_NE(Sprintf("%+v", eap).find("Password:" + MarkerOf("null")), std::string::npos);
}

TEST(NetworkRedactionTest, DocumentsInMessagesShowNoSecret) {
  const NetworkConfiguration doc = SampleNetwork();
  const AnySettings any = AnySettings::Of(doc);
  // Every verb, on the document, on its generic handle and on a single profile, must hide the
  // secrets.
  for (const char* verb : {"%v", "%+v", "%#v", "%s"}) {
    ExpectNoSecret(Sprintf(verb, doc), verb);
    ExpectNoSecret(Sprintf(verb, any), verb);
    ExpectNoSecret(Sprintf(verb, doc.NamedConnections.at("office")), verb);
  }
  // The marker is present in the printed document, so secrets are replaced rather than dropped.
  EXPECT_NE(Sprintf("%+v", doc).find(MarkerOfText("hunter2")), std::string::npos);
}

TEST(NetworkRedactionTest, ComparisonMessagesShowNoSecret) {
  const NetworkConfiguration a = SampleNetwork();

  // A differing key is named, not shown.
  NetworkConfiguration b = a;
  b.NamedConnections.at("home").WirelessSecurity->PSK = "other-secret";
  auto diff = a.IsEqualTo(b);
  ASSERT_FALSE(diff.equal);
  // A differing key is named only by its path through the comparison, never by value.
  EXPECT_EQ(diff.ReasonText(),
            "the configured connections for connection home in the network configuration don't "
            "match: wireless security configs for NetworkManagerFormat don't match: psk "
            "configurations for wireless security don't match");

  // A part missing on one side is printed, redacted.
  b = a;
  b.NamedConnections.at("home").WirelessSecurity.reset();
  diff = a.IsEqualTo(b);
  ASSERT_FALSE(diff.equal);
  // A section missing on one side is printed in full, with the marker in place of the key.
  EXPECT_EQ(diff.ReasonText(),
            "the configured connections for connection home in the network configuration don't "
            "match: wireless security configs for NetworkManagerFormat don't match: comparing a "
            "non-nil with a nil: {PSK:" +
                MarkerOfText("hunter2") + " KeyMgmt:wpa-psk}");
  // The reverse direction prints the present side as well, redacted too.
  diff = b.IsEqualTo(a);
  ASSERT_FALSE(diff.equal);
  ExpectNoSecret(diff.ReasonText(), "nil with a non-nil");
  EXPECT_NE(diff.ReasonText().find("comparing nil with a non-nil: {PSK:REDACTED:"),
            std::string::npos);

  // The wrong-type message prints the other value in full, redacted.
  const NMGSM gsm{"user", "gsm-pass", "internet"};
  // Comparing with an unrelated type prints the other value redacted.
  diff = a.IsEqualTo(gsm);
  ASSERT_FALSE(diff.equal);
  EXPECT_EQ(diff.ReasonText(),
            "comparing pointer of configs.NetworkConnections to non-configs.NetworkConnections: "
            "{Username:user Password:" +
                MarkerOfText("gsm-pass") + " APN:internet}");
  const nlohmann::json raw = {{"psk", "hunter2"}, {"ssid", "office"}};
  // An untyped JSON object carrying a psk key must also keep the value out of the reason text.
  diff = a.IsEqualTo(raw);
  ASSERT_FALSE(diff.equal);
  ExpectNoSecret(diff.ReasonText(), "generic object");
}

TEST(NetworkRedactionTest, EnvelopeMessagesShowNoSecret) {
  // A desired configuration without its serial reports the raw object.
  const std::string settings = ToJson(SampleNetwork());
  DesiredConfiguration desired;
  auto st = desired.UnmarshalJSON(R"({"type":"NETWORK","org":"o","settings":)" + settings + "}");
  ASSERT_FALSE(st.has_value());
  // rfind at position 0 checks that the message starts with the missing-field text, which also
  // carries the raw object.
  EXPECT_EQ(
      st.error().Message().rfind("unmarshaling error: expected field serial was not present.", 0),
      0u);
  ExpectNoSecret(st.error().Message(), "missing field");

  // A desired configuration in a message.
  ASSERT_TRUE(desired
                  .UnmarshalJSON(R"({"type":"NETWORK","org":"o","serial":"S","version":1,)"
                                 R"("created":1,"settings":)" +
                                 settings + "}")
                  .has_value());
  // A fully decoded envelope printed with any verb must hide the secrets in its settings.
  for (const char* verb : {"%v", "%+v", "%#v"}) ExpectNoSecret(Sprintf(verb, desired), verb);
}

}  // namespace
}  // namespace norvik::shared::configs
