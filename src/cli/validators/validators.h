// Checks of a command's positional arguments, run before the command does
// anything; a failing check stops it before any request is sent.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "shared/errors/error.h"

namespace norvik::cli::validators {

// For commands that take exactly one gateway serial number. Checked in order:
// no argument, more than one, a text that is not a serial.
Status GatewayAsOnlyArg(const std::vector<std::string>& args);

// Nothing when `serial` is a valid gateway serial number, else
// " <serial> is not valid gateway serial number" (with the leading space).
Status ValidateGatewaySerial(std::string_view serial);

// The command framework's check for exactly `n` positional arguments; their
// contents are not looked at.
Status ExactArgs(std::size_t n, const std::vector<std::string>& args);

}  // namespace norvik::cli::validators
