/*
 * Builds a request address from a route. BuildValues splits the host into an origin and an escaped
 * base path, then cuts that path and the template into segments. Each argument's text is escaped
 * into an opaque segment. A formatter mistake, or an argument that reads as empty, "." or "..",
 * fails the build. Otherwise the origin, the cleaned path and the query are joined. WithQueries
 * and WithHost return changed copies.
 */
#include "urls/route.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>

#include "platform/url.h"
#include "shared/errors/error.h"

namespace norvik::urls {
namespace {

using platform::FmtValue;

constexpr char kHex[] = "0123456789ABCDEF";

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == '~';
}

// Everything outside this set is escaped in template text and arguments, '/' included, so an
// argument "a/b" stays one segment as "a%2Fb".
bool IsSegmentSafe(unsigned char c) {
  if (IsUnreserved(c)) return true;
  switch (c) {
    case '$':
    case '&':
    case '+':
    case ',':
    case ':':
    case ';':
    case '=':
    case '@':
      return true;
    default:
      return false;
  }
}

// What may stay as it is in the path of a base address (RFC 3986 pchar, plus
// the escapes already there).
bool IsBasePathSafe(unsigned char c) {
  if (IsSegmentSafe(c)) return true;
  switch (c) {
    case '!':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '%':
      return true;
    default:
      return false;
  }
}

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// High nibble first, in upper case: byte 0x2F gives "%2F".
void AppendEscaped(std::string& out, unsigned char c) {
  out.push_back('%');
  out.push_back(kHex[c >> 4]);
  out.push_back(kHex[c & 0x0F]);
}

// A base address split into what Build keeps: "scheme://authority" and the
// path, still escaped.
struct BaseUrl {
  std::string origin;
  std::string path;
  // Set by an authority or a leading '/'. A rooted path starts with '/', and there a ".." with
  // nothing to remove is dropped.
  bool rooted = false;
};

bool IsHostChar(unsigned char c) {
  if (IsUnreserved(c)) return true;
  switch (c) {
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
    case '%':
      return true;
    default:
      return false;
  }
}

// Userinfo before the last '@' may hold host characters and ':'. A bracketed name may hold only
// hex digits, ':', '.' and '%'. The port may be empty but holds digits only.
Status CheckAuthority(std::string_view host, std::string_view authority) {
  std::string_view hostPort = authority;
  if (auto at = authority.rfind('@'); at != std::string_view::npos) {
    for (unsigned char c : authority.substr(0, at)) {
      if (!IsHostChar(c) && c != ':') return Failf("parse %q: invalid userinfo", host);
    }
    hostPort = authority.substr(at + 1);
  }
  std::string_view name = hostPort;
  std::string_view port;
  if (hostPort.starts_with('[')) {
    auto close = hostPort.find(']');
    if (close == std::string_view::npos) {
      return Failf("parse %q: missing ']' in host", host);
    }
    name = hostPort.substr(1, close - 1);
    std::string_view after = hostPort.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return Failf("parse %q: invalid port %q after host", host, after);
      port = after.substr(1);
    }
    for (unsigned char c : name) {
      if (!IsHex(static_cast<char>(c)) && c != ':' && c != '.' && c != '%') {
        return Failf("parse %q: invalid character %q in host name", host,
                     std::string(1, static_cast<char>(c)));
      }
    }
  } else {
    // Without brackets, the last colon starts the port: "example.com:8080" gives the name
    // "example.com" and the port "8080".
    if (auto colon = hostPort.rfind(':'); colon != std::string_view::npos) {
      name = hostPort.substr(0, colon);
      port = hostPort.substr(colon + 1);
    }
    for (unsigned char c : name) {
      if (!IsHostChar(c)) {
        return Failf("parse %q: invalid character %q in host name", host,
                     std::string(1, static_cast<char>(c)));
      }
    }
  }
  for (char c : port) {
    if (c < '0' || c > '9') return Failf("parse %q: invalid port %q after host", host, port);
  }
  return {};
}

