// Proof Key for Code Exchange (RFC 7636) with the S256 method: the client
// keeps a random verifier, sends its hash (the challenge) with the
// authorization request and the verifier itself with the code exchange, so
// that an authorization code caught on its way back is useless to anyone
// else. Both the client and the simulator's identity provider use it.
#pragma once

#include <string>
#include <string_view>

#include "platform/error.h"

namespace norvik::platform::pkce {

// The only method this program uses or accepts.
inline constexpr std::string_view kMethodS256 = "S256";

// A well-formed verifier: 43 to 128 characters of A-Z, a-z, 0-9, "-", ".",
// "_" and "~".
bool IsVerifier(std::string_view verifier);

// BASE64URL(SHA256(verifier)) without padding: 43 characters.
std::string S256Challenge(std::string_view verifier);

// A fresh verifier: 32 secure random bytes in Base64url (43 characters).
Result<std::string> NewVerifier();

}  // namespace norvik::platform::pkce
