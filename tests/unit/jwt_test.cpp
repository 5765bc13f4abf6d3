#include "platform/jwt.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>

#include <array>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "support/sim_fixture.h"

namespace norvik::platform::jwt {
namespace {

using nlohmann::json;
using std::chrono::seconds;
using std::chrono::system_clock;

constexpr const char* kIssuer = "https://idp.example/";
constexpr const char* kClient = "Hx7qNv2Lr9TzK4mWc8YpB3sDf6Gj1Ua5";
constexpr std::int64_t kNow = 1700000000;  // 2023-11-14 22:13:20 UTC

system_clock::time_point At(std::int64_t unix) { return system_clock::time_point(seconds(unix)); }

VerifyOptions Options() {
  VerifyOptions o;
  o.issuer = kIssuer;
  o.audience = kClient;
  o.now = [] { return At(kNow); };
  return o;
}

json Claims() {
  return json{{"iss", kIssuer}, {"aud", kClient},   {"sub", "auth0|42"},
              {"name", "Ada"},  {"iat", kNow - 10}, {"exp", kNow + 3600}};
}

// Builds a token from raw parts, for headers and signatures that SignRS256
// would never produce.
std::string Token(const json& header, const json& claims, std::string_view signature) {
  return Base64URLEncode(header.dump()) + "." + Base64URLEncode(claims.dump()) + "." +
         Base64URLEncode(signature);
}

std::string HmacSHA256(std::string_view secret, std::string_view input) {
  std::array<unsigned char, 32> mac{};
  unsigned int len = 0;
  HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
       reinterpret_cast<const unsigned char*>(input.data()), input.size(), mac.data(), &len);
  return std::string(reinterpret_cast<const char*>(mac.data()), len);
}

std::string PublicKeyPEM(const KeyPair& pair) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  PEM_write_bio_PUBKEY(bio.get(), pair.key());
  char* data = nullptr;
  long len = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(len));
}

std::string PrivateKeyPEM(const KeyPair& pair) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  PEM_write_bio_PrivateKey(bio.get(), pair.key(), nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  long len = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(len));
}

class JwtTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    keys_.emplace(norvik::testing::SharedSigningKey());
    others_.emplace(norvik::testing::OtherSigningKey());
    key_ = &*keys_;
    other_ = &*others_;
  }
  static KeySet Published() {
    KeySet set;
    set.Add(*key_);
    return set;
  }
  static std::string Sign(const json& claims, const KeyPair& pair) {
    auto token = SignRS256(claims, pair);
    EXPECT_TRUE(token.has_value()) << token.error().Message();
    return token.value_or("");
  }

  static inline std::optional<KeyPair> keys_;
  static inline std::optional<KeyPair> others_;
  static inline const KeyPair* key_ = nullptr;
  static inline const KeyPair* other_ = nullptr;
};

TEST(Base64Test, EncodesBothAlphabets) {
  struct Case {
    std::string bytes;
    const char* url;
    const char* std;
  };
  const Case cases[] = {
      {"", "", ""},
      {"f", "Zg", "Zg=="},
      {"fo", "Zm8", "Zm8="},
      {"foo", "Zm9v", "Zm9v"},
      {"foob", "Zm9vYg", "Zm9vYg=="},
      {"\xfb\xff", "-_8", "+/8="},
      {std::string("\0\0\0", 3), "AAAA", "AAAA"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Base64URLEncode(c.bytes), c.url);
    EXPECT_EQ(Base64Encode(c.bytes), c.std);
    EXPECT_EQ(Base64URLDecode(c.url).value_or("<error>"), c.bytes) << c.url;
    EXPECT_EQ(Base64Decode(c.std).value_or("<error>"), c.bytes) << c.std;
  }
}

TEST(Base64Test, RoundTripsEveryByte) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  for (std::size_t n = 0; n <= all.size(); n += 37) {
    std::string part = all.substr(0, n);
    EXPECT_EQ(Base64URLDecode(Base64URLEncode(part)).value_or("<error>"), part);
    EXPECT_EQ(Base64Decode(Base64Encode(part)).value_or("<error>"), part);
  }
}

TEST(Base64Test, RefusesBadText) {
  for (const char* bad : {"Zg=", "Z", "Zm9vY", "Zm9v!", "Zm+v", "Zm/v", "Zm 9v"}) {
    EXPECT_FALSE(Base64URLDecode(bad).has_value()) << bad;
  }
  for (const char* bad : {"Zg", "Zg=", "Z===", "Zg==Zg==", "Zm-v", "Zm_v", "Z=g="}) {
    EXPECT_FALSE(Base64Decode(bad).has_value()) << bad;
  }
}

