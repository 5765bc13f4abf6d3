#include "cli/halvora/call.h"

#include "cli/auth/auth.h"
#include "cli/config/endpoint.h"
#include "cli/output/errors.h"
#include "platform/log.h"
#include "platform/url.h"

namespace norvik::cli::halvora {

namespace http = platform::http;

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
  return shared::errors::Errorf("error sending request to server - %v", transportError);
}

Result<http::Response> call(const std::string& method, const std::string& url,
                            const std::optional<Body>& body) {
  auto absolute = ResolveURL(url);
  if (!absolute) return Fail(absolute.error());
  platform::log::Debugf("Halvora call %v %v", method, *absolute);

  auto req = auth::CreateAuthedRequest();
  if (!req) return Fail(req.error());
  req->method = method;
  req->url = *absolute;
  if (body) {
    req->SetHeader("Content-Type", "application/json; charset=utf-8");
    req->body = body->json;
  }
  auto resp = http::SharedClient().Do(*req);
  if (!resp) return Fail(SendError(resp.error()));
  if (resp->status < 300) return resp;
  return Fail(output::APIError(*resp));
}

}  // namespace norvik::cli::halvora
