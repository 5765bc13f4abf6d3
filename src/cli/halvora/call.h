// The one call path of service requests.
#pragma once

#include <optional>
#include <string>

#include "platform/http.h"
#include "shared/errors/error.h"

namespace norvik::cli::halvora {

// A request body: JSON text (sent with the JSON content type) or nothing.
struct Body {
  std::string json;
};

// Resolves a URL against the endpoint: an absolute URL stays as it is; a
// relative one gets the endpoint's scheme and host and its path joined to the
// endpoint's with exactly one slash.
Result<std::string> ResolveURL(const std::string& url);

// Sends method and URL (relative, as the route builder made it, or absolute)
// with the user's credentials. Any status of 300 or more is an API error.
Result<platform::http::Response> call(const std::string& method, const std::string& url,
                                      const std::optional<Body>& body = std::nullopt);

// Encodes a record (or any value the record tables know) as the JSON body.
template <class T>
Body JSONBody(const T& value);

// The transport failure text shared by every request.
Error SendError(const Error& transportError);

}  // namespace norvik::cli::halvora

#include "platform/record.h"

namespace norvik::cli::halvora {

template <class T>
Body JSONBody(const T& value) {
  return Body{platform::record::ToJson(value)};
}

}  // namespace norvik::cli::halvora
