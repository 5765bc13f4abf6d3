// `gateway configure`: sends a whole-gateway configuration file to a gateway.
#pragma once

#include <memory>
#include <string>

#include "cli/commands/command.h"
#include "marshal/gateway_config.h"

namespace norvik::cmd::gateway {

std::unique_ptr<cli::Command> newConfigureCmd();

// The configuration shown as the command's example: two apps, a Wi-Fi and a
// cellular connection, and the time settings, with placeholder credentials.
marshal::GatewayConfig ExampleGatewayConfig();

}  // namespace norvik::cmd::gateway
