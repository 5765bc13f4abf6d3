// The configuration variables of the demo organization: a few declared
// variables of every type, one of them sensitive, with values at the demo
// sites and on demo gateways.
#pragma once

#include <string_view>

#include "sim/state.h"

namespace norvik::sim::demo {

// The demo site whose variables include the sensitive one.
inline constexpr std::string_view kVariablesSite = "Harbor";
// The sensitive variable, kept in the clear and answered as its marker.
inline constexpr std::string_view kSensitiveVariable = "broker_password";

void SeedConfigurationVariables(State& state);

}  // namespace norvik::sim::demo
