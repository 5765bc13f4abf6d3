// Texts fixed when the program is built.
#pragma once

#include <string_view>

namespace norvik::version {

std::string_view VersionNumber();
std::string_view BuildTime();
std::string_view Environment();
std::string_view GitHash();

// The service's API base address: https, the configured host, path /v1.
std::string_view DefaultEndpoint();
// The identity provider's base address (no trailing slash).
std::string_view AuthURL();
// The public OAuth client identifier.
std::string_view ClientID();
// The service's API identifier at the identity provider.
std::string_view APIAudience();
// The store's upload endpoint.
std::string_view StoreUploadURL();

}  // namespace norvik::version
