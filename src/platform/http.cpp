#include "platform/http.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/c_handle.h"
#include "platform/config_store.h"
#include "platform/duration.h"
#include "platform/format.h"
#include "platform/log.h"

namespace norvik::platform::http {
namespace {

// A dead server should not keep a command waiting forever for the connection;
// once connected, an answer may take as long as it takes.
constexpr long kConnectTimeoutSeconds = 30;
// How many redirects a client that follows them accepts for one request.
constexpr int kMaxRedirects = 10;
// Do reserves the announced body length up front, but not beyond this: a
// hostile Content-Length must not make us allocate gigabytes before a single
// byte has arrived. Larger bodies still arrive, growing the buffer as they go.
constexpr std::int64_t kMaxReserve = std::int64_t{64} << 20;
// A full body buffer grows to the announced length at once, but to no more
// than this many times the bytes that have arrived: the announcement is
// trusted only as far as the server has shown it means it.
constexpr std::size_t kMaxGrowth = 4;

// ---- small text helpers ------------------------------------------------------

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualFold(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

bool StartsWithFold(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualFold(text.substr(0, prefix.size()), prefix);
}

std::string_view TrimSpace(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// A character allowed in a header name or a method (an HTTP token).
bool IsTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return c != '\0' && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool IsToken(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), IsTokenChar);
}

// A header value may not end the header line early or smuggle another one in.
bool IsValidHeaderValue(std::string_view v) {
  return v.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

const Header* FindHeader(const Headers& headers, std::string_view name) {
  for (const Header& h : headers) {
    if (EqualFold(h.name, name)) return &h;
  }
  return nullptr;
}

// "GET" -> "Get", as error texts name the method.
std::string MethodWord(std::string_view method) {
  std::string word(method);
  for (std::size_t i = 1; i < word.size(); ++i) word[i] = AsciiLower(word[i]);
  return word;
}

// The URL as error texts show it: a password in its user part is masked.
std::string RedactedUrl(std::string_view url) {
  std::size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string_view::npos) return std::string(url);
  std::size_t authStart = schemeEnd + 3;
  std::size_t authEnd = url.find_first_of("/?#", authStart);
  if (authEnd == std::string_view::npos) authEnd = url.size();
  std::string_view authority = url.substr(authStart, authEnd - authStart);
  std::size_t at = authority.rfind('@');
  if (at == std::string_view::npos) return std::string(url);
  std::size_t colon = authority.substr(0, at).find(':');
  if (colon == std::string_view::npos) return std::string(url);
  std::string out(url.substr(0, authStart + colon + 1));
  out += "xxxxx";
  out += url.substr(authStart + at);
  return out;
}

// `<Method> "<url>": <reason>`, the shape of every failure to get an answer.
Error RequestError(std::string_view method, std::string_view url, std::string_view reason) {
  return Error(Sprintf("%s %q: %s", MethodWord(method), RedactedUrl(url), reason));
}

// The server's own words come first: a service may say more in its reason
// phrase ("429 Slow Down - quota 100/min") than the standard text would. A
// status line without one (HTTP/2 has none) gets the standard text.
std::string StatusText(int code, std::string_view serverPhrase) {
  std::string_view reason = serverPhrase;
  if (reason.empty()) reason = StatusReason(code);
  std::string text = std::to_string(code);
  if (!reason.empty()) {
    text += ' ';
    text += reason;
  }
  return text;
}

bool IsRedirectStatus(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Whether a client that follows redirects follows this answer to `request`.
// After 307 and 308 the body must be sent again, which a streamed body cannot.
bool Follows(const Client::Options& options, const Request& request, const Response& head) {
  if (options.refuseRedirects || !IsRedirectStatus(head.status)) return false;
  if (head.Header("Location").empty()) return false;
  bool resendsBody = head.status == 307 || head.status == 308;
  return !(resendsBody && !request.body && request.bodySource);
}

// ---- libcurl resources -------------------------------------------------------

using UrlPtr = CHandle<CURLU, curl_url_cleanup>;
using CurlText = CHandle<char, curl_free>;

// libcurl's process-wide set-up, done by the first request and never before,
// so that commands which send nothing start without it.
Status GlobalInit() {
  static const CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (rc != CURLE_OK)
    return Fail(Sprintf("initializing the HTTP library: %s", curl_easy_strerror(rc)));
  return {};
}

std::string UrlPart(CURLU* u, CURLUPart part) {
  char* raw = nullptr;
  if (curl_url_get(u, part, &raw, 0) != CURLUE_OK || raw == nullptr) return "";
  CurlText text(raw);
  return std::string(text.get());
}

UrlPtr ParseUrl(const std::string& url) {
  UrlPtr u(curl_url());
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), CURLU_PATH_AS_IS) != CURLUE_OK)
    return nullptr;
  return u;
}

