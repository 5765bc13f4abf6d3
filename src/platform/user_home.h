#pragma once

#include <string>

#include "platform/error.h"

namespace norvik::platform {

// The user's home directory: $HOME, else the password database's entry.
Result<std::string> UserHomeDir();

}  // namespace norvik::platform
