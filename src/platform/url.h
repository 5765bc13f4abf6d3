// Splitting URLs into their parts, without decoding or cleaning anything: a
// path travels exactly as it was built.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/error.h"

namespace norvik::platform {

struct URL {
  std::string scheme;    // lower case; empty for a relative URL
  std::string userinfo;  // as written
  std::string host;      // without brackets for IPv6
  std::string port;      // digits, or empty
  std::string path;      // as written (still encoded)
  std::string query;     // after "?", as written; empty when none
  bool hasQuery = false;
  std::string fragment;

  bool HasHost() const { return !host.empty(); }
  // "host" or "host:port" (IPv6 in brackets).
  std::string Authority() const;
  std::string String() const;
};

// Parses an absolute or relative URL reference. Fails on control characters,
// spaces, a bad scheme or a bad port.
Result<URL> ParseURL(std::string_view text);

// 127.0.0.0/8, ::1 and "localhost".
bool IsLoopbackHost(std::string_view host);

// application/x-www-form-urlencoded escaping: letters, digits, "-", "_", "."
// and "~" stay, a space becomes "+", every other byte %XX.
std::string QueryEscape(std::string_view s);

// Percent-decoding; a "+" becomes a space only in form and query texts.
// Nothing for a malformed escape.
std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace);
// "a=1&b=x+y" into its decoded pairs, in order; malformed pairs are skipped.
std::vector<std::pair<std::string, std::string>> ParseForm(std::string_view text);

}  // namespace norvik::platform
