// The error texts of answers the program cannot use: API errors (status 300
// or more), undecodable answers and the authentication step's errors.
#pragma once

#include <string>
#include <string_view>

#include "platform/http.h"
#include "shared/errors/error.h"

namespace norvik::cli::output {

// "API Error - %v" with the trimmed body, or "API Error - Status: %v,
// Message: %v" when the body is empty.
Error APIError(const platform::http::Response& response);

// "couldn't understand response from server: %v - response: %v" with the
// requested URL and the body; the decode error itself goes to the debug log.
Error NewParsingError(const platform::http::Response& response, const Error& decodeError);

// The authentication step's error: its Type and its ErrorString.
Error AuthError(std::string type, std::string errorString);

// Service text shown inside an error message: control characters other than
// line feed and tab are escaped, so an answer cannot drive the terminal.
std::string EscapeControlCharacters(std::string_view text);

}  // namespace norvik::cli::output
