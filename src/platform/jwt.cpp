/*
 * Base64 codecs, JWT parsing, RS256 signing and OpenID Connect ID-token checks, built on OpenSSL's
 * EVP and OSSL_PARAM interfaces and nlohmann::json. Verify sends a token through Parse, which caps
 * the length, splits on dots and decodes the header, payload and signature. VerifyParsed then
 * checks the algorithm, the crit header, the kid-selected key and the signature, and only after
 * that iss, aud and exp. KeySet::FromJSON admits JWK entries through ImportJWK and
 * PublicKeyFromNumbers, which enforce the RSA size and exponent rules. KeyPair and KeySet::Key
 * share one EVP_PKEY through shared_ptr. OpenSSL's per-thread error queue is cleared after each
 * failure, so a later OpenSSLReason call does not report an old cause.
 */
#include "platform/jwt.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/c_handle.h"
#include "platform/format.h"

namespace norvik::platform::jwt {
namespace {

using nlohmann::json;

// The RSA sizes accepted for verification keys: small keys are forgeable,
// huge ones make every verification slow.
constexpr int kMinRSABits = 2048;
constexpr int kMaxRSABits = 8192;
// OpenSSL refuses public exponents above 64 bits for large moduli anyway.
constexpr std::size_t kMaxExponentBytes = 8;
// Equal to kMinRSABits, so a generated key still passes PublicKeyFromNumbers when its published
// JWK is read back through KeySet::FromJSON.
constexpr int kGeneratedRSABits = 2048;

using Bignum = CHandle<BIGNUM, BN_free>;
using PkeyCtx = CHandle<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;
using MdCtx = CHandle<EVP_MD_CTX, EVP_MD_CTX_free>;

// Every copy of a KeyPair or KeySet::Key shares this pointer; EVP_PKEY_free runs once, when the
// last owner goes away.
std::shared_ptr<EVP_PKEY> OwnKey(EVP_PKEY* key) {
  return std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free);
}

// The reason of the last OpenSSL failure; the queue is emptied so that a later
// failure on this thread does not report a stale reason.
std::string OpenSSLReason() {
  // ERR_get_error pops the oldest queued code; ERR_clear_error then drops the rest of the queue.
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "unknown reason";
  // ERR_error_string_n truncates to the buffer and always NUL-terminates, so buf.data() is a valid
  // C string.
  std::array<char, 256> buf{};
  ERR_error_string_n(code, buf.data(), buf.size());
  return buf.data();
}

constexpr std::string_view kURLAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::string_view kStdAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each full 3-byte group becomes 4 characters. A 1-byte tail gives 2 characters and a 2-byte tail
// gives 3, with "==" or "=" added when pad is set. Example: "M" (0x4D) gives indices 19 and 16, so
// "TQ", or "TQ==" with padding.
std::string Encode(std::string_view bytes, std::string_view alphabet, bool pad) {
  std::string out;
  // This is the padded length, so it is an upper bound for both alphabets.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    std::uint32_t v = (static_cast<unsigned char>(bytes[i]) << 16) |
                      (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                      static_cast<unsigned char>(bytes[i + 2]);
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += alphabet[(v >> 6) & 63];
    out += alphabet[v & 63];
  }
  std::size_t rest = bytes.size() - i;
  if (rest == 1) {
    std::uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    if (pad) out += "==";
  } else if (rest == 2) {
    std::uint32_t v = (static_cast<unsigned char>(bytes[i]) << 16) |
                      (static_cast<unsigned char>(bytes[i + 1]) << 8);
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += alphabet[(v >> 6) & 63];
    if (pad) out += '=';
  }
  return out;
}

// Linear search in the 64-character alphabet. '=' is in neither alphabet, so padding reaching
// DecodeUnpadded is rejected as an illegal character.
int DigitValue(char c, std::string_view alphabet) {
  auto pos = alphabet.find(c);
  return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

// Decodes unpadded text; the length must not leave a single stray character.
std::optional<std::string> DecodeUnpadded(std::string_view text, std::string_view alphabet) {
  // A remainder of 1 leaves only 6 bits, which is not a whole byte. Remainders of 2 and 3 yield 1
  // and 2 final bytes, and empty text yields an empty string.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3 + 2);
  // At most 13 live bits remain in acc after each step. Older bits shift out of the unsigned
  // 32-bit value harmlessly, because each byte is taken with a shift and an 0xFF mask.
  std::uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    int d = DigitValue(c, alphabet);
    if (d < 0) return std::nullopt;
    acc = (acc << 6) | static_cast<std::uint32_t>(d);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return out;
}

// Splitting stops after four parts, so a text full of dots costs bounded work, and Parse only
// needs to see whether the count is exactly 3. Example: "a.b." gives "a", "b" and "", and an empty
// text gives a single empty part.
std::vector<std::string_view> SplitDots(std::string_view token) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (parts.size() < 4) {
    auto dot = token.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(token.substr(start));
      break;
    }
    parts.push_back(token.substr(start, dot - start));
    start = dot + 1;
  }
  return parts;
}

