#include "platform/os_error.h"

#include <string.h>

#include "platform/ascii.h"

namespace norvik::platform {

std::string ErrnoText(int err) {
  // The GNU strerror_r, safe on the login server's threads too.
  char buffer[256];
  std::string text = ::strerror_r(err, buffer, sizeof buffer);
  if (!text.empty()) text.front() = AsciiLower(text.front());
  return text;
}

std::string OsErrorText(std::string_view operation, std::string_view subject, int err) {
  std::string text(operation);
  text += ' ';
  text += subject;
  text += ": ";
  text += ErrnoText(err);
  return text;
}

}  // namespace norvik::platform
