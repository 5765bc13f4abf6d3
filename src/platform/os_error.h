// Texts for operating-system error numbers.
#pragma once

#include <string>

namespace norvik::platform {

// The C library's message for an error number, starting lower-case like the
// rest of our error texts ("no such file or directory").
std::string ErrnoText(int err);

}  // namespace norvik::platform