Result<json> DecodeObject(std::string_view part, std::string_view what) {
  auto bytes = Base64URLDecode(part);
  if (!bytes) return Failf("malformed jwt: illegal base64 data in the %s", what);
  // With allow_exceptions false, bad JSON yields a discarded value instead of a throw. Arrays,
  // numbers and other non-objects are refused on the next line.
  json value = json::parse(*bytes, nullptr, false);
  if (value.is_discarded() || !value.is_object()) {
    return Failf("malformed jwt: the %s is not a JSON object", what);
  }
  return value;
}

// signingInput views the text handed to Parse, so it is valid only while that text lives. Verify
// uses it entirely within its own call.
struct Parsed {
  json header;
  json claims;
  std::string signature;
  std::string_view signingInput;
};

// Splits and decodes a token. The signature is decoded only when it is going
// to be checked: a reader of unverified claims has no use for it.
Result<Parsed> Parse(std::string_view token, bool decodeSignature) {
  // The cap is applied before any splitting or decoding, which bounds the work on hostile input.
  if (token.size() > kMaxTokenLength) {
    return Failf("malformed jwt: token is longer than %d bytes", kMaxTokenLength);
  }
  auto parts = SplitDots(token);
  if (parts.size() != 3) {
    return Fail("malformed jwt: token contains an invalid number of segments");
  }
  Parsed out;
  auto header = DecodeObject(parts[0], "header");
  if (!header) return Fail(header.error());
  out.header = std::move(*header);
  auto claims = DecodeObject(parts[1], "payload");
  if (!claims) return Fail(claims.error());
  out.claims = std::move(*claims);
  if (decodeSignature) {
    auto signature = Base64URLDecode(parts[2]);
    if (!signature) return Fail("malformed jwt: illegal base64 data in the signature");
    out.signature = std::move(*signature);
  }
  // These are the exact bytes that were signed: header, dot, payload, taken from the received text
  // rather than re-encoded from the parsed JSON.
  out.signingInput = token.substr(0, parts[0].size() + 1 + parts[1].size());
  return out;
}

// Big-endian with no leading zero bytes; a zero BIGNUM gives an empty string.
std::string BignumBytes(const BIGNUM* bn) {
  std::string out(static_cast<std::size_t>(BN_num_bytes(bn)), '\0');
  BN_bn2bin(bn, reinterpret_cast<unsigned char*>(out.data()));
  return out;
}

// EVP_PKEY_get_bn_param allocates a fresh BIGNUM that the caller owns; the Bignum handle takes it
// over.
Result<std::string> RSAParam(EVP_PKEY* key, const char* name) {
  BIGNUM* raw = nullptr;
  if (EVP_PKEY_get_bn_param(key, name, &raw) != 1) {
    return Failf("cannot read the RSA key: %s", OpenSSLReason());
  }
  Bignum bn(raw);
  return BignumBytes(bn.get());
}

// n and e arrive already Base64url-encoded. The 32-byte SHA-256 digest encodes to a 43-character
// kid.
std::string Thumbprint(const std::string& n, const std::string& e) {
  // RFC 7638: the required members in lexicographic order, no white space.
  std::string canonical = R"({"e":")" + e + R"(","kty":"RSA","n":")" + n + R"("})";
  std::array<unsigned char, 32> digest{};
  unsigned int len = 0;
  EVP_Digest(canonical.data(), canonical.size(), digest.data(), &len, EVP_sha256(), nullptr);
  return Base64URLEncode(std::string_view(reinterpret_cast<const char*>(digest.data()), len));
}

