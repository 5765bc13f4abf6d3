// JSON Web Tokens: reading, signing (RS256) and OpenID Connect ID-token
// verification against a provider's published key set.
//
// The client reads the expiry of its stored access token without checking the
// signature, and verifies the ID tokens that the identity provider hands out;
// the simulator signs both kinds. Only RS256 is implemented: a token whose
// header names any other algorithm (none, HS256, ...) is refused, whatever the
// provider announces.
//
// Every function does bounded work on any input (tokens and key sets longer
// than the caps below are refused before they are decoded), and no error text
// ever contains the token itself.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

// OpenSSL's key type, declared here so that users of this header do not pull
// in the OpenSSL headers.
struct evp_pkey_st;

namespace norvik::platform::jwt {

// The longest token text accepted. ID and access tokens are a few kilobytes;
// the cap keeps decoding bounded on hostile input.
inline constexpr std::size_t kMaxTokenLength = std::size_t{64} * 1024;
// The longest key-set document accepted by KeySet::Parse.
inline constexpr std::size_t kMaxKeySetLength = std::size_t{1024} * 1024;

// Base64 with the URL-safe alphabet and no padding, as JWTs use it.
std::string Base64URLEncode(std::string_view bytes);
// Refuses padding, characters outside the alphabet and impossible lengths.
Result<std::string> Base64URLDecode(std::string_view text);
// Standard Base64 with padding.
std::string Base64Encode(std::string_view bytes);
// Refuses characters outside the alphabet and missing or misplaced padding.
Result<std::string> Base64Decode(std::string_view text);

// The claims of a token, read without checking its signature: the token must
// have three dot-separated parts whose first two are Base64url-encoded JSON
// objects; the third is not looked at.
Result<nlohmann::json> ReadClaimsUnverified(std::string_view token);

// An RSA key pair that signs tokens; copies share the same key.
class KeyPair {
 public:
  // A fresh 2048-bit key. Without a kid, the kid is the key's RFC 7638
  // thumbprint.
  static Result<KeyPair> Generate(std::string kid = {});
  // A private RSA key from its PEM text (PKCS#8 or PKCS#1), kid as above.
  static Result<KeyPair> FromPEM(std::string_view pem, std::string kid = {});

  const std::string& kid() const { return kid_; }
  // The same key published under another kid.
  KeyPair WithKid(std::string kid) const;
  // The public half as a JSON Web Key (kty, kid, use, alg, n, e).
  nlohmann::json PublicJWK() const;

  evp_pkey_st* key() const { return key_.get(); }

 private:
  friend class KeySet;
  KeyPair(std::shared_ptr<evp_pkey_st> key, std::string kid)
      : key_(std::move(key)), kid_(std::move(kid)) {}
  static Result<KeyPair> WithThumbprintKid(std::shared_ptr<evp_pkey_st> key, std::string kid);

  std::shared_ptr<evp_pkey_st> key_;
  std::string kid_;
};

// A set of public signing keys, as a provider publishes it at its jwks_uri.
class KeySet {
 public:
  struct Key {
    std::string kid;  // may be empty
    std::shared_ptr<evp_pkey_st> key;
  };

  KeySet() = default;

  // Reads {"keys":[...]}. Entries that cannot verify RS256 signatures (other
  // key types, keys for encryption, another algorithm, malformed or too small
  // or too large RSA numbers) are skipped; a document of another shape is an
  // error.
  static Result<KeySet> FromJSON(const nlohmann::json& jwks);
  static Result<KeySet> Parse(std::string_view text);

  void Add(const KeyPair& pair);
  // {"keys":[...]} with each key in the form of KeyPair::PublicJWK.
  nlohmann::json ToJSON() const;

  const std::vector<Key>& keys() const { return keys_; }
  bool empty() const { return keys_.empty(); }

 private:
  std::vector<Key> keys_;
};

// The claims are signed as given; the header carries alg RS256, typ JWT and
// the key pair's kid.
Result<std::string> SignRS256(const nlohmann::json& claims, const KeyPair& pair);

struct VerifyOptions {
  // The issuer identifier that `iss` must equal exactly.
  std::string issuer;
  // The client identifier that `aud` (a text or a list) must contain.
  std::string audience;
  // The algorithms the provider announces; of these only RS256 is implemented.
  std::vector<std::string> algorithms = {"RS256"};
  // The current time; the system clock when empty.
  std::function<std::chrono::system_clock::time_point()> now;
};

// ID-token validation as OpenID Connect Core prescribes: the header's alg must
// be an allowed and implemented algorithm, the signature must verify with the
// key named by the header's kid (or, without a kid, with one of the keys), iss
// must equal the expected issuer, aud must contain the client identifier, and
// exp must be present and not in the past. Returns the claims.
Result<nlohmann::json> Verify(std::string_view token, const KeySet& keys,
                              const VerifyOptions& options);

}  // namespace norvik::platform::jwt
