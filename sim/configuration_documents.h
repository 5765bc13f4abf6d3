// What the route groups that take configuration documents share: query
// values as the client sends them, and documents checked as the service
// checks them before it stores them (routes_configurations.cpp).
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "marshal/configuration_state.h"
#include "sim/router.h"

namespace norvik::sim {

struct Caller;

// A query value as the client sends it: escaped twice, so decoded once more
// after the router's decoding.
std::optional<std::string> QueryValue(const RouteContext& ctx, std::string_view name);

// The requested document, checked as the service checks it before storing:
// the caller may write the type, "settings" is there, the meta fits the type,
// the document is valid and can be stored redacted. The state holds the
// redacted document, its type and meta.
std::expected<marshal::ConfigurationState, Answer> CheckRequested(const Caller& caller,
                                                                  const std::string& body);

}  // namespace norvik::sim