// Returns nothing when either number cannot be read. PublicJWK then yields an empty object, and
// KeySet::ToJSON leaves that key out.
std::optional<json> PublicJWKOf(EVP_PKEY* key, const std::string& kid) {
  auto n = RSAParam(key, OSSL_PKEY_PARAM_RSA_N);
  auto e = RSAParam(key, OSSL_PKEY_PARAM_RSA_E);
  if (!n || !e) return std::nullopt;
  json jwk = json::object();
  jwk["kty"] = "RSA";
  jwk["kid"] = kid;
  jwk["use"] = "sig";
  jwk["alg"] = "RS256";
  jwk["n"] = Base64URLEncode(*n);
  jwk["e"] = Base64URLEncode(*e);
  return jwk;
}

// An RSA public key from its modulus and exponent, within the accepted sizes.
std::shared_ptr<EVP_PKEY> PublicKeyFromNumbers(std::string_view n, std::string_view e) {
  while (!n.empty() && n.front() == '\0') n.remove_prefix(1);
  while (!e.empty() && e.front() == '\0') e.remove_prefix(1);
  // Leading zero bytes are already stripped at this point. The exponent must be non-empty, at most
  // 8 bytes and odd. Example: "AQAB" decodes to 01 00 01, which is 65537: 3 bytes and odd, so it
  // is accepted.
  if (e.empty() || e.size() > kMaxExponentBytes) return nullptr;
  if ((static_cast<unsigned char>(e.back()) & 1) == 0) return nullptr;
  Bignum bn_n(BN_bin2bn(reinterpret_cast<const unsigned char*>(n.data()),
                        static_cast<int>(n.size()), nullptr));
  Bignum bn_e(BN_bin2bn(reinterpret_cast<const unsigned char*>(e.data()),
                        static_cast<int>(e.size()), nullptr));
  if (!bn_n || !bn_e) return nullptr;
  // An empty n becomes zero, which has 0 bits and is refused here. The modulus must be odd and
  // 2048 to 8192 bits, so a 2048-bit key gives 256-byte signatures.
  int bits = BN_num_bits(bn_n.get());
  if (bits < kMinRSABits || bits > kMaxRSABits || !BN_is_odd(bn_n.get())) return nullptr;
  // After the oddness check, an exponent of 1 is the only remaining value this rule can catch.
  if (BN_is_one(bn_e.get())) return nullptr;

  // The key is built from an OSSL_PARAM list holding only N and E, so it is public-only. Errors
  // are cleared on failure so they do not surface later as the reason for an unrelated error.
  CHandle<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free> bld(OSSL_PARAM_BLD_new());
  if (!bld || OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_N, bn_n.get()) != 1 ||
      OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_E, bn_e.get()) != 1) {
    ERR_clear_error();
    return nullptr;
  }
  CHandle<OSSL_PARAM, OSSL_PARAM_free> params(OSSL_PARAM_BLD_to_param(bld.get()));
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  EVP_PKEY* key = nullptr;
  if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
      EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) != 1) {
    ERR_clear_error();
    return nullptr;
  }
  return OwnKey(key);
}

// One key of a JWKS document, or nothing when the entry cannot verify RS256.
std::optional<KeySet::Key> ImportJWK(const json& jwk) {
  if (!jwk.is_object()) return std::nullopt;
  // A missing member reads as an empty text and a non-string as a rejection. So a missing use or
  // alg is allowed and a missing kid becomes an empty kid. A missing kty fails the "RSA" test, and
  // a missing n decodes to empty and fails in PublicKeyFromNumbers.
  auto text = [&](const char* name) -> std::optional<std::string> {
    auto it = jwk.find(name);
    if (it == jwk.end()) return std::string();
    if (!it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  auto kty = text("kty");
  auto use = text("use");
  auto alg = text("alg");
  auto kid = text("kid");
  auto n = text("n");
  auto e = text("e");
  if (!kty || !use || !alg || !kid || !n || !e) return std::nullopt;
  if (*kty != "RSA") return std::nullopt;
  if (!use->empty() && *use != "sig") return std::nullopt;
  if (!alg->empty() && *alg != "RS256") return std::nullopt;
  auto nBytes = Base64URLDecode(*n);
  auto eBytes = Base64URLDecode(*e);
  if (!nBytes || !eBytes) return std::nullopt;
  auto key = PublicKeyFromNumbers(*nBytes, *eBytes);
  if (!key) return std::nullopt;
  return KeySet::Key{*kid, std::move(key)};
}

bool VerifySignature(EVP_PKEY* key, std::string_view input, const std::string& signature) {
  // An RSA signature is exactly as long as the modulus in bytes, so any other length is rejected
  // before OpenSSL is called.
  if (EVP_PKEY_get_size(key) != static_cast<int>(signature.size())) return false;
  MdCtx ctx(EVP_MD_CTX_new());
  // EVP_DigestVerify returns 1 only for a matching signature; a mismatch (0) and an error
  // (negative) both count as false.
  bool ok = ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key) == 1 &&
            EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                             signature.size(), reinterpret_cast<const unsigned char*>(input.data()),
                             input.size()) == 1;
  // A mismatch can leave entries on the error queue, so it is emptied whichever way the check
  // went.
  ERR_clear_error();
  return ok;
}

