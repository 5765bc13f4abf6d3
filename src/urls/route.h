// Routes: the one way a request names its target.
//
// A Route holds a path template with one formatting verb per argument
// ("gateways/%s/reboot"); Build fills it with the arguments, each encoded as
// exactly one path segment, and returns a URL relative to the service's API
// base address (or an absolute one when the route has a host). No command
// writes a path by hand, so no outside text can change which path a request
// reaches: an argument never adds, removes or climbs a segment.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/format.h"
#include "shared/errors/error.h"

namespace norvik::urls {

// One path segment: letters, digits, "-", "_", ".", "~" and "$&+,:;=@" stay,
// every other byte becomes "%XX" (upper-case hex).
std::string EscapePathSegment(std::string_view text);

// A small value type; catalogue entries are immutable constants and every
// change (WithQueries, WithHost) returns a new value.
struct Route {
  // Scheme, host and base path to build on; empty for every catalogue entry,
  // which makes the built URL relative.
  std::string host;
  // The path template, relative, with `%s` for a text argument and `%v` for a
  // value printed in its default form (integers in decimal).
  std::string pathFragment;
  // The names of the template's arguments, in order. They document the
  // arguments; Build does not use them.
  std::vector<std::string> partNames;
  // Query parameters to append; empty for every catalogue entry.
  std::map<std::string, std::vector<std::string>> queries;

  // The URL of this route for `args`, matched to the template's verbs in order.
  //
  // Fails, and nothing may be sent, when the host does not parse, when the
  // arguments do not fit the verbs (too few, too many, a text verb given a
  // number: the shared error record whose type is "%s" and whose message is
  // the filled-in template, e.g. "gateways/%!s(MISSING)/reboot"), or when an
  // argument is empty, "." or "..": such an argument names no resource, yet
  // would make the request reach another path (the parent collection, the
  // list instead of an item).
  template <class... Args>
  Result<std::string> Build(const Args&... args) const {
    return BuildValues(std::vector<platform::FmtValue>{platform::ToFmt(args)...});
  }
  Result<std::string> BuildValues(const std::vector<platform::FmtValue>& args) const;

  // A copy whose queries are made from `params` only (one value per name).
  // Names and values are form-encoded here, and Build encodes them once more:
  // the service expects them escaped twice ("a b" travels as "a%2Bb", the "@"
  // of an e-mail address as "%2540").
  Route WithQueries(const std::map<std::string, std::string>& params) const;

  // A copy built on another base address, for the few requests that need an
  // absolute URL ("https://api.example.com/v1").
  Route WithHost(std::string newHost) const;

  bool operator==(const Route&) const = default;
};

}  // namespace norvik::urls