// Requests to this machine never go through a proxy from the environment:
// a proxy elsewhere cannot reach our loopback servers (the simulator, tests).
bool IsLoopbackHost(std::string host) {
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  if (EqualFold(host, "localhost")) return true;
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) {
    return (ntohl(v4.s_addr) >> 24) == 127;
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
    return std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
  }
  return false;
}

// Where trusted certificate authorities come from, decided once per client.
// By default only the hashed folder is named: OpenSSL then reads the one
// certificate a chain needs, instead of parsing the whole bundle file (some
// hundred certificates) in every process.
struct Trust {
  std::string caFile;  // empty: none
  std::string caPath;  // empty: none; may hold several folders separated by ':'
};

Trust ResolveTrust(const Client::Options& options) {
  if (!options.caFile.empty() || !options.caPath.empty()) {
    return Trust{options.caFile, options.caPath};
  }
  auto env = [](const char* name) {
    const char* v = std::getenv(name);
    return std::string(v ? v : "");
  };
  Trust trust{env("SSL_CERT_FILE"), env("SSL_CERT_DIR")};
  if (trust.caPath.empty()) trust.caPath = X509_get_default_cert_dir();
  return trust;
}

// The state of one transfer, shared with libcurl's callbacks.
struct Transfer {
  Transfer(const Request& req, const Client::Options& opts, Response& resp, const BodySink* s,
           const HeadHandler* h)
      : request(req), options(opts), response(resp), sink(s), onHead(h) {}

  const Request& request;
  const Client::Options& options;
  Response& response;
  const BodySink* sink;
  const HeadHandler* onHead;

  std::string reasonPhrase;
  bool headDone = false;
  // The answer is a redirect that will be followed: its body is dropped.
  bool skipBody = false;
  bool redirectRefused = false;
  // An error of ours or of the caller's callbacks, returned as it is.
  std::optional<Error> failure;

  // Streamed request body: bytes still owed (-1: unknown length).
  std::int64_t remaining = -1;
  // The final answer's Content-Length (-1: none, or not a number).
  std::int64_t announced = -1;

  // Stall watch: the byte counts last seen moving, and when.
  std::chrono::milliseconds stallTimeout{0};
  std::chrono::steady_clock::time_point lastMove = std::chrono::steady_clock::now();
  std::uint64_t headerBytes = 0;
  std::uint64_t seenHeaderBytes = 0;
  curl_off_t seenDown = 0;
  curl_off_t seenUp = 0;
};

bool ParseStatusLine(std::string_view line, int& status, std::string& reason) {
  std::size_t sp = line.find(' ');
  if (sp == std::string_view::npos) return false;
  std::string_view rest = line.substr(sp + 1);
  int code = 0;
  auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), code);
  if (ec != std::errc() || end != rest.data() + 3) return false;
  status = code;
  reason = std::string(TrimSpace(rest.substr(3)));
  return true;
}