// "2006-01-02 15:04:05 +0000 UTC", the way times print in messages.
std::string FormatUnixUTC(std::int64_t seconds) {
  // C++ division truncates toward zero, so a negative remainder is moved into the previous day.
  // Example: -1 becomes day -1 at 86399 seconds, which is 1969-12-31 23:59:59.
  std::int64_t days = seconds / 86400;
  std::int64_t rem = seconds % 86400;
  if (rem < 0) {
    rem += 86400;
    days -= 1;
  }
  // Civil date from days since 1970-01-01 (proleptic Gregorian calendar).
  std::int64_t z = days + 719468;
  // The shifted epoch starts years on March 1, putting the leap day last, and era counts 400-year
  // cycles of 146097 days. Trace for day 0: z=719468, era=4, doe=135080, yoe=369, doy=306, mp=10,
  // so d=1 and m=1, and y moves from 1969 to 1970.
  std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  std::int64_t doe = z - era * 146097;
  std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t y = yoe + era * 400;
  std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  std::int64_t mp = (5 * doy + 2) / 153;
  std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) y += 1;
  return Sprintf("%04d-%02d-%02d %02d:%02d:%02d +0000 UTC", y, m, d, rem / 3600, rem / 60 % 60,
                 rem % 60);
}

// A null value (absent aud) gives an empty list with ok left true, so the caller fails on the
// audience test instead. A string gives one entry. An array must hold only strings, and any other
// type sets ok false.
std::vector<std::string> Audiences(const json& aud, bool& ok) {
  ok = true;
  std::vector<std::string> out;
  if (aud.is_null()) return out;
  if (aud.is_string()) {
    out.push_back(aud.get<std::string>());
    return out;
  }
  if (aud.is_array()) {
    for (const auto& a : aud) {
      if (!a.is_string()) {
        ok = false;
        return {};
      }
      out.push_back(a.get<std::string>());
    }
    return out;
  }
  ok = false;
  return {};
}

