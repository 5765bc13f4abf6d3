#include "cli/halvora/call.h"

#include <algorithm>
#include <utility>

#include "cli/auth/auth.h"
#include "cli/config/endpoint.h"
#include "platform/log.h"
#include "platform/url.h"
#include "shared/secrets/text_redaction.h"

namespace norvik::cli::halvora {

namespace http = platform::http;

namespace {

// How much of a refused streamed answer's body is kept for the message; the
// rest is read and dropped, so a huge error answer cannot fill the memory.
constexpr std::size_t kMaxRefusedBody = std::size_t{1} << 20;

bool Accepted(const Options& options, int status) {
  if (options.expectedStatus) return status == *options.expectedStatus;
  if (options.acceptedStatuses.empty()) return status < 300;
  return std::ranges::find(options.acceptedStatuses, status) != options.acceptedStatuses.end();
}

// The response as an error may show it: an answer with secrets has them
// redacted from its body.
http::Response Shown(const http::Response& response, const Options& options) {
  http::Response shown = response;
  if (options.secretAnswer) {
    shown.body = shared::secrets::RedactSensitiveValuesInText(response.body).text;
  }
  return shown;
}

// The error of an answer that the options do not accept.
Error Refused(const http::Response& response, const Options& options) {
  http::Response shown = Shown(response, options);
  if (options.expectedStatus && response.status < 300) {
    return platform::Errorf("expected %v but got %v: %s", *options.expectedStatus, response.status,
                            output::EscapeControlCharacters(shown.body));
  }
  return output::APIError(shown);
}

void AttachBody(const Options& options, http::Request& request) {
  if (options.body) {
    request.SetHeader("Content-Type", "application/json; charset=utf-8");
    request.body = options.body->json;
  } else if (options.stream) {
    request.body.reset();
    request.bodySource = options.stream->source;
    request.bodyLength = options.stream->length;
  }
}

// Sends with the answer's body handed to `stream` when the answer is
// accepted; a refused answer's body is kept (up to kMaxRefusedBody) for its
// API error. Every body is read to its end, so the connection is free again
// for the next request.
Result<http::Response> SendStreaming(const http::Request& request, const Options& options) {
  const AnswerStream& stream = *options.answer;
  bool headSeen = false;
  bool accepted = false;
  std::string refusedBody;
  auto onHead = [&](const http::Response& head) -> Status {
    headSeen = true;
    accepted = Accepted(options, head.status);
    if (accepted && stream.onHead) return stream.onHead(head);
    return {};
  };
  auto sink = [&](std::string_view piece) -> Status {
    if (accepted) return stream.sink ? stream.sink(piece) : Status{};
    if (refusedBody.size() < kMaxRefusedBody) {
      refusedBody.append(piece.substr(0, kMaxRefusedBody - refusedBody.size()));
    }
    return {};
  };
  auto resp = http::SharedClient().DoStreaming(request, sink, onHead);
  if (!resp) {
    if (!headSeen) return Fail(SendError(resp.error()));
    if (accepted) return Fail(std::move(resp.error()));
    return Failf(stream.refusedBodyFailure, resp.error());
  }
  if (!accepted) {
    resp->body = std::move(refusedBody);
    return Fail(Refused(*resp, options));
  }
  return resp;
}

}  // namespace

Result<std::string> ResolveURL(const std::string& url) {
  auto rel = platform::ParseURL(url);
  if (!rel) return Fail(rel.error());
  if (rel->HasHost()) return url;
  const std::string& endpoint = config::Endpoint();
  if (endpoint.empty()) {
    return Fail("This tool doesn't have a ServerEndpoint set! Contact Norvik support");
  }
  auto base = platform::ParseURL(endpoint);
  if (!base) return Fail(base.error());
  std::string basePath = base->path;
  while (!basePath.empty() && basePath.back() == '/') basePath.pop_back();
  std::string relPath = rel->path;
  std::size_t skip = 0;
  while (skip < relPath.size() && relPath[skip] == '/') ++skip;
  platform::URL out;
  out.scheme = base->scheme;
  out.userinfo = base->userinfo;
  out.host = base->host;
  out.port = base->port;
  out.path = basePath + "/" + relPath.substr(skip);
  out.query = rel->query;
  out.hasQuery = rel->hasQuery && !rel->query.empty();
  return out.String();
}

Error SendError(const Error& transportError) {
  return platform::Errorf("error sending request to server - %v", transportError);
}

Result<http::Request> NewRequest(const std::string& method, const std::string& url) {
  auto req = auth::CreateAuthedRequest();
  if (!req) return Fail(req.error());
  auto absolute = ResolveURL(url);
  if (!absolute) return Fail(absolute.error());
  req->method = method;
  req->url = std::move(*absolute);
  return req;
}

Result<http::Response> Send(http::Request request, const Options& options) {
  AttachBody(options, request);
  if (options.answer) return SendStreaming(request, options);
  auto resp = http::SharedClient().Do(request);
  if (!resp) return Fail(SendError(resp.error()));
  if (!Accepted(options, resp->status)) return Fail(Refused(*resp, options));
  return resp;
}

Error ParsingError(const http::Response& response, const Error& decodeError,
                   const Options& options) {
  if (!options.secretAnswer) return output::NewParsingError(response, decodeError);
  auto redaction = shared::secrets::RedactSensitiveValuesInText(response.body);
  http::Response shown = response;
  shown.body = std::move(redaction.text);
  // The decoder quotes a number it could not use; a secret sent as one must
  // not reach the debug line either.
  Error scrubbed(shared::secrets::ScrubRemovedValues(decodeError.Message(), redaction));
  return output::NewParsingError(shown, scrubbed);
}

Result<http::Response> call(const std::string& method, const std::string& url,
                            const std::optional<Body>& body) {
  return call(method, url, Options().WithBody(body));
}

Result<http::Response> call(const std::string& method, const std::string& url,
                            const Options& options) {
  auto absolute = ResolveURL(url);
  if (!absolute) return Fail(absolute.error());
  platform::log::Debugf("Halvora call %v %v", method, *absolute);
  auto req = NewRequest(method, *absolute);
  if (!req) return Fail(req.error());
  return Send(std::move(*req), options);
}

Result<http::Response> callDirect(const std::string& method, const std::string& url,
                                  const Options& options) {
  auto req = NewRequest(method, url);
  if (!req) return Fail(req.error());
  return Send(std::move(*req), options);
}

}  // namespace norvik::cli::halvora
