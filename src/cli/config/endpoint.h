// The service's API base address, fixed once at start-up.
#pragma once

#include <string>

namespace norvik::cli::config {

// Registers the built-in default for ENDPOINT, turns on the environment
// lookup and reads the key once; the result holds for the process's life.
void InitEndpoint();
const std::string& Endpoint();
// Tests and tools can point the process elsewhere.
void SetEndpointForTesting(std::string endpoint);

}  // namespace norvik::cli::config
