// Our HTTP layer: the only code of the program that talks to libcurl.
//
// A Client owns one connection pool and one cookie jar and sends one request
// at a time. The process-wide client (SharedClient) carries the default
// headers of every service request, keeps the cookies the service sets, and
// refuses redirects; the plain client (NewPlainClient) is the one with default
// settings, for the identity provider and the store's upload endpoint.
//
// Nothing is set up before the first request: a process that sends none does
// no library initialization, no TLS setup and loads no certificate.
//
// Error texts name the method and the URL ("Get \"https://host/x\": auto
// redirect is disabled") and never a header value or a body, so credentials
// carried in headers cannot leak through them.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace norvik::platform::http {

struct Header {
  std::string name, value;
};
using Headers = std::vector<Header>;

// Receives a response body piece by piece as it arrives; an error ends the
// transfer and is returned by the request unchanged.
using BodySink = std::function<Status(std::string_view chunk)>;
// Fills `buf` with up to `size` bytes of a request body and returns how many
// it wrote; 0 means the body is complete. An error ends the transfer and is
// returned by the request unchanged.
using BodySource = std::function<Result<std::size_t>(char* buf, std::size_t size)>;

// Bytes of spare capacity that Do leaves after a body read into memory, so a
// JSON parser that reads past the end in wide blocks (simdjson needs 64) can
// parse the body where it lies:
//   simdjson::padded_string_view(body.data(), body.size(), body.capacity())
inline constexpr std::size_t kBodyPadding = 64;

// A transfer in which no byte moves, in either direction, for this long is
// given up: a service that accepted the connection and then fell silent must
// not keep a command waiting forever. A transfer that keeps moving is never
// cut, however long it takes. The setting names whole seconds (1 to 86400);
// anything else is warned about and the default holds.
inline constexpr std::string_view kStallTimeoutSetting = "NORVIK_STALL_TIMEOUT_SECONDS";
inline constexpr std::chrono::seconds kDefaultStallTimeout{60};
inline constexpr std::chrono::seconds kMaxStallTimeout{86400};

// The stall time that the setting asks for (environment only).
std::chrono::milliseconds StallTimeoutSetting();

// The canonical form of a header name: each hyphen-separated word starts with
// an upper-case letter and goes on in lower case ("x-norvik-API-token" becomes
// "X-Norvik-Api-Token"). A name holding a character that is not allowed in a
// header name is returned unchanged.
std::string CanonicalHeaderName(std::string_view name);

// The standard reason text of a status code ("Not Found" for 404), or an empty
// text for a code without one.
std::string_view StatusReason(int code);

struct Request {
  // An HTTP method name in capitals: "GET", "POST", "PUT", "DELETE", ...
  std::string method = "GET";
  // Absolute http or https URL, sent exactly as given: the path is neither
  // decoded nor cleaned of dot segments.
  std::string url;
  // Names are stored in canonical form by SetHeader and AddHeader.
  Headers headers;

  // Replaces every header of that name with this one value (an empty value is
  // sent as an empty header).
  void SetHeader(std::string_view name, std::string value);
  // Adds one more header of that name.
  void AddHeader(std::string_view name, std::string value);
  // The first value of the named header (any case), or "" when absent.
  std::string Header(std::string_view name) const;

  // An in-memory body, sent with its Content-Length.
  std::optional<std::string> body;
  // A streamed body, read while it is sent: with bodyLength >= 0 it goes out
  // with that Content-Length (the source must give exactly that many bytes),
  // with -1 in chunked transfer encoding. Used when `body` is not set.
  BodySource bodySource;
  std::int64_t bodyLength = -1;
};

struct Response {
  int status = 0;
  // "404 Not Found": the code and the reason phrase the server sent, or the
  // standard reason text of the code when the status line has none.
  std::string statusText;
  // Names in canonical form, in the order received.
  Headers headers;
  // The body read into memory by Do, with at least kBodyPadding bytes of spare
  // capacity behind it; empty when the body went to a sink.
  std::string body;
  // The URL requested (after a followed redirect, the last one).
  std::string url;

  // The first value of the named header (any case), or "" when absent.
  std::string Header(std::string_view name) const;
};

// Called once the status line and headers of the final response are in (body
// still empty), before any body byte reaches the sink. An error ends the
// transfer and is returned unchanged; callers use it to choose what to do with
// the body by its status.
using HeadHandler = std::function<Status(const Response& head)>;

class Client {
 public:
  struct Options {
    // Keep the cookies that servers set, in memory, and send them back for
    // the life of the client.
    bool cookieJar = true;
    // true: a redirect answer ends the request with the error
    // `<Method> "<url>": auto redirect is disabled`.
    // false: redirects are followed (at most 10; POST, PUT... after 301, 302
    // and 303 become GET without body; never from https to http; credentials
    // are not carried to another host).
    bool refuseRedirects = true;
    // Trusted certificate authorities. Empty: SSL_CERT_FILE and SSL_CERT_DIR
    // from the environment as OpenSSL reads them, else the system's hashed
    // certificate folder, whose files are read only when a chain needs them.
    // caPath may list several folders separated by ':'.
    std::string caFile;
    std::string caPath;
    // How long a transfer may go without a byte received or sent before it
    // ends with the error `<Method> "<url>": no data received or sent for
    // <time>`. Empty: StallTimeoutSetting(), read by the first request.
    std::optional<std::chrono::milliseconds> stallTimeout;
  };

  Client();
  explicit Client(Options options);
  virtual ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // A header sent on every request of this client, unless the request sets
  // the same name itself.
  void SetDefaultHeader(std::string_view name, std::string value);
  const Headers& DefaultHeaders() const { return defaultHeaders_; }

  // Sends the request and reads the whole response body into memory. Any
  // status is a response; only a failure to get one is an error.
  virtual Result<Response> Do(const Request& request);
  // Sends the request and hands the response body to `sink` as it arrives
  // (memory does not grow with the body), whatever the status. `onHead`, when
  // given, sees the status and headers first, so that a caller can treat the
  // body of an error answer differently from the one it asked for.
  virtual Result<Response> DoStreaming(const Request& request, const BodySink& sink,
                                       const HeadHandler& onHead = {});

 private:
  struct Session;
  // Send follows redirects when the options say so; Perform is one exchange.
  Result<Response> Send(const Request& request, const BodySink* sink, const HeadHandler* onHead);
  Result<Response> Perform(const Request& request, const BodySink* sink, const HeadHandler* onHead);

  Options options_;
  Headers defaultHeaders_;
  // Connections, TLS sessions and cookies kept between requests; made by the
  // first request.
  std::unique_ptr<Session> session_;
};

// The process-wide client of service requests, made on first use and never
// destroyed (it may still hold TLS connections while the process exits).
Client& SharedClient();

// A new client with default settings: no cookie jar, redirects followed.
std::unique_ptr<Client> NewPlainClient();

}  // namespace norvik::platform::http
