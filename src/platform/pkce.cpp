/*
 * Makes and checks PKCE values. NewVerifier Base64url-encodes 32 secure random bytes, IsVerifier
 * checks a received verifier's length and alphabet, and S256Challenge Base64url-encodes the
 * verifier's 32-byte SHA-256 digest.
 */
#include "platform/pkce.h"

#include <openssl/sha.h>

#include <array>

#include "platform/jwt.h"
#include "platform/random.h"

namespace norvik::platform::pkce {
namespace {

constexpr std::size_t kMinVerifier = 43;
constexpr std::size_t kMaxVerifier = 128;
// Unpadded Base64url turns 32 bytes into 43 characters, which is exactly kMinVerifier.
constexpr std::size_t kVerifierEntropyBytes = 32;

bool IsUnreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

}  // namespace

bool IsVerifier(std::string_view verifier) {
  if (verifier.size() < kMinVerifier || verifier.size() > kMaxVerifier) return false;
  for (char c : verifier) {
    if (!IsUnreserved(c)) return false;
  }
  return true;
}

std::string S256Challenge(std::string_view verifier) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest.data());
  return jwt::Base64URLEncode(
      std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

Result<std::string> NewVerifier() {
  auto bytes = SecureRandomBytes(kVerifierEntropyBytes);
  if (!bytes) return Fail(bytes.error());
  return jwt::Base64URLEncode(*bytes);
}

}  // namespace norvik::platform::pkce
