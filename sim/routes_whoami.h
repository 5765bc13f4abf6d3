#pragma once

#include <string_view>

#include "marshal/whoami.h"
#include "sim/state.h"

namespace norvik::sim {

// The who-am-I record of a caller.
marshal::WhoAmI WhoAmIOf(std::string_view authenticatedBy, const Identity& who,
                         std::string_view organizationName);

}  // namespace norvik::sim
