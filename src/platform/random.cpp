/*
 * Fills a string with count bytes from OpenSSL's RAND_bytes and reports OpenSSL's reason text when
 * that call fails.
 */
#include "platform/random.h"

#include <openssl/err.h>
#include <openssl/rand.h>

#include <climits>

namespace norvik::platform {

Result<std::string> SecureRandomBytes(std::size_t count) {
  // RAND_bytes takes an int length, so larger counts are refused before the cast.
  if (count > static_cast<std::size_t>(INT_MAX)) return Fail("too many random bytes requested");
  std::string bytes(count, '\0');
  if (count == 0) return bytes;
  if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1) {
    char reason[256] = "unknown error";
    if (unsigned long code = ERR_get_error(); code != 0) {
      ERR_error_string_n(code, reason, sizeof reason);
    }
    // Clearing the queue keeps errors left from this failure out of later OpenSSL calls.
    ERR_clear_error();
    return Failf("reading the secure random source: %s", reason);
  }
  return bytes;
}

}  // namespace norvik::platform