TEST_F(JwtTest, SignedTokenVerifiesAndKeepsItsClaims) {
  std::string token = Sign(Claims(), *key_);
  auto claims = Verify(token, Published(), Options());
  ASSERT_TRUE(claims.has_value()) << claims.error().Message();
  EXPECT_EQ(*claims, Claims());

  // The header names the algorithm and the signing key.
  auto header = json::parse(*Base64URLDecode(token.substr(0, token.find('.'))));
  EXPECT_EQ(header["alg"], "RS256");
  EXPECT_EQ(header["kid"], key_->kid());
}

TEST_F(JwtTest, ReadsClaimsWithoutCheckingTheSignature) {
  std::string token = Token(json{{"alg", "RS256"}}, Claims(), "not a signature");
  auto claims = ReadClaimsUnverified(token);
  ASSERT_TRUE(claims.has_value()) << claims.error().Message();
  EXPECT_EQ((*claims)["exp"], kNow + 3600);
  EXPECT_FALSE(Verify(token, Published(), Options()).has_value());
}

TEST_F(JwtTest, AudienceMayBeAList) {
  json claims = Claims();
  claims["aud"] = json::array({"https://api.example/v1", kClient});
  EXPECT_TRUE(Verify(Sign(claims, *key_), Published(), Options()).has_value());
}

TEST_F(JwtTest, ExpiryEqualToNowIsStillValid) {
  json claims = Claims();
  claims["exp"] = kNow;
  EXPECT_TRUE(Verify(Sign(claims, *key_), Published(), Options()).has_value());
}

TEST_F(JwtTest, TokenWithoutKidIsCheckedAgainstEveryKey) {
  KeySet set;
  set.Add(*other_);
  set.Add(*key_);
  std::string token = Sign(Claims(), key_->WithKid(""));
  auto header = json::parse(*Base64URLDecode(token.substr(0, token.find('.'))));
  EXPECT_FALSE(header.contains("kid"));
  EXPECT_TRUE(Verify(token, set, Options()).has_value());
}

TEST_F(JwtTest, RefusesTokensThatDoNotValidate) {
  std::string good = Sign(Claims(), *key_);
  std::string header = good.substr(0, good.find('.'));
  std::string signature = good.substr(good.rfind('.') + 1);

  json changed = Claims();
  changed["name"] = "Mallory";
  std::string tampered = header + "." + Base64URLEncode(changed.dump()) + "." + signature;

  json wrongIssuer = Claims();
  wrongIssuer["iss"] = "https://evil.example/";
  json wrongAudience = Claims();
  wrongAudience["aud"] = json::array({"someone-else", "another"});
  json expired = Claims();
  expired["exp"] = kNow - 1;
  json noExpiry = Claims();
  noExpiry.erase("exp");
  json badAudienceType = Claims();
  badAudienceType["aud"] = 7;

  // A forger who knows only the public key tries it as an HMAC secret.
  json hsHeader = {{"alg", "HS256"}, {"typ", "JWT"}, {"kid", key_->kid()}};
  std::string hsInput = Base64URLEncode(hsHeader.dump()) + "." + Base64URLEncode(Claims().dump());
  std::string hsWithPEM = hsInput + "." + Base64URLEncode(HmacSHA256(PublicKeyPEM(*key_), hsInput));
  std::string jwkN = key_->PublicJWK()["n"].get<std::string>();
  std::string hsWithJWK = hsInput + "." + Base64URLEncode(HmacSHA256(jwkN, hsInput));

  struct Case {
    const char* name;
    std::string token;
    std::string want;
  };
  const Case cases[] = {
      {"tampered payload", tampered,
       "failed to verify signature: the signature does not match the published keys"},
      {"other key under the published kid", Sign(Claims(), other_->WithKid(key_->kid())),
       "failed to verify signature: the signature does not match the published keys"},
      {"other key under its own kid", Sign(Claims(), *other_),
       "failed to verify signature: no published key has the key id \"" + other_->kid() + "\""},
      {"wrong issuer", Sign(wrongIssuer, *key_),
       "id token issued by a different provider, expected \"https://idp.example/\" got "
       "\"https://evil.example/\""},
      {"wrong audience", Sign(wrongAudience, *key_),
       "expected audience \"Hx7qNv2Lr9TzK4mWc8YpB3sDf6Gj1Ua5\" got [\"someone-else\" "
       "\"another\"]"},
      {"audience of another type", Sign(badAudienceType, *key_),
       "malformed jwt: aud is neither a text nor a list of texts"},
      {"expired", Sign(expired, *key_),
       "token is expired (Token Expiry: 2023-11-14 22:13:19 +0000 UTC)"},
      {"no expiry", Sign(noExpiry, *key_), "token has no expiry (exp)"},
      {"alg none", Token(json{{"alg", "none"}}, Claims(), ""),
       "id token signed with unsupported algorithm, expected [\"RS256\"] got \"none\""},
      {"no alg", Token(json{{"typ", "JWT"}}, Claims(), signature),
       "id token signed with unsupported algorithm, expected [\"RS256\"] got \"\""},
      {"HS256 keyed with the PEM public key", hsWithPEM,
       "id token signed with unsupported algorithm, expected [\"RS256\"] got \"HS256\""},
      {"HS256 keyed with the JWK modulus", hsWithJWK,
       "id token signed with unsupported algorithm, expected [\"RS256\"] got \"HS256\""},
      {"critical header", Token(json{{"alg", "RS256"}, {"crit", {"exp"}}}, Claims(), "x"),
       "malformed jwt: unsupported critical header parameters"},
  };
  for (const auto& c : cases) {
    auto got = Verify(c.token, Published(), Options());
    ASSERT_FALSE(got.has_value()) << c.name;
    EXPECT_EQ(got.error().Message(), c.want) << c.name;
    // The message never quotes the token or any of its parts.
    EXPECT_EQ(got.error().Message().find(c.token.substr(0, c.token.find('.'))), std::string::npos)
        << c.name;
  }
}

