/*
 * Hands out texts baked in by build-time macros, each returned as a view of a string literal.
 */
#include "version/version.h"

namespace norvik::version {

std::string_view VersionNumber() { return NORVIK_VERSION_NUMBER; }
std::string_view BuildTime() { return NORVIK_BUILD_TIME; }
std::string_view Environment() { return NORVIK_ENVIRONMENT; }
std::string_view GitHash() { return NORVIK_GIT_HASH; }
// Adjacent literals join at compile time into one static string, so the returned view never
// dangles.
std::string_view DefaultEndpoint() { return "https://" NORVIK_ENDPOINT_HOST "/v1"; }
std::string_view AuthURL() { return NORVIK_AUTH_URL; }
std::string_view ClientID() { return NORVIK_CLIENT_ID; }
std::string_view APIAudience() { return NORVIK_API_AUDIENCE; }
std::string_view StoreUploadURL() { return NORVIK_STORE_UPLOAD_URL; }

}  // namespace norvik::version
