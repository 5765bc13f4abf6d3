/*
 * Reads ENDPOINT once at start-up, from the environment or the built-in default, and keeps it in a
 * function-local string that Endpoint returns and tests may replace.
 */
#include "cli/config/endpoint.h"

#include "platform/config_store.h"
#include "version/version.h"

namespace norvik::cli::config {
namespace {

std::string& Value() {
  static std::string endpoint;
  return endpoint;
}

}  // namespace

void InitEndpoint() {
  auto& store = platform::Config();
  store.SetDefault("ENDPOINT", std::string(version::DefaultEndpoint()));
  store.AutomaticEnv();
  Value() = store.GetString("ENDPOINT");
}

const std::string& Endpoint() { return Value(); }

void SetEndpointForTesting(std::string endpoint) { Value() = std::move(endpoint); }

}  // namespace norvik::cli::config
