/*
 * Splits URL text into its parts and joins them back, tells loopback hosts, and escapes, decodes
 * and splits form text. ParseURL cuts parts off in a fixed order (fragment, scheme, query,
 * authority, then the rest as path), so each step sees only what earlier steps left. Only scheme
 * and host are lowercased, and nothing is decoded. ParseForm builds on PercentDecode, with "+"
 * read as a space.
 */
#include "platform/url.h"

#include <algorithm>
#include <cctype>

#include "platform/ascii.h"

namespace norvik::platform {

// A host with a colon can only be an IPv6 literal, so it is bracketed to keep its colons apart
// from the port's: host "::1" with port "8080" gives "[::1]:8080".
std::string URL::Authority() const {
  std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return port.empty() ? h : h + ":" + port;
}

std::string URL::String() const {
  std::string out;
  if (!scheme.empty()) out += scheme + ":";
  // The "//" and authority appear whenever there is a scheme or a host. hasQuery keeps a "?" with
  // an empty query, while an empty fragment is dropped.
  if (!host.empty() || !scheme.empty()) {
    out += "//";
    if (!userinfo.empty()) out += userinfo + "@";
    out += Authority();
  }
  out += path;
  if (hasQuery) out += "?" + query;
  if (!fragment.empty()) out += "#" + fragment;
  return out;
}

Result<URL> ParseURL(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f || c == ' ') {
      return Failf("parse %q: invalid character in URL", std::string(text));
    }
  }
  URL u;
  std::string_view rest = text;
  // The fragment goes first, at the first "#", so a "?", ":" or "/" inside it never reaches the
  // later steps.
  if (auto hash = rest.find('#'); hash != std::string_view::npos) {
    u.fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  // A scheme: a letter then letters, digits, "+", "-", "." up to ":".
  auto colon = rest.find(':');
  auto slash = rest.find('/');
  // Only a colon before any slash and not at the very start can end a scheme, so "a/b:c" keeps its
  // colon in the path. A scheme-shaped prefix with a bad character, such as "1x:y", is an error
  // rather than a path.
  if (colon != std::string_view::npos && (slash == std::string_view::npos || colon < slash) &&
      colon > 0) {
    std::string_view scheme = rest.substr(0, colon);
    bool valid = std::isalpha(static_cast<unsigned char>(scheme[0])) != 0 &&
                 std::all_of(scheme.begin(), scheme.end(), [](char c) {
                   return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' ||
                          c == '-' || c == '.';
                 });
    if (!valid)
      return Failf("parse %q: first path segment in URL cannot contain colon", std::string(text));
    u.scheme = std::string(scheme);
    u.scheme = ToLowerAscii(u.scheme);
    rest = rest.substr(colon + 1);
  }
  // The query is split off before the authority, so "//h?x" gives host "h" and query "x".
  if (auto q = rest.find('?'); q != std::string_view::npos) {
    u.query = std::string(rest.substr(q + 1));
    u.hasQuery = true;
    rest = rest.substr(0, q);
  }
  if (rest.substr(0, 2) == "//") {
    rest = rest.substr(2);
    auto end = rest.find('/');
    std::string_view authority = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    if (auto at = authority.rfind('@'); at != std::string_view::npos) {
      u.userinfo = std::string(authority.substr(0, at));
      authority = authority.substr(at + 1);
    }
    std::string_view portPart;
    // A bracketed host keeps its inner colons: "[::1]:80" gives host "::1" and port "80". Anything
    // after "]" other than a ":" port is an error. Unbracketed, the last colon starts the port.
    if (!authority.empty() && authority[0] == '[') {
      auto close = authority.find(']');
      if (close == std::string_view::npos) {
        return Failf("parse %q: missing ']' in host", std::string(text));
      }
      u.host = std::string(authority.substr(1, close - 1));
      std::string_view after = authority.substr(close + 1);
      if (!after.empty()) {
        if (after[0] != ':') return Failf("parse %q: invalid port", std::string(text));
        portPart = after.substr(1);
      }
    } else if (auto pc = authority.rfind(':'); pc != std::string_view::npos) {
      u.host = std::string(authority.substr(0, pc));
      portPart = authority.substr(pc + 1);
    } else {
      u.host = std::string(authority);
    }
    // The port may be empty ("h:" passes) but otherwise holds only digits, five at most; its
    // numeric value is not checked.
    if (!std::all_of(portPart.begin(), portPart.end(),
                     [](char c) { return c >= '0' && c <= '9'; }) ||
        portPart.size() > 5) {
      return Failf("parse %q: invalid port %q after host", std::string(text),
                   ":" + std::string(portPart));
    }
    u.port = std::string(portPart);
    u.host = ToLowerAscii(u.host);
  }
  u.path = std::string(rest);
  return u;
}

bool IsLoopbackHost(std::string_view host) {
  if (host == "localhost" || host == "::1") return true;
  // Apart from the two names, only dotted quads 127.a.b.c count, each of the four parts one to
  // three digits and at most 255. "127.1" has too few parts, and "127.0.0.1." ends in an empty
  // part, so both are refused.
  if (host.substr(0, 4) != "127.") return false;
  int parts = 0;
  std::size_t i = 0;
  while (i <= host.size()) {
    std::size_t dot = host.find('.', i);
    if (dot == std::string_view::npos) dot = host.size();
    std::string_view part = host.substr(i, dot - i);
    if (part.empty() || part.size() > 3 ||
        !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        std::stoi(std::string(part)) > 255) {
      return false;
    }
    ++parts;
    i = dot + 1;
  }
  return parts == 4;
}

std::string QueryEscape(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    if (std::isalnum(c) != 0 || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // An escape needs two more characters. A "%4" at the end, or a non-hex pair such as "%zz",
      // makes the whole decode fail rather than keep the "%".
      if (i + 2 >= text.size()) return std::nullopt;
      int hi = HexDigitValue(text[i + 1]);
      int lo = HexDigitValue(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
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
  // Empty pairs, as in "a=1&&b", are skipped, and a pair without "=" gets an empty value, so that
  // text gives (a, 1) and (b, ""). A pair whose key or value fails to decode is dropped while the
  // others are kept.
  while (!text.empty()) {
    auto amp = text.find('&');
    std::string_view pair = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
    if (pair.empty()) continue;
    auto eq = pair.find('=');
    auto key = PercentDecode(pair.substr(0, eq), true);
    auto value = PercentDecode(
        eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1), true);
    if (key && value) out.emplace_back(std::move(*key), std::move(*value));
  }
  return out;
}

}  // namespace norvik::platform
