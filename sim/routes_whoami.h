#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "sim/state.h"

namespace norvik::sim {

// The who-am-I record: authenticatedBy, organizationName, organization, role,
// permissions, in that order, each left out when empty.
nlohmann::ordered_json WhoAmIJson(std::string_view authenticatedBy, const Identity& who,
                                  std::string_view organizationName);

}  // namespace norvik::sim