Result<BaseUrl> ParseBase(std::string_view host) {
  BaseUrl base;
  // With an empty host, the address is the template's path alone, unrooted.
  if (host.empty()) return base;
  for (char ch : host) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) return Failf("parse %q: invalid control character in URL", host);
  }
  // The route's own queries replace any of the base address; a fragment never
  // reaches the service.
  std::string_view rest = host.substr(0, host.find_first_of("?#"));

  std::string_view scheme;
  // A scheme is letters, then letters, digits, '+', '-' or '.', ended by ':'. A leading digit or
  // any other character means there is no scheme.
  for (std::size_t i = 0; i < rest.size(); ++i) {
    char c = rest[i];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) continue;
    if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') {
      if (i == 0) break;
      continue;
    }
    if (c == ':') {
      if (i == 0) return Failf("parse %q: missing protocol scheme", host);
      scheme = rest.substr(0, i);
      rest.remove_prefix(i + 1);
    }
    break;
  }

  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const std::size_t end = rest.find('/');
    std::string_view authority = rest.substr(0, end);
    if (auto st = CheckAuthority(host, authority); !st) return Fail(st.error());
    if (!scheme.empty()) {
      base.origin.append(scheme);
      base.origin.push_back(':');
    }
    base.origin.append("//");
    base.origin.append(authority);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    base.rooted = true;
  } else if (!scheme.empty()) {
    if (!rest.starts_with('/')) {
      // "localhost:8080" reads as a scheme and an opaque text; building on it
      // would silently drop the path.
      return Failf("parse %q: missing \"//\" after the scheme", host);
    }
    base.origin.append(scheme);
    base.origin.push_back(':');
  } else if (rest.substr(0, rest.find('/')).find(':') != std::string_view::npos) {
    // Without a scheme, a colon before the first '/' is refused: "1a:b" fails here, since a
    // leading digit starts no scheme.
    return Failf("parse %q: first path segment in URL cannot contain colon", host);
  }

  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') continue;
    if (i + 2 >= rest.size() || !IsHex(rest[i + 1]) || !IsHex(rest[i + 2])) {
      return Failf("parse %q: invalid URL escape %q", host, rest.substr(i, 3));
    }
  }
  if (rest.starts_with('/')) base.rooted = true;
  base.path = std::string(rest);
  return base;
}

// A segment of the path being built. An opaque segment holds argument text:
// it is never read as "." or "..", never merged, never dropped.
struct Segment {
  std::string text;
  bool opaque = false;
};

// The path of `segments` with "." and ".." of the base address and of the
// template's own text resolved, empty segments dropped (so repeated and
// trailing slashes go).
std::string CleanPath(const std::vector<Segment>& segments, bool rooted) {
  std::vector<const Segment*> kept;
  kept.reserve(segments.size());
  for (const Segment& s : segments) {
    if (!s.opaque && (s.text.empty() || s.text == ".")) continue;
    // A ".." removes the kept segment before it, opaque or not, unless that segment is itself a
    // leading ".." of an unrooted path. So rooted "", "a", "b", "..", "c" gives "/a/c", and
    // unrooted "..", "x" gives "../x".
    if (!s.opaque && s.text == "..") {
      if (!kept.empty() && (kept.back()->opaque || kept.back()->text != "..")) {
        kept.pop_back();
      } else if (!rooted) {
        kept.push_back(&s);
      }
      continue;
    }
    kept.push_back(&s);
  }
  std::string out = rooted ? "/" : "";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i != 0) out.push_back('/');
    out += kept[i]->text;
  }
  return out;
}

// Whether `value` may fill `verb`: %v takes any value, %s a text (or a value
// with its own text form), %d an integer. Anything else is an argument
// mistake, printed the way the formatter prints it.
bool Fits(const FmtValue& value, char verb) {
  switch (verb) {
    case 'v':
      return true;
    case 's':
      return value.kind == FmtValue::Kind::String || value.kind == FmtValue::Kind::Custom ||
             value.stringer.has_value();
    case 'd':
      return value.kind == FmtValue::Kind::Int || value.kind == FmtValue::Kind::Uint;
    default:
      return false;
  }
}

std::string EncodeQuery(const std::map<std::string, std::vector<std::string>>& queries) {
  std::string out;
  // Names come in ascending order. Each value makes its own pair, so {"a": ["1","2"]} gives
  // "a=1&a=2".
  for (const auto& [name, values] : queries) {
    const std::string key = platform::QueryEscape(name);
    for (const auto& value : values) {
      if (!out.empty()) out.push_back('&');
      out += key;
      out.push_back('=');
      out += platform::QueryEscape(value);
    }
  }
  return out;
}

}  // namespace

// Each unsafe byte is escaped on its own: "a b" gives "a%20b", and a multi-byte character gives
// one escape per byte.
std::string EscapePathSegment(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (IsSegmentSafe(c)) {
      out.push_back(ch);
    } else {
      AppendEscaped(out, c);
    }
  }
  return out;
}

