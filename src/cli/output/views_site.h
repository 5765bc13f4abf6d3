// The pieces of the site views that more than one view prints.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "marshal/configuration_variables.h"
#include "model/maintenance_window.h"

namespace norvik::cli::output {

// One line per variable, "<prefix><name> = <value>. Required? <flag>", with
// no line break after the last; and the number of variables.
std::pair<std::string, std::size_t> siteConfigurationVariablesString(
    const std::vector<marshal::SiteConfigurationVariable>& variables, std::string_view prefix);

// A window as the service sent it: its duration, the service's description
// of its cadence and its next opening ("Ongoing" for an ongoing one);
// nothing without a window.
std::string maintenanceWindowString(const std::optional<model::MaintenanceWindow>& window);

// What a change of a window sets: the duration when it is given, the cadence
// described from its fields when it has one; nothing for an empty change.
std::string maintenanceWindowUpdateString(const model::MaintenanceWindow& window);

}  // namespace norvik::cli::output
