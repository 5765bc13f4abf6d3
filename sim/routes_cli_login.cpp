// The service's side of the command line's browser login: the identity
// provider redirects the browser to the service's login callback, which
// sends it on to the local login server of the command line.
#include "platform/format.h"
#include "platform/url.h"
#include "sim/service.h"

namespace norvik::sim {

void AddCLILoginRoutes(Router& router, Service& service) {
  // Called by the browser, without credentials. The code and the state go
  // on unchanged; the local server checks the state and redeems the code.
  router.Add("GET", "/v1/auth0/cli/callback", Access::Public, [&service](const RouteContext& ctx) {
    int port = 0;
    {
      std::lock_guard lock(service.state().mu);
      port = service.state().cliLoginPort;
    }
    std::string location = platform::Sprintf("http://localhost:%d/callback", port);
    char separator = '?';
    for (const char* name : {"code", "state"}) {
      if (auto value = ctx.Query(name)) {
        location += separator;
        location += name;
        location += "=" + platform::QueryEscape(*value);
        separator = '&';
      }
    }
    Answer a = Answer::Empty(302);
    a.headers.emplace_back("Location", std::move(location));
    a.headers.emplace_back("Cache-Control", "no-store");
    return a;
  });
}

}  // namespace norvik::sim