TEST_F(JwtTest, OnlyRS256IsEverAccepted) {
  VerifyOptions hsOnly = Options();
  hsOnly.algorithms = {"HS256"};
  auto got = Verify(Sign(Claims(), *key_), Published(), hsOnly);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().Message(),
            "id token signed with unsupported algorithm, expected [] got \"RS256\"");

  // Announcing HS256 beside RS256 does not make an HMAC token acceptable.
  VerifyOptions both = Options();
  both.algorithms = {"RS256", "HS256"};
  json hsHeader = {{"alg", "HS256"}};
  std::string input = Base64URLEncode(hsHeader.dump()) + "." + Base64URLEncode(Claims().dump());
  std::string token = input + "." + Base64URLEncode(HmacSHA256(PublicKeyPEM(*key_), input));
  EXPECT_FALSE(Verify(token, Published(), both).has_value());
}

TEST_F(JwtTest, MalformedTokensFailWithoutQuotingThem) {
  std::string payload = Base64URLEncode(Claims().dump());
  std::string header = Base64URLEncode(R"({"alg":"RS256"})");
  struct Case {
    std::string token;
    const char* want;
  };
  const Case cases[] = {
      {"", "malformed jwt: token contains an invalid number of segments"},
      {"secretvalue", "malformed jwt: token contains an invalid number of segments"},
      {header + "." + payload, "malformed jwt: token contains an invalid number of segments"},
      {header + "." + payload + ".c.d",
       "malformed jwt: token contains an invalid number of segments"},
      {"!!secret!!." + payload + ".c", "malformed jwt: illegal base64 data in the header"},
      {Base64URLEncode("secret{") + "." + payload + ".c",
       "malformed jwt: the header is not a JSON object"},
      {Base64URLEncode("[1,2]") + "." + payload + ".c",
       "malformed jwt: the header is not a JSON object"},
      {header + "." + Base64URLEncode("\"secret\"") + ".c",
       "malformed jwt: the payload is not a JSON object"},
      {header + "." + std::string(kMaxTokenLength, 'A') + ".c",
       "malformed jwt: token is longer than 65536 bytes"},
  };
  for (const auto& c : cases) {
    auto read = ReadClaimsUnverified(c.token);
    auto verified = Verify(c.token, Published(), Options());
    ASSERT_FALSE(read.has_value()) << c.want;
    ASSERT_FALSE(verified.has_value()) << c.want;
    EXPECT_EQ(read.error().Message(), c.want);
    EXPECT_EQ(verified.error().Message(), c.want);
    EXPECT_EQ(read.error().Message().find("secret"), std::string::npos);
  }

  // Only the verifier decodes the signature.
  std::string badSignature = header + "." + payload + ".=secret=";
  auto unverified = ReadClaimsUnverified(badSignature);
  EXPECT_TRUE(unverified.has_value()) << unverified.error().Message();
  auto verified = Verify(badSignature, Published(), Options());
  ASSERT_FALSE(verified.has_value());
  EXPECT_EQ(verified.error().Message(), "malformed jwt: illegal base64 data in the signature");
}

