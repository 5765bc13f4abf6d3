// The maintenance window of `site create` and `site update`: the flags that
// describe it, the help that explains them, and the dialogue that asks for
// it.
#pragma once

#include <cstdint>
#include <string>

#include "cli/commands/command.h"
#include "model/maintenance_window.h"
#include "shared/errors/error.h"

namespace norvik::cmd::site {

// The help both commands end with: the cadences and the flags each takes.
const std::string& maintenanceWindowHelp();

// The five flags of a cadence's numbers (month of quarter, day of month, week
// of month, day of week, hour of day), in that order, all 0 by default.
void addCadenceFieldFlags(cli::Command& cmd);

// The window of a new site: the duration and the cadence's type from their
// flags, each of the cadence's numbers from its flag unless that is 0.
model::MaintenanceWindow windowFromCreateFlags(cli::Command& cmd);

// The change of a window that the update's flags ask for: the duration when
// --duration was given, and a cadence only when a cadence flag was given,
// each of its fields set from its flag when that flag was given (0 counts).
// A change of the duration alone thus leaves the site's cadence alone.
model::MaintenanceWindow checkMWFlags(cli::Command& cmd);

// The duration, 480 minutes when the answer is empty.
Result<std::int64_t> promptMWDurationMinutes();
// The cadence from a menu, then the numbers its type needs. A choice that
// is not on a menu is fatal.
Result<model::Cadence> promptMWCadence();
// The duration, then the cadence.
Result<model::MaintenanceWindow> promptMaintenanceWindow();

}  // namespace norvik::cmd::site