Result<std::string> Route::BuildValues(const std::vector<FmtValue>& args) const {
  auto base = ParseBase(host);
  if (!base) return Fail(base.error());

  // The base address's path comes first, then the template, one segment at a
  // time. `filled` is the template filled in as printf would, for the
  // mistake check and its message.
  std::vector<Segment> segments;
  {
    Segment current;
    // '%' counts as base-path-safe, so the base's existing escapes are kept rather than escaped
    // again.
    for (char ch : base->path) {
      if (ch == '/') {
        segments.push_back(std::move(current));
        current = Segment{};
      } else if (IsBasePathSafe(static_cast<unsigned char>(ch))) {
        current.text.push_back(ch);
      } else {
        AppendEscaped(current.text, static_cast<unsigned char>(ch));
      }
    }
    // The base's last segment is closed here, so base "/v1" with "gateways/%s" and "X1" gives
    // "/v1/gateways/X1".
    segments.push_back(std::move(current));
  }

  std::string filled;
  Segment current;
  std::size_t next = 0;
  std::optional<std::string> badArgument;
  const std::string_view format = pathFragment;
  // Literal text is escaped in the segments but kept as written in `filled`.
  auto appendLiteral = [&](char ch) {
    filled.push_back(ch);
    if (ch == '/') {
      segments.push_back(std::move(current));
      current = Segment{};
    } else if (IsSegmentSafe(static_cast<unsigned char>(ch))) {
      current.text.push_back(ch);
    } else {
      AppendEscaped(current.text, static_cast<unsigned char>(ch));
    }
  };

  for (std::size_t i = 0; i < format.size();) {
    if (format[i] != '%') {
      appendLiteral(format[i++]);
      continue;
    }
    const auto parsed = platform::ParseDirective(format, i);
    if (!parsed) {
      filled += platform::FormatValues(format.substr(i), {});
      break;
    }
    const std::string_view directive = format.substr(i, parsed->length);
    i += parsed->length;
    const std::string_view verb = parsed->verbText;
    // A "%%" becomes a literal '%', which reaches the path as "%25".
    if (verb == "%") {
      appendLiteral('%');
      continue;
    }
    // A directive without an argument adds to `filled` only; the path gets nothing.
    if (next >= args.size()) {
      filled += platform::FormatValues(directive, {});
      continue;
    }
    const FmtValue& arg = args[next++];
    if (verb.size() != 1 || !Fits(arg, verb[0])) {
      filled += platform::MistakeMarker(verb, arg);
      continue;
    }
    const std::string text = platform::FormatValues(directive, {arg});
    // The check runs on the unescaped text, and only the first such argument is reported.
    if (!badArgument && (text.empty() || text == "." || text == "..")) badArgument = text;
    const std::string encoded = EscapePathSegment(text);
    filled += encoded;
    current.text += encoded;
    // The whole segment turns opaque, including literal text beside the argument, so CleanPath
    // never drops it as empty or reads it as "." or "..".
    current.opaque = true;
  }
  segments.push_back(std::move(current));
  if (next < args.size()) {
    filled += platform::FormatValues(
        "", std::vector<FmtValue>(args.begin() + static_cast<std::ptrdiff_t>(next), args.end()));
  }

  // This check runs before the bad-argument check, and the error text is the filled template.
  if (filled.find("%!") != std::string::npos) return Fail(shared::errors::Newf("%s", filled));
  if (badArgument) {
    if (badArgument->empty()) {
      return Fail(shared::errors::Newf("invalid empty path argument for %q", pathFragment));
    }
    return Fail(
        shared::errors::Newf("invalid path argument %q for %q", *badArgument, pathFragment));
  }

  std::string url = base->origin;
  url += CleanPath(segments, base->rooted);
  const std::string query = EncodeQuery(queries);
  if (!query.empty()) {
    url.push_back('?');
    url += query;
  }
  return url;
}

// This starts from no queries, so earlier ones are replaced, with one value per name. EncodeQuery
// escapes the stored text again when building.
Route Route::WithQueries(const std::map<std::string, std::string>& params) const {
  Route out{host, pathFragment, partNames, {}};
  for (const auto& [name, value] : params) {
    out.queries[platform::QueryEscape(name)] = {platform::QueryEscape(value)};
  }
  return out;
}

Route Route::WithHost(std::string newHost) const {
  Route out = *this;
  out.host = std::move(newHost);
  return out;
}

}  // namespace norvik::urls