// The RFC 7638 thumbprint of an RSA key's public half.
std::string ThumbprintOf(const KeyPair& pair) {
  json jwk = pair.PublicJWK();
  std::string canonical = R"({"e":")" + jwk["e"].get<std::string>() + R"(","kty":"RSA","n":")" +
                          jwk["n"].get<std::string>() + R"("})";
  std::array<unsigned char, 32> digest{};
  unsigned int len = 0;
  EVP_Digest(canonical.data(), canonical.size(), digest.data(), &len, EVP_sha256(), nullptr);
  return Base64URLEncode(std::string(reinterpret_cast<const char*>(digest.data()), len));
}

TEST_F(JwtTest, KidIsTheKeyThumbprintForLoadedAndGeneratedKeys) {
  EXPECT_EQ(key_->kid(), ThumbprintOf(*key_));
  EXPECT_NE(key_->kid(), other_->kid());
  auto generated = KeyPair::Generate();
  ASSERT_TRUE(generated.has_value()) << generated.error().Message();
  EXPECT_EQ(generated->kid(), ThumbprintOf(*generated));
  for (const KeyPair* pair : {key_, static_cast<const KeyPair*>(&*generated)}) {
    json jwk = pair->PublicJWK();
    EXPECT_EQ(jwk["e"], "AQAB");
    // 2048 bits: 256 bytes of modulus.
    EXPECT_EQ(Base64URLDecode(jwk["n"].get<std::string>())->size(), 256u);
  }
  EXPECT_EQ(KeyPair::FromPEM(PrivateKeyPEM(*key_), "given")->kid(), "given");
}

TEST_F(JwtTest, FromPEMRefusesWhatIsNoRSAPrivateKey) {
  EXPECT_FALSE(KeyPair::FromPEM("").has_value());
  EXPECT_FALSE(KeyPair::FromPEM("-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n")
                   .has_value());
  // A public key is not a signing key.
  EXPECT_FALSE(KeyPair::FromPEM(PublicKeyPEM(*key_)).has_value());
}

TEST_F(JwtTest, KeySetRoundTripsThroughJSON) {
  KeySet set;
  set.Add(*key_);
  set.Add(*other_);
  json doc = set.ToJSON();
  ASSERT_EQ(doc["keys"].size(), 2u);
  EXPECT_EQ(doc["keys"][0], (json{{"kty", "RSA"},
                                  {"kid", key_->kid()},
                                  {"use", "sig"},
                                  {"alg", "RS256"},
                                  {"n", key_->PublicJWK()["n"]},
                                  {"e", "AQAB"}}));

  auto parsed = KeySet::Parse(doc.dump());
  ASSERT_TRUE(parsed.has_value()) << parsed.error().Message();
  ASSERT_EQ(parsed->keys().size(), 2u);
  EXPECT_EQ(parsed->keys()[1].kid, other_->kid());
  EXPECT_TRUE(Verify(Sign(Claims(), *other_), *parsed, Options()).has_value());
  EXPECT_EQ(parsed->ToJSON(), doc);
}

TEST_F(JwtTest, KeySetSkipsKeysThatCannotVerifyRS256) {
  json good = key_->PublicJWK();
  json smallN = good;
  // A 1024-bit modulus is refused as too weak.
  smallN["n"] = Base64URLEncode(std::string(1, '\xC1') + std::string(126, '\x55') + "\x01");
  smallN["kid"] = "small";
  json enc = good;
  enc["use"] = "enc";
  json ec = {{"kty", "EC"}, {"crv", "P-256"}, {"x", "AA"}, {"y", "AA"}, {"kid", "ec"}};
  json hs = good;
  hs["alg"] = "HS256";
  json badN = good;
  badN["n"] = "***";
  json evenE = good;
  evenE["e"] = Base64URLEncode("\x02");
  json doc = {{"keys", {smallN, enc, ec, hs, badN, evenE, "text", good}}};

  auto set = KeySet::FromJSON(doc);
  ASSERT_TRUE(set.has_value()) << set.error().Message();
  ASSERT_EQ(set->keys().size(), 1u);
  EXPECT_EQ(set->keys()[0].kid, key_->kid());
}

TEST(KeySetTest, RefusesDocumentsOfAnotherShape) {
  for (const char* doc : {"", "[]", "{}", R"({"keys":{}})", "{\"keys\":[", "null"}) {
    EXPECT_FALSE(KeySet::Parse(doc).has_value()) << doc;
  }
  EXPECT_TRUE(KeySet::Parse(R"({"keys":[]})").has_value());
  EXPECT_FALSE(KeySet::Parse(std::string(kMaxKeySetLength + 1, ' ')).has_value());
}

TEST_F(JwtTest, EmptyKeySetVerifiesNothing) {
  auto got = Verify(Sign(Claims(), key_->WithKid("")), KeySet(), Options());
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().Message(), "failed to verify signature: no published keys");
}

}  // namespace
}  // namespace norvik::platform::jwt
