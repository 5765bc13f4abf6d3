#include "platform/os_error.h"

#include <cstring>

namespace norvik::platform {

std::string ErrnoText(int err) {
  std::string text = std::strerror(err);
  if (!text.empty() && text.front() >= 'A' && text.front() <= 'Z') {
    text.front() = static_cast<char>(text.front() - 'A' + 'a');
  }
  return text;
}

}  // namespace norvik::platform