Result<json> VerifyParsed(const Parsed& token, const KeySet& keys, const VerifyOptions& options) {
  // The algorithm: announced by the provider and implemented here.
  std::vector<std::string> usable;
  for (const auto& a : options.algorithms) {
    if (a == "RS256") usable.push_back(a);
  }
  auto algIt = token.header.find("alg");
  std::string alg = (algIt != token.header.end() && algIt->is_string()) ? algIt->get<std::string>()
                                                                        : std::string();
  if (std::find(usable.begin(), usable.end(), alg) == usable.end()) {
    return Failf("id token signed with unsupported algorithm, expected %q got %q", usable, alg);
  }
  // Any crit member is refused, even an empty one, because no critical extension is understood
  // here.
  if (token.header.contains("crit")) {
    return Fail("malformed jwt: unsupported critical header parameters");
  }

  // The key: the one the header names, or any of them when it names none.
  std::vector<const KeySet::Key*> candidates;
  auto kidIt = token.header.find("kid");
  if (kidIt != token.header.end()) {
    if (!kidIt->is_string()) return Fail("malformed jwt: the header's kid is not a text");
    std::string kid = kidIt->get<std::string>();
    for (const auto& k : keys.keys()) {
      if (k.kid == kid) candidates.push_back(&k);
    }
    if (candidates.empty()) {
      return Failf("failed to verify signature: no published key has the key id %q", kid);
    }
  } else {
    for (const auto& k : keys.keys()) candidates.push_back(&k);
    if (candidates.empty()) return Fail("failed to verify signature: no published keys");
  }
  bool verified = false;
  for (const auto* k : candidates) {
    if (VerifySignature(k->key.get(), token.signingInput, token.signature)) {
      verified = true;
      break;
    }
  }
  if (!verified) {
    return Fail("failed to verify signature: the signature does not match the published keys");
  }

  // The claims are examined only after the signature has verified.
  const json& claims = token.claims;
  auto issIt = claims.find("iss");
  // A missing or non-string iss compares as an empty text.
  std::string iss =
      (issIt != claims.end() && issIt->is_string()) ? issIt->get<std::string>() : std::string();
  if (iss != options.issuer) {
    return Failf("id token issued by a different provider, expected %q got %q", options.issuer,
                 iss);
  }

  bool audOK = true;
  auto audIt = claims.find("aud");
  std::vector<std::string> aud = Audiences(audIt == claims.end() ? json() : *audIt, audOK);
  if (!audOK) return Fail("malformed jwt: aud is neither a text nor a list of texts");
  if (std::find(aud.begin(), aud.end(), options.audience) == aud.end()) {
    return Failf("expected audience %q got %q", options.audience, aud);
  }

  // exp may be any JSON number, including fractions. It is compared as a double with sub-second
  // precision and no leeway, and an exp equal to now still passes.
  auto expIt = claims.find("exp");
  if (expIt == claims.end() || !expIt->is_number()) return Fail("token has no expiry (exp)");
  double exp = expIt->get<double>();
  auto now = options.now ? options.now() : std::chrono::system_clock::now();
  double nowSeconds = std::chrono::duration<double>(now.time_since_epoch()).count();
  if (exp < nowSeconds) {
    // Clamped so that an absurd value still prints without overflow.
    double shown = std::clamp(std::floor(exp), -62135596800.0, 253402300799.0);
    return Failf("token is expired (Token Expiry: %s)",
                 FormatUnixUTC(static_cast<std::int64_t>(shown)));
  }
  return claims;
}

}  // namespace

std::string Base64URLEncode(std::string_view bytes) { return Encode(bytes, kURLAlphabet, false); }

Result<std::string> Base64URLDecode(std::string_view text) {
  auto out = DecodeUnpadded(text, kURLAlphabet);
  if (!out) return Fail("illegal base64url data");
  return std::move(*out);
}

std::string Base64Encode(std::string_view bytes) { return Encode(bytes, kStdAlphabet, true); }

// The length must be a multiple of 4 and at most two trailing '=' are stripped. Any '=' that
// remains is rejected by DecodeUnpadded. Example: "TQ==" decodes to "M", while "====" leaves "=="
// and fails.
Result<std::string> Base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return Fail("illegal base64 data: length is not a multiple of 4");
  std::size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') {
    ++padding;
  }
  auto out = DecodeUnpadded(text.substr(0, text.size() - padding), kStdAlphabet);
  if (!out) return Fail("illegal base64 data");
  return std::move(*out);
}

// The signature part is not decoded here, so a third part in any form is accepted.
Result<nlohmann::json> ReadClaimsUnverified(std::string_view token) {
  try {
    auto parsed = Parse(token, false);
    if (!parsed) return Fail(parsed.error());
    return std::move(parsed->claims);
  } catch (const std::exception& e) {
    return Failf("malformed jwt: %s", e.what());
  }
}

Result<KeyPair> KeyPair::Generate(std::string kid) {
  EVP_PKEY* raw = EVP_RSA_gen(kGeneratedRSABits);
  if (raw == nullptr) return Failf("cannot generate an RSA key: %s", OpenSSLReason());
  return WithThumbprintKid(OwnKey(raw), std::move(kid));
}

// The BIO reads directly from pem's memory, which stays alive for the whole call.
Result<KeyPair> KeyPair::FromPEM(std::string_view pem, std::string kid) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(
      BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  if (!bio) return Failf("cannot read a PEM key: %s", OpenSSLReason());
  EVP_PKEY* raw = PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr);
  if (raw == nullptr) return Failf("cannot read a PEM key: %s", OpenSSLReason());
  auto key = OwnKey(raw);
  // Only RSA keys are kept, because signing is RS256 alone.
  if (EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA)
    return Fail("cannot read a PEM key: not RSA");
  return WithThumbprintKid(std::move(key), std::move(kid));
}