// The head of the final answer is complete. Returns false to end the
// transfer.
bool EndOfHead(Transfer& t) {
  Response& r = t.response;
  r.statusText = StatusText(r.status, t.reasonPhrase);
  if (IsRedirectStatus(r.status) && !r.Header("Location").empty()) {
    if (t.options.refuseRedirects) {
      t.redirectRefused = true;
      return false;
    }
    if (Follows(t.options, t.request, r)) {
      t.skipBody = true;
      return true;
    }
  }
  if (t.onHead != nullptr && *t.onHead) {
    if (Status s = (*t.onHead)(r); !s) {
      t.failure = std::move(s.error());
      return false;
    }
  }
  if (t.sink == nullptr && t.request.method != "HEAD") {
    const std::string length = r.Header("Content-Length");
    std::int64_t n = 0;
    auto [end, ec] = std::from_chars(length.data(), length.data() + length.size(), n);
    if (ec == std::errc() && end == length.data() + length.size() && n > 0) {
      t.announced = n;
      r.body.reserve(static_cast<std::size_t>(std::min(n, kMaxReserve)) + kBodyPadding);
    }
  }
  return true;
}

// Appends a piece of the body read into memory. A buffer that is full grows
// to the announced length (within kMaxGrowth times what has arrived) rather
// than by doubling: a large answer is then copied once at most, not at every
// doubling, and never given twice the room it needs.
void AppendBody(Transfer& t, std::string_view piece) {
  std::string& body = t.response.body;
  const std::size_t needed = body.size() + piece.size() + kBodyPadding;
  if (needed > body.capacity()) {
    std::size_t room = std::max(needed, 2 * body.capacity());
    if (t.announced > 0) {
      const std::size_t announced = static_cast<std::size_t>(t.announced) + kBodyPadding;
      const std::size_t trusted = kMaxGrowth * (body.size() + piece.size());
      if (announced >= needed) room = std::max(needed, std::min(announced, trusted));
    }
    body.reserve(room);
  }
  body.append(piece);
}

std::size_t OnHeaderLine(char* data, std::size_t size, std::size_t count, void* userdata) {
  auto& t = *static_cast<Transfer*>(userdata);
  const std::size_t len = size * count;
  t.headerBytes += len;
  try {
    std::string_view line(data, len);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
      // A new answer begins: an interim one (100 Continue) or the next after
      // a proxy's; only the last one's head counts.
      t.response.headers.clear();
      t.response.body.clear();
      t.announced = -1;
      t.headDone = false;
      t.skipBody = false;
      if (!ParseStatusLine(line, t.response.status, t.reasonPhrase)) {
        t.failure = RequestError(t.request.method, t.request.url, "malformed status line");
        return 0;
      }
      return len;
    }
    if (t.headDone) return len;  // trailers after a chunked body
    if (line.empty()) {
      if (t.response.status < 200) return len;  // interim answer, the final one follows
      t.headDone = true;
      return EndOfHead(t) ? len : 0;
    }
    if (line.front() == ' ' || line.front() == '\t') {
      // An obsolete folded continuation of the previous header.
      if (!t.response.headers.empty()) {
        std::string& value = t.response.headers.back().value;
        value += ' ';
        value += TrimSpace(line);
      }
      return len;
    }
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return len;
    t.response.headers.push_back(Header{CanonicalHeaderName(TrimSpace(line.substr(0, colon))),
                                        std::string(TrimSpace(line.substr(colon + 1)))});
    return len;
  } catch (...) {
    t.failure = RequestError(t.request.method, t.request.url, "out of memory reading the answer");
    return 0;
  }
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* userdata) {
  auto& t = *static_cast<Transfer*>(userdata);
  const std::size_t len = size * count;
  if (t.skipBody) return len;
  try {
    if (t.sink != nullptr) {
      if (Status s = (*t.sink)(std::string_view(data, len)); !s) {
        t.failure = std::move(s.error());
        return 0;
      }
    } else {
      AppendBody(t, std::string_view(data, len));
    }
    return len;
  } catch (...) {
    t.failure = RequestError(t.request.method, t.request.url, "out of memory reading the body");
    return 0;
  }
}

