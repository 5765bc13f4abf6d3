// Bytes from the system's cryptographically secure random source, for values
// that must not be guessed: login state values, PKCE verifiers, codes.
#pragma once

#include <cstddef>
#include <string>

#include "platform/error.h"

namespace norvik::platform {

// `count` random bytes, or the reason the source failed.
Result<std::string> SecureRandomBytes(std::size_t count);

}  // namespace norvik::platform