// A non-empty kid is kept as given; an empty one is replaced by the thumbprint of the public
// numbers.
Result<KeyPair> KeyPair::WithThumbprintKid(std::shared_ptr<evp_pkey_st> key, std::string kid) {
  if (kid.empty()) {
    auto n = RSAParam(key.get(), OSSL_PKEY_PARAM_RSA_N);
    if (!n) return Fail(n.error());
    auto e = RSAParam(key.get(), OSSL_PKEY_PARAM_RSA_E);
    if (!e) return Fail(e.error());
    kid = Thumbprint(Base64URLEncode(*n), Base64URLEncode(*e));
  }
  return KeyPair(std::move(key), std::move(kid));
}

KeyPair KeyPair::WithKid(std::string kid) const { return KeyPair(key_, std::move(kid)); }

nlohmann::json KeyPair::PublicJWK() const {
  auto jwk = PublicJWKOf(key_.get(), kid_);
  return jwk ? std::move(*jwk) : json::object();
}

// Unusable entries are skipped silently, so the result may be empty. Verify then fails with "no
// published keys".
Result<KeySet> KeySet::FromJSON(const nlohmann::json& jwks) {
  if (!jwks.is_object()) return Fail("invalid key set: not a JSON object");
  auto it = jwks.find("keys");
  if (it == jwks.end() || !it->is_array()) return Fail("invalid key set: no list of keys");
  KeySet set;
  for (const auto& jwk : *it) {
    if (auto key = ImportJWK(jwk)) set.keys_.push_back(std::move(*key));
  }
  return set;
}

Result<KeySet> KeySet::Parse(std::string_view text) {
  if (text.size() > kMaxKeySetLength) return Fail("invalid key set: document too long");
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) return Fail("invalid key set: not JSON");
  return FromJSON(doc);
}

// The stored key is the pair's full key, shared with it. ToJSON still publishes only n and e.
void KeySet::Add(const KeyPair& pair) { keys_.push_back(Key{pair.kid_, pair.key_}); }

nlohmann::json KeySet::ToJSON() const {
  json list = json::array();
  for (const auto& k : keys_) {
    if (auto jwk = PublicJWKOf(k.key.get(), k.kid)) list.push_back(std::move(*jwk));
  }
  json out = json::object();
  out["keys"] = std::move(list);
  return out;
}

// ordered_json keeps the header in the order alg, typ, kid.
Result<std::string> SignRS256(const nlohmann::json& claims, const KeyPair& pair) {
  if (!claims.is_object()) return Fail("cannot sign: the claims are not a JSON object");
  nlohmann::ordered_json header = nlohmann::ordered_json::object();
  header["alg"] = "RS256";
  header["typ"] = "JWT";
  if (!pair.kid().empty()) header["kid"] = pair.kid();
  std::string input;
  try {
    // dump throws on strings that are not valid UTF-8; that exception becomes the error below.
    input = Base64URLEncode(header.dump()) + "." + Base64URLEncode(claims.dump());
  } catch (const nlohmann::json::exception& e) {
    return Failf("cannot sign: %s", e.what());
  }
  MdCtx ctx(EVP_MD_CTX_new());
  // The first EVP_DigestSign call, with a null buffer, reports the largest signature length. The
  // second call writes the signature and sets len to the actual length, which the resize then
  // applies.
  std::size_t len = 0;
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, pair.key()) != 1 ||
      EVP_DigestSign(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(input.data()),
                     input.size()) != 1) {
    return Failf("cannot sign: %s", OpenSSLReason());
  }
  std::string signature(len, '\0');
  if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &len,
                     reinterpret_cast<const unsigned char*>(input.data()), input.size()) != 1) {
    return Failf("cannot sign: %s", OpenSSLReason());
  }
  signature.resize(len);
  return input + "." + Base64URLEncode(signature);
}

// The signature is decoded here, unlike in ReadClaimsUnverified, because it is about to be
// checked.
Result<nlohmann::json> Verify(std::string_view token, const KeySet& keys,
                              const VerifyOptions& options) {
  try {
    auto parsed = Parse(token, true);
    if (!parsed) return Fail(parsed.error());
    return VerifyParsed(*parsed, keys, options);
  } catch (const std::exception& e) {
    // nlohmann reports type mismatches by exception; none is expected after
    // the checks above, but a token must never escape as an exception.
    return Failf("malformed jwt: %s", e.what());
  }
}

}  // namespace norvik::platform::jwt