std::size_t OnReadBody(char* buf, std::size_t size, std::size_t count, void* userdata) {
  auto& t = *static_cast<Transfer*>(userdata);
  std::size_t room = size * count;
  const Request& req = t.request;
  try {
    if (t.remaining >= 0 && static_cast<std::uint64_t>(t.remaining) < room) {
      room = static_cast<std::size_t>(t.remaining);
    }
    std::size_t n = 0;
    if (room > 0) {
      Result<std::size_t> got = req.bodySource(buf, room);
      if (!got) {
        t.failure = std::move(got.error());
        return CURL_READFUNC_ABORT;
      }
      n = *got;
      if (n > room) {
        t.failure = RequestError(req.method, req.url, "body source wrote past its buffer");
        return CURL_READFUNC_ABORT;
      }
    }
    // However long the source took, that was our side's time, not a silence
    // of the peer's.
    t.lastMove = std::chrono::steady_clock::now();
    if (t.remaining < 0) return n;
    if (n == 0 && t.remaining > 0) {
      t.failure = RequestError(
          req.method, req.url,
          Sprintf("body ended %d bytes short of its length %d", t.remaining, req.bodyLength));
      return CURL_READFUNC_ABORT;
    }
    t.remaining -= static_cast<std::int64_t>(n);
    if (t.remaining == 0) {
      // The declared length is out; the source must be at its end too, or the
      // server would take the rest for a second request.
      char probe = 0;
      Result<std::size_t> more = req.bodySource(&probe, 1);
      if (!more) {
        t.failure = std::move(more.error());
        return CURL_READFUNC_ABORT;
      }
      if (*more != 0) {
        t.failure = RequestError(req.method, req.url,
                                 Sprintf("body is longer than its length %d", req.bodyLength));
        return CURL_READFUNC_ABORT;
      }
    }
    return n;
  } catch (...) {
    t.failure = RequestError(req.method, req.url, "out of memory sending the body");
    return CURL_READFUNC_ABORT;
  }
}

// libcurl calls this often while bytes move and about once a second while
// none do; any byte of the answer's head or body, or of the request sent,
// counts as movement.
int OnProgress(void* userdata, curl_off_t /*dltotal*/, curl_off_t dlnow, curl_off_t /*ultotal*/,
               curl_off_t ulnow) {
  auto& t = *static_cast<Transfer*>(userdata);
  const auto now = std::chrono::steady_clock::now();
  if (dlnow != t.seenDown || ulnow != t.seenUp || t.headerBytes != t.seenHeaderBytes) {
    t.seenDown = dlnow;
    t.seenUp = ulnow;
    t.seenHeaderBytes = t.headerBytes;
    t.lastMove = now;
    return 0;
  }
  if (now - t.lastMove < t.stallTimeout) return 0;
  t.failure = RequestError(t.request.method, t.request.url,
                           Sprintf("no data received or sent for %v", Duration(t.stallTimeout)));
  return 1;
}

