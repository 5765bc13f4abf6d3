// Texts for operating-system error numbers.
#pragma once

#include <string>
#include <string_view>

namespace norvik::platform {

// The C library's message for an error number, starting lower-case like the
// rest of our error texts ("no such file or directory").
std::string ErrnoText(int err);

// "<operation> <subject>: <ErrnoText>", as in "open /tmp/x: permission denied":
// the one shape of a failed system call's error text.
std::string OsErrorText(std::string_view operation, std::string_view subject, int err);

}  // namespace norvik::platform
