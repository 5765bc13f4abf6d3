// The one call path of service requests.
//
// Almost every request goes through `call`: the URL resolved against the
// endpoint, a "Halvora call" debug line, the user's credentials, the shared
// client, and every status of 300 or more turned into an API error. The few
// requests that the call log leaves out (a file sent to a gateway, early-access
// mode, the polls of a log request) go through `callDirect`, whose request is
// made by the same builder (NewRequest) and sent by the same Send. What a
// request needs beyond a method, a URL and a JSON body (other accepted
// statuses, a body streamed from a file, an answer streamed to a file) it asks
// for through Options, whichever of the two it takes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/output/errors.h"
#include "platform/error.h"
#include "platform/http.h"
#include "platform/record.h"

namespace norvik::cli::halvora {

// A request body of JSON text, sent with the JSON content type.
struct Body {
  std::string json;
};

// Encodes a record (or any value the record tables know) as the JSON body.
template <class T>
Body JSONBody(const T& value) {
  return Body{platform::record::ToJson(value)};
}

// A body read from `source` while the request goes out and sent unchanged,
// without a content type of its own (a configuration file as the user wrote
// it). With `length` >= 0 the source must give exactly that many bytes; with
// -1 the body goes out in chunks.
struct StreamedBody {
  platform::http::BodySource source;
  std::int64_t length = -1;
};

// An answer whose body is handed on as it arrives instead of being read into
// memory (a log archive of any size). Only an accepted answer reaches
// `onHead` and `sink`; a refused one is read (its first mebibyte kept) and
// becomes the API error as usual.
struct AnswerStream {
  // Sees the status and headers of an accepted answer before its body.
  platform::http::HeadHandler onHead;
  // Receives the accepted answer's body piece by piece.
  platform::http::BodySink sink;
  // The message of a failure while a refused answer's body is read, with
  // "%v" for the failure.
  std::string_view refusedBodyFailure = "error sending request to server - %v";
};

// What a request needs beyond its method and URL, set in a chain:
//   Options().WithStream(file.Stream()).Accepting({200})
struct Options {
  // A JSON body, or a streamed one; at most one of them.
  std::optional<Body> body;
  std::optional<StreamedBody> stream;
  // The statuses that count as success; empty: every status below 300. Any
  // other status is the API error of the answer.
  std::vector<int> acceptedStatuses;
  // The one status that counts as success, for a request that takes no
  // other: any other status below 300 fails with "expected %v but got %v: %s"
  // (this status, the answer's status, its body); 300 or more is the API
  // error as always.
  std::optional<int> expectedStatus;
  // The answer may carry secrets (an API key's secret): wherever its body
  // would appear in an error or a log line, the values under sensitive keys
  // are redacted first.
  bool secretAnswer = false;
  // When set, the answer's body goes there instead of into the response.
  std::optional<AnswerStream> answer;

  Options& WithBody(std::optional<Body> json) {
    body = std::move(json);
    return *this;
  }
  Options& WithStream(StreamedBody streamed) {
    stream = std::move(streamed);
    return *this;
  }
  Options& Accepting(std::vector<int> statuses) {
    acceptedStatuses = std::move(statuses);
    return *this;
  }
  Options& Expecting(int status) {
    expectedStatus = status;
    return *this;
  }
  Options& WithSecretAnswer() {
    secretAnswer = true;
    return *this;
  }
  Options& WithAnswerStream(AnswerStream to) {
    answer = std::move(to);
    return *this;
  }
};

// Resolves a URL against the endpoint: an absolute URL stays as it is; a
// relative one gets the endpoint's scheme and host and its path joined to the
// endpoint's with exactly one slash. Without an endpoint: "This tool doesn't
// have a ServerEndpoint set! Contact Norvik support".
Result<std::string> ResolveURL(const std::string& url);

// The request of every service call, before its body: the user's credentials
// from CreateAuthedRequest (its error unchanged), then the method and the URL
// resolved against the endpoint. It goes out through the shared client, which
// adds the client's own header.
Result<platform::http::Request> NewRequest(const std::string& method, const std::string& url);

// Attaches the body of `options` and sends the request through the shared
// client. No answer (connection, TLS, a refused redirect) is "error sending
// request to server - %v"; a status that `options` does not accept is the API
// error of the answer. With a streamed answer, a failure after an accepted
// answer's head (the sink's, or the transfer's) is returned as it is.
Result<platform::http::Response> Send(platform::http::Request request, const Options& options);

// Sends method and URL (relative, as the route builder made it, or absolute)
// with the user's credentials, after the debug line "Halvora call <method>
// <url>". Any status of 300 or more is an API error.
Result<platform::http::Response> call(const std::string& method, const std::string& url,
                                      const std::optional<Body>& body = std::nullopt);
Result<platform::http::Response> call(const std::string& method, const std::string& url,
                                      const Options& options);

// As `call`, for the requests that the call log leaves out: no debug line, and
// the credentials are taken before the URL is resolved.
Result<platform::http::Response> callDirect(const std::string& method, const std::string& url,
                                            const Options& options);

// The transport failure text shared by every request.
Error SendError(const Error& transportError);

// The answer's body as the decoder reads it: where it lies, its capacity
// being the room behind it.
inline platform::record::PaddedJson PaddedBody(const platform::http::Response& response) {
  return platform::record::PaddedJson{response.body, response.body.capacity()};
}

// The answer's body decoded into a T; the decoding error as it is. The body
// is read where it lies when it carries the decoder's padding (a body read by
// the HTTP client does), else from a padded copy.
template <class T>
Result<T> DecodeBody(const platform::http::Response& response) {
  return platform::record::FromJson<T>(PaddedBody(response));
}

// The parsing error of an answer that does not decode, shown as `options`
// ask (an answer with secrets has them redacted in the body and in the
// logged decoding error).
Error ParsingError(const platform::http::Response& response, const Error& decodeError,
                   const Options& options);

// As DecodeBody, but a body that does not decode is the parsing error naming
// the URL and the body.
template <class T>
Result<T> DecodeAnswer(const platform::http::Response& response,
                       const Options& options = Options()) {
  auto decoded = DecodeBody<T>(response);
  if (!decoded) return Fail(ParsingError(response, decoded.error(), options));
  return decoded;
}

// As DecodeAnswer, into an existing value (one whose lists hand their
// elements on as they are read, see record::Each).
template <class T>
Status DecodeAnswerInto(const platform::http::Response& response, T& out,
                        const Options& options = Options()) {
  auto status = platform::record::DecodeInto(PaddedBody(response), out);
  if (!status) return Fail(ParsingError(response, status.error(), options));
  return {};
}

// `call`, then the answer decoded into a T: what every command that reads a
// record from the service does.
template <class T>
Result<T> callAndDecode(const std::string& method, const std::string& url, const Options& options) {
  auto resp = call(method, url, options);
  if (!resp) return Fail(resp.error());
  return DecodeAnswer<T>(*resp, options);
}
template <class T>
Result<T> callAndDecode(const std::string& method, const std::string& url,
                        const std::optional<Body>& body = std::nullopt) {
  return callAndDecode<T>(method, url, Options().WithBody(body));
}

}  // namespace norvik::cli::halvora