// Why no answer came, in words. libcurl's own texts carry host names, ports
// and its reading of the failure, never header values.
std::string TransportReason(CURL* h, CURLcode rc, const char* errbuf) {
  std::string text = errbuf[0] != '\0' ? std::string(errbuf) : curl_easy_strerror(rc);
  // Elapsed times make texts differ from run to run for the same failure.
  if (std::size_t after = text.find(" after "); after != std::string::npos) {
    std::size_t ms = text.find(" ms", after);
    if (ms != std::string::npos && ms - after < 20) text.erase(after, ms + 3 - after);
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  // Lower-case like our other texts, but leave "SSL ..." alone.
  if (text.size() > 1 && text[1] >= 'a' && text[1] <= 'z') text[0] = AsciiLower(text[0]);
  long osErrno = 0;
  if (rc == CURLE_COULDNT_CONNECT &&
      curl_easy_getinfo(h, CURLINFO_OS_ERRNO, &osErrno) == CURLE_OK && osErrno != 0) {
    // The system's reason says more than libcurl's generic ending.
    constexpr std::string_view kGeneric = ": Couldn't connect to server";
    if (text.ends_with(kGeneric)) text.resize(text.size() - kGeneric.size());
    std::string why = std::strerror(static_cast<int>(osErrno));
    if (!why.empty()) why[0] = AsciiLower(why[0]);
    text += ": " + why;
  }
  return text;
}

Result<Request> RedirectRequest(const Request& from, const Response& answer) {
  const std::string location = answer.Header("Location");
  UrlPtr base = ParseUrl(from.url);
  if (!base || curl_url_set(base.get(), CURLUPART_URL, location.c_str(),
                            CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return Fail(RequestError(from.method, from.url, "redirect to an invalid location"));
  }
  Request next;
  next.url = UrlPart(base.get(), CURLUPART_URL);
  std::string scheme = UrlPart(base.get(), CURLUPART_SCHEME);
  bool fromHttps = StartsWithFold(from.url, "https:");
  if (EqualFold(scheme, "http") && fromHttps) {
    return Fail(RequestError(from.method, from.url, "refusing a redirect from https to http"));
  }
  if (!EqualFold(scheme, "http") && !EqualFold(scheme, "https")) {
    return Fail(RequestError(from.method, from.url,
                             Sprintf("redirect to unsupported protocol scheme %q", scheme)));
  }
  next.headers = from.headers;
  bool keepsBody =
      answer.status == 307 || answer.status == 308 || from.method == "GET" || from.method == "HEAD";
  if (keepsBody) {
    next.method = from.method;
    next.body = from.body;
    next.bodySource = from.bodySource;
    next.bodyLength = from.bodyLength;
  } else {
    next.method = "GET";
    std::erase_if(next.headers, [](const Header& h) {
      return EqualFold(h.name, "Content-Type") || EqualFold(h.name, "Content-Length");
    });
  }
  UrlPtr before = ParseUrl(from.url);
  std::string oldHost = before ? UrlPart(before.get(), CURLUPART_HOST) : "";
  std::string newHost = UrlPart(base.get(), CURLUPART_HOST);
  if (!EqualFold(oldHost, newHost)) {
    // Credentials meant for one host are not handed to another.
    std::erase_if(next.headers, [](const Header& h) {
      return EqualFold(h.name, "Authorization") || EqualFold(h.name, "Proxy-Authorization") ||
             EqualFold(h.name, "Cookie") || EqualFold(h.name, "Www-Authenticate");
    });
  }
  return next;
}

// Sets transfer options, keeping the first failure.
class OptionSetter {
 public:
  explicit OptionSetter(CURL* h) : h_(h) {}
  template <class T>
  void Set(CURLoption option, T value) {
    CURLcode rc = curl_easy_setopt(h_, option, value);
    if (rc != CURLE_OK && rc_ == CURLE_OK) rc_ = rc;
  }
  CURLcode rc() const { return rc_; }

 private:
  CURL* h_;
  CURLcode rc_ = CURLE_OK;
};

}  // namespace

// ---- public helpers ------------------------------------------------------------

std::string CanonicalHeaderName(std::string_view name) {
  if (!IsToken(name)) return std::string(name);
  std::string out(name);
  bool upper = true;
  for (char& c : out) {
    c = upper ? AsciiUpper(c) : AsciiLower(c);
    upper = c == '-';
  }
  return out;
}

std::string_view StatusReason(int code) {
  switch (code) {
    case 100:
      return "Continue";
    case 101:
      return "Switching Protocols";
    case 102:
      return "Processing";
    case 103:
      return "Early Hints";
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 203:
      return "Non-Authoritative Information";
    case 204:
      return "No Content";
    case 205:
      return "Reset Content";
    case 206:
      return "Partial Content";
    case 207:
      return "Multi-Status";
    case 208:
      return "Already Reported";
    case 226:
      return "IM Used";
    case 300:
      return "Multiple Choices";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 305:
      return "Use Proxy";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 402:
      return "Payment Required";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 406:
      return "Not Acceptable";
    case 407:
      return "Proxy Authentication Required";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 410:
      return "Gone";
    case 411:
      return "Length Required";
    case 412:
      return "Precondition Failed";
    case 413:
      return "Request Entity Too Large";
    case 414:
      return "Request URI Too Long";
    case 415:
      return "Unsupported Media Type";
    case 416:
      return "Requested Range Not Satisfiable";
    case 417:
      return "Expectation Failed";
    case 418:
      return "I'm a teapot";
    case 421:
      return "Misdirected Request";
    case 422:
      return "Unprocessable Entity";
    case 423:
      return "Locked";
    case 424:
      return "Failed Dependency";
    case 425:
      return "Too Early";
    case 426:
      return "Upgrade Required";
    case 428:
      return "Precondition Required";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 451:
      return "Unavailable For Legal Reasons";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    case 505:
      return "HTTP Version Not Supported";
    case 506:
      return "Variant Also Negotiates";
    case 507:
      return "Insufficient Storage";
    case 508:
      return "Loop Detected";
    case 510:
      return "Not Extended";
    case 511:
      return "Network Authentication Required";
    default:
      return "";
  }
}

void Request::SetHeader(std::string_view name, std::string value) {
  std::string canonical = CanonicalHeaderName(name);
  std::erase_if(headers, [&](const http::Header& h) { return EqualFold(h.name, canonical); });
  headers.push_back(http::Header{std::move(canonical), std::move(value)});
}

void Request::AddHeader(std::string_view name, std::string value) {
  headers.push_back(http::Header{CanonicalHeaderName(name), std::move(value)});
}

std::string Request::Header(std::string_view name) const {
  const http::Header* h = FindHeader(headers, name);
  return h ? h->value : std::string();
}

std::string Response::Header(std::string_view name) const {
  const http::Header* h = FindHeader(headers, name);
  return h ? h->value : std::string();
}

// ---- the client ------------------------------------------------------------------

// What a client keeps from one request to the next: open connections, TLS
// sessions, resolved names and cookies live in a libcurl share; each request
// gets a transfer handle of its own attached to it. (Reusing one transfer
// handle through curl_easy_reset keeps them too, but libcurl 7.88 then leaks
// its list of cookie files on every reset, and reads freed memory when an
// answer starts with a folded header line after an earlier answer.)
struct Client::Session {
  CHandle<CURLSH, curl_share_cleanup> share;
  Trust trust;
  std::chrono::milliseconds stallTimeout{0};
};

Client::Client() : Client(Options{}) {}
Client::Client(Options options) : options_(std::move(options)) {}
Client::~Client() = default;

void Client::SetDefaultHeader(std::string_view name, std::string value) {
  std::string canonical = CanonicalHeaderName(name);
  std::erase_if(defaultHeaders_, [&](const Header& h) { return EqualFold(h.name, canonical); });
  defaultHeaders_.push_back(Header{std::move(canonical), std::move(value)});
}

Result<Response> Client::Do(const Request& request) { return Send(request, nullptr, nullptr); }

Result<Response> Client::DoStreaming(const Request& request, const BodySink& sink,
                                     const HeadHandler& onHead) {
  return Send(request, &sink, &onHead);
}

Result<Response> Client::Send(const Request& request, const BodySink* sink,
                              const HeadHandler* onHead) {
  const Request* current = &request;
  Request redirected;
  for (int followed = 0;; ++followed) {
    Result<Response> answer = Perform(*current, sink, onHead);
    if (!answer || !Follows(options_, *current, *answer)) return answer;
    if (followed == kMaxRedirects) {
      return Fail(RequestError(current->method, current->url,
                               Sprintf("stopped after %d redirects", kMaxRedirects)));
    }
    Result<Request> next = RedirectRequest(*current, *answer);
    if (!next) return Fail(std::move(next.error()));
    redirected = std::move(*next);
    current = &redirected;
  }
}

Result<Response> Client::Perform(const Request& request, const BodySink* sink,
                                 const HeadHandler* onHead) {
  const std::string& method = request.method;
  const std::string& url = request.url;
  if (!IsToken(method)) return Fail(RequestError(method, url, "invalid method"));
  if (!StartsWithFold(url, "http://") && !StartsWithFold(url, "https://")) {
    std::size_t colon = url.find("://");
    return Fail(RequestError(method, url,
                             Sprintf("unsupported protocol scheme %q",
                                     colon == std::string::npos ? "" : url.substr(0, colon))));
  }
  if (url.find_first_of(std::string_view(" \t\r\n\0", 5)) != std::string::npos) {
    return Fail(RequestError(method, url, "invalid character in URL"));
  }

  // The header lines: the client's defaults, unless the request names the same
  // header, then the request's own.
  std::vector<const Header*> sent;
  for (const Header& h : defaultHeaders_) {
    if (FindHeader(request.headers, h.name) == nullptr) sent.push_back(&h);
  }
  for (const Header& h : request.headers) sent.push_back(&h);
  CHandle<curl_slist, curl_slist_free_all> lines;
  auto addLine = [&](const std::string& line) {
    // Returns the list's head: a new one only when the list was empty.
    curl_slist* head = curl_slist_append(lines.get(), line.c_str());
    if (head == nullptr) return false;
    if (!lines) lines.reset(head);
    return true;
  };
  bool hasBody = request.body.has_value() || static_cast<bool>(request.bodySource);
  bool sendsBody = hasBody || method == "POST" || method == "PUT" || method == "PATCH";
  for (const Header* h : sent) {
    if (!IsToken(h->name)) {
      return Fail(RequestError(method, url, Sprintf("invalid header field name %q", h->name)));
    }
    if (!IsValidHeaderValue(h->value)) {
      return Fail(RequestError(method, url, Sprintf("invalid header field value for %q", h->name)));
    }
    // libcurl reads "Name:" as "drop that header"; "Name;" sends it empty.
    if (!addLine(h->value.empty() ? h->name + ";" : h->name + ": " + h->value)) {
      return Fail(RequestError(method, url, "out of memory"));
    }
  }
  // libcurl would otherwise add a form content type to bodies and make large
  // ones wait for a "100 Continue" that many servers never send.
  bool ok = true;
  if (FindHeader(request.headers, "Expect") == nullptr) ok = ok && addLine("Expect:");
  if (sendsBody && FindHeader(request.headers, "Content-Type") == nullptr &&
      FindHeader(defaultHeaders_, "Content-Type") == nullptr) {
    ok = ok && addLine("Content-Type:");
  }
  if (!ok) return Fail(RequestError(method, url, "out of memory"));

  if (Status s = GlobalInit(); !s) return Fail(RequestError(method, url, s.error().Message()));
  if (!session_) {
    auto session = std::make_unique<Session>();
    session->share.reset(curl_share_init());
    if (!session->share) return Fail(RequestError(method, url, "cannot create a connection pool"));
    std::vector<curl_lock_data> shared = {CURL_LOCK_DATA_CONNECT, CURL_LOCK_DATA_SSL_SESSION,
                                          CURL_LOCK_DATA_DNS};
    if (options_.cookieJar) shared.push_back(CURL_LOCK_DATA_COOKIE);
    for (curl_lock_data data : shared) {
      CURLSHcode rc = curl_share_setopt(session->share.get(), CURLSHOPT_SHARE, data);
      if (rc != CURLSHE_OK) return Fail(RequestError(method, url, curl_share_strerror(rc)));
    }
    session->trust = ResolveTrust(options_);
    session->stallTimeout = options_.stallTimeout ? *options_.stallTimeout : StallTimeoutSetting();
    session_ = std::move(session);
  }
  Response response;
  Transfer t{request, options_, response, sink, onHead};
  t.stallTimeout = session_->stallTimeout;
  std::array<char, CURL_ERROR_SIZE> errbuf{};
  // Declared after everything it points to, so that it goes first.
  CHandle<CURL, curl_easy_cleanup> easy(curl_easy_init());
  if (!easy) return Fail(RequestError(method, url, "cannot create a transfer"));
  CURL* h = easy.get();
  OptionSetter set(h);
  set.Set(CURLOPT_SHARE, session_->share.get());
  set.Set(CURLOPT_URL, url.c_str());
  set.Set(CURLOPT_PATH_AS_IS, 1L);
  set.Set(CURLOPT_PROTOCOLS_STR, "http,https");
  set.Set(CURLOPT_NOSIGNAL, 1L);
  set.Set(CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  set.Set(CURLOPT_TCP_KEEPALIVE, 1L);
  set.Set(CURLOPT_ERRORBUFFER, errbuf.data());
  set.Set(CURLOPT_FOLLOWLOCATION, 0L);
  set.Set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  set.Set(CURLOPT_SSL_VERIFYPEER, 1L);
  set.Set(CURLOPT_SSL_VERIFYHOST, 2L);
  const Trust& trust = session_->trust;
  // A null file also drops the bundle file that libcurl was built to load.
  set.Set(CURLOPT_CAINFO, trust.caFile.empty() ? nullptr : trust.caFile.c_str());
  set.Set(CURLOPT_CAPATH, trust.caPath.empty() ? nullptr : trust.caPath.c_str());
  // An empty cookie file turns the cookie engine on, over the shared jar,
  // without reading any file.
  if (options_.cookieJar) set.Set(CURLOPT_COOKIEFILE, "");
  if (UrlPtr parsed = ParseUrl(url);
      parsed && IsLoopbackHost(UrlPart(parsed.get(), CURLUPART_HOST))) {
    set.Set(CURLOPT_NOPROXY, "*");
  }
  set.Set(CURLOPT_HEADERFUNCTION, &OnHeaderLine);
  set.Set(CURLOPT_HEADERDATA, &t);
  set.Set(CURLOPT_WRITEFUNCTION, &OnBody);
  set.Set(CURLOPT_WRITEDATA, &t);
  set.Set(CURLOPT_NOPROGRESS, 0L);
  set.Set(CURLOPT_XFERINFOFUNCTION, &OnProgress);
  set.Set(CURLOPT_XFERINFODATA, &t);
  if (method == "HEAD") {
    set.Set(CURLOPT_NOBODY, 1L);
  } else if (!sendsBody) {
    set.Set(CURLOPT_HTTPGET, 1L);
    if (method != "GET") set.Set(CURLOPT_CUSTOMREQUEST, method.c_str());
  } else {
    set.Set(CURLOPT_POST, 1L);
    if (method != "POST") set.Set(CURLOPT_CUSTOMREQUEST, method.c_str());
    if (request.body || !request.bodySource) {
      static const char kEmpty[] = "";
      const char* data = request.body ? request.body->data() : kEmpty;
      curl_off_t size = request.body ? static_cast<curl_off_t>(request.body->size()) : 0;
      set.Set(CURLOPT_POSTFIELDSIZE_LARGE, size);
      set.Set(CURLOPT_POSTFIELDS, data);
    } else {
      t.remaining = request.bodyLength >= 0 ? request.bodyLength : -1;
      set.Set(CURLOPT_READFUNCTION, &OnReadBody);
      set.Set(CURLOPT_READDATA, &t);
      set.Set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.remaining));
    }
  }
  set.Set(CURLOPT_HTTPHEADER, lines.get());
  if (set.rc() != CURLE_OK) return Fail(RequestError(method, url, curl_easy_strerror(set.rc())));

  CURLcode rc = curl_easy_perform(h);

  if (t.failure) return Fail(std::move(*t.failure));
  if (t.redirectRefused) return Fail(RequestError(method, url, "auto redirect is disabled"));
  if (rc != CURLE_OK) return Fail(RequestError(method, url, TransportReason(h, rc, errbuf.data())));
  if (!t.headDone) return Fail(RequestError(method, url, "answer ended before its headers"));
  if (sink == nullptr && response.body.capacity() < response.body.size() + kBodyPadding) {
    response.body.reserve(response.body.size() + kBodyPadding);
  }
  response.url = url;
  return response;
}

std::chrono::milliseconds StallTimeoutSetting() {
  const std::string text = Config().GetEnvSetting(kStallTimeoutSetting);
  if (text.empty()) return kDefaultStallTimeout;
  long long seconds = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (ec != std::errc() || end != text.data() + text.size() || seconds < 1 ||
      seconds > kMaxStallTimeout.count()) {
    log::Warningf("%v=%q is not a number of seconds from 1 to %v; using %v", kStallTimeoutSetting,
                  text, kMaxStallTimeout.count(), kDefaultStallTimeout.count());
    return kDefaultStallTimeout;
  }
  return std::chrono::seconds(seconds);
}

Client& SharedClient() {
  // Deliberately never destroyed: at exit the TLS library may already have
  // been torn down by its own exit handler while the client still holds open
  // TLS connections.
  static Client* const client = std::make_unique<Client>().release();
  return *client;
}

std::unique_ptr<Client> NewPlainClient() {
  Client::Options options;
  options.cookieJar = false;
  options.refuseRedirects = false;
  return std::make_unique<Client>(std::move(options));
}

}  // namespace norvik::platform::http
