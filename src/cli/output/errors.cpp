/*
 * Builds error values for unusable service answers. Every piece of service text put in a message
 * goes through EscapeControlCharacters, which writes each escaped byte with AppendHexByte.
 */
#include "cli/output/errors.h"

#include "platform/format.h"
#include "platform/log.h"
#include "shared/errors/error.h"

namespace norvik::cli::output {

namespace {

// Empty or all-whitespace input gives an empty view. For "  ok \n", b is 2 and e is 3, so the
// result is "ok".
std::string_view Trim(std::string_view s) {
  const char* ws = " \t\r\n\f\v";
  auto b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  auto e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

void AppendHexByte(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  // High nibble first: 0x1B gives "1b".
  out.push_back(kHex[c >> 4]);
  out.push_back(kHex[c & 0xF]);
}

}  // namespace

std::string EscapeControlCharacters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    // ESC (0x1B) becomes the four characters \x1b, while line feed and tab pass through unchanged.
    if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) {
      out += "\\x";
      AppendHexByte(out, c);
      continue;
    }
    // C1 control characters (U+0080 to U+009F) in their UTF-8 form: some
    // terminals act on them as they do on ESC sequences.
    if (c == 0xC2 && i + 1 < text.size()) {
      auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) {
        out += "\\u00";
        AppendHexByte(out, next);
        ++i;
        continue;
      }
    }
    out.push_back(static_cast<char>(c));
  }
  return out;
}

Error APIError(const platform::http::Response& response) {
  std::string_view body = Trim(response.body);
  // A body of only whitespace counts as empty, so the status and status text are shown instead.
  if (!body.empty()) {
    return shared::errors::Errorf("API Error - %v", EscapeControlCharacters(body));
  }
  return shared::errors::Errorf("API Error - Status: %v, Message: %v", response.status,
                                EscapeControlCharacters(response.statusText));
}

Error NewParsingError(const platform::http::Response& response, const Error& decodeError) {
  platform::log::Debug(decodeError.Message());
  return shared::errors::Errorf("couldn't understand response from server: %v - response: %v",
                                response.url, EscapeControlCharacters(response.body));
}

Error AuthError(std::string type, std::string errorString) {
  return Error::Auth(std::move(type), std::move(errorString));
}

}  // namespace norvik::cli::output
