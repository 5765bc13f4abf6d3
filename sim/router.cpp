/*
 * Serves as the simulator's router and builds its answers. Add splits a pattern into literal and
 * "{param}" segments, and Find splits the raw path the same way. Find then percent-decodes each
 * segment on its own and tries the routes in the order they were added, returning the first whose
 * method and every segment fit, with the decoded parameter values. The Answer builders fill the
 * status, content type and body. PercentDecode and ParseForm are the decoders the routes and query
 * handling share.
 */
#include "sim/router.h"

#include <algorithm>

#include "platform/ascii.h"

namespace norvik::sim {
namespace {

// Only one leading "/" is dropped, and a trailing "/" leaves an empty last segment: "/v1/apps"
// gives ["v1", "apps"], "/v1/apps/" gives ["v1", "apps", ""], and "" or "/" gives [""]. The views
// point into `path`'s buffer.
std::vector<std::string_view> SplitPath(std::string_view path) {
  std::vector<std::string_view> out;
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  while (true) {
    auto slash = path.find('/');
    out.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return out;
}

// Gives -1 for any character that is not a hex digit, so a caller can test both digits of an
// escape with one check.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "{}" has no name between the braces and counts as a literal segment.
bool IsParam(std::string_view segment) {
  return segment.size() > 2 && segment.front() == '{' && segment.back() == '}';
}

}  // namespace

// Header names compare without regard to ASCII case; the first matching header wins.
std::optional<std::string> RecordedRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (platform::EqualFoldAscii(key, name)) {
      return value;
    }
  }
  return std::nullopt;
}

Answer Answer::JSON(int status, const nlohmann::json& body) {
  Answer a;
  a.status = status;
  a.contentType = "application/json; charset=utf-8";
  // Writes the JSON compactly, keeps non-ASCII text as UTF-8, and replaces invalid UTF-8 instead
  // of throwing.
  a.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return a;
}

Answer Answer::JSON(int status, const nlohmann::ordered_json& body) {
  Answer a;
  a.status = status;
  a.contentType = "application/json; charset=utf-8";
  a.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return a;
}

Answer Answer::Error(int status, std::string_view code, std::string_view message) {
  // An ordered_json keeps "error" before "message" in the text.
  nlohmann::ordered_json body;
  body["error"] = code;
  body["message"] = message;
  return JSON(status, body);
}

Answer Answer::SharedJSON(int status, std::shared_ptr<const std::string> body) {
  Answer a;
  a.status = status;
  a.contentType = "application/json; charset=utf-8";
  // `body` stays empty; Body() returns the shared text instead.
  a.sharedBody = std::move(body);
  return a;
}

// Has no content type and no body.
Answer Answer::Empty(int status) {
  Answer a;
  a.status = status;
  return a;
}

std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // An escape needs two characters after "%": in "a%4" (size 3) the "%" sits at i = 1 and 1 +
      // 2 >= 3, so the whole text is rejected, not only the escape.
      if (i + 2 >= text.size()) return std::nullopt;
      int hi = HexValue(text[i + 1]);
      int lo = HexValue(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      // A decoded byte may be any value, "/" included, which is how "%2F" in a path segment stays
      // inside it.
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else if (c == '+' && plusIsSpace) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> ParseForm(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> out;
  while (!text.empty()) {
    auto amp = text.find('&');
    std::string_view pair = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
    // Empty pairs, as in "a=1&&b", are skipped. A pair without "=" gets an empty value, so "b"
    // gives ("b", "").
    if (pair.empty()) continue;
    auto eq = pair.find('=');
    auto key = PercentDecode(pair.substr(0, eq), true);
    auto value = PercentDecode(
        eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1), true);
    // A pair whose key or value holds a bad escape is dropped without error. Repeated keys are all
    // kept, in order.
    if (key && value) out.emplace_back(std::move(*key), std::move(*value));
  }
  return out;
}

std::optional<std::string> RouteContext::Query(std::string_view name) const {
  for (const auto& [key, value] : query) {
    // Names compare exactly, case included.
    if (key == name) return value;
  }
  return std::nullopt;
}

std::optional<std::string> RouteContext::ClientQuery(std::string_view name) const {
  auto value = Query(name);
  if (!value) return std::nullopt;
  auto again = PercentDecode(*value, true);
  // A value that is not a valid escape the second time, such as "50%", comes back as it was.
  return again ? *again : *value;
}

void Router::Add(std::string method, std::string pattern, Access access, Handler handler) {
  Route route;
  route.method = std::move(method);
  // The segments are copied out of `pattern` before it is moved, because SplitPath's views point
  // into its buffer.
  for (auto s : SplitPath(pattern)) route.segments.emplace_back(s);
  route.pattern = std::move(pattern);
  route.access = access;
  route.handler = std::move(handler);
  routes_.push_back(std::move(route));
}

std::optional<Router::Match> Router::Find(std::string_view method, std::string_view rawPath) const {
  auto segments = SplitPath(rawPath);
  std::vector<std::string> decoded;
  decoded.reserve(segments.size());
  for (auto s : segments) {
    auto d = PercentDecode(s, false);
    // One bad escape in any segment makes the whole path unmatched, before any route is tried.
    if (!d) return std::nullopt;
    decoded.push_back(std::move(*d));
  }
  for (const auto& route : routes_) {
    // Routes are tried in the order Add was called, so an earlier route wins over a later one that
    // also fits.
    if (route.method != method || route.segments.size() != decoded.size()) continue;
    Match match{&route, {}};
    bool fits = true;
    for (std::size_t i = 0; i < decoded.size() && fits; ++i) {
      const std::string& want = route.segments[i];
      if (IsParam(want)) {
        // An empty segment, as left by a trailing "/", never fills a parameter. The params of a
        // route that fails part-way are thrown away with `match`.
        if (decoded[i].empty()) fits = false;
        match.params[want.substr(1, want.size() - 2)] = decoded[i];
      } else {
        // For example "/v1/gateways/a%2Fb" decodes to ["v1", "gateways", "a/b"] and fits
        // "/v1/gateways/{serial}" with serial = "a/b".
        fits = want == decoded[i];
      }
    }
    if (fits) return match;
  }
  return std::nullopt;
}

}  // namespace norvik::sim
